#pragma once
// The settings the main window reads for itself: the export folder, the mail transfer's
// server and addresses (shown on the "Mail-System" page and written back when the
// station closes), whether the window opens maximized, and the reconnection pause that
// older settings files carry. Everything else is read by the part of the station that
// uses it. Missing keys are written back with their defaults.

#include <QString>
#include <QStringList>

namespace prx::app {

// The entries of the authentication list, in the order of the stored index.
inline const QStringList kSmtpAuthentications = {
    QStringLiteral("smtpAuthNone"), QStringLiteral("smtpAuthPlain"),
    QStringLiteral("smtpAuthLogin"), QStringLiteral("smtpAuthCramMD5")};

// Section SMTP_System.
struct SmtpSettings {
    // The mail server of a station is on the station's own machine unless the plant
    // names another one.
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("smtp");
    QString from;
    QString to;
    QString cc;
    int authentication = 0; // index into kSmtpAuthentications
    bool operator==(const SmtpSettings&) const = default;
};

struct MainWindowSettings {
    QString export_path; // section Path, `ExportPath`
    int reconnect_after_ms =
        2000;                   // `Reconnect_after`: kept in the file, the link retries every tick
    bool show_maximized = true; // section Programm, `ShowMaximized`
    SmtpSettings smtp;
};

MainWindowSettings ReadMainWindowSettings();
SmtpSettings ReadSmtpSettings();
// At shutdown: the mail page's fields back into section SMTP_System.
void WriteSmtpSettings(const SmtpSettings& smtp);

} // namespace prx::app
