#pragma once
// How the station reaches the bench controller and how often it asks for the status.
// Read once at start-up from section `PRX412`.

#include <QString>

namespace prx::link {

struct LinkSettings {
    QString host = QStringLiteral("127.0.0.1"); // `IPAdresse`
    QString port = QStringLiteral("1209");      // `Port`
    int status_period_ms = 200;                 // `Frequenz_Z`
    int reply_timeout_ms = 5000;                // `Timeout`
};

} // namespace prx::link
