#pragma once
// The settings the main window reads for itself: the export folder, the mail transfer's
// server and addresses (shown on the "Mail-System" page and written back when the
// station closes), whether the window opens maximized, and the reconnection pause that
// older settings files carry. Everything else is read by the part of the station that
// uses it. Missing keys are written back with their defaults.

#include "lifetime/EndOfLife.h"
#include "notify/SmtpSettings.h"

#include <QString>
#include <QStringList>

namespace prx::app {

// Section SMTP_System; the entries of the authentication list in the order of the stored
// index.
using notify::kSmtpAuthentications;
using notify::SmtpSettings;

struct MainWindowSettings {
    QString export_path; // section Path, `ExportPath`
    int reconnect_after_ms =
        2000;                   // `Reconnect_after`: kept in the file, the link retries every tick
    bool show_maximized = true; // section Programm, `ShowMaximized`
    SmtpSettings smtp;
    // Section Lebensdauer, `Einschwingzyklen` and `Referenzdatensaetze`: the reference of
    // the VF and Rth rises, the median of that many cycle records after that many cycles.
    lifetime::ReferenceSettings lifetime_reference;
};

MainWindowSettings ReadMainWindowSettings();
SmtpSettings ReadSmtpSettings();
// At shutdown: the mail page's fields the operator changed since `at_start` back into
// section SMTP_System; nothing else.
void WriteSmtpSettings(const SmtpSettings& now, const SmtpSettings& at_start);

} // namespace prx::app
