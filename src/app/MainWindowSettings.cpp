#include "app/MainWindowSettings.h"

#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"

#include <algorithm>

namespace prx::app {

namespace {

const QString kSmtpSection = QStringLiteral("SMTP_System");

} // namespace

SmtpSettings ReadSmtpSettings() {
    using veklib::ReadIniInteger;
    using veklib::ReadIniString;
    SmtpSettings s;
    s.host = ReadIniString(kSmtpSection, QStringLiteral("HostName"), s.host);
    s.port = ReadIniString(kSmtpSection, QStringLiteral("Port"), s.port);
    s.from = ReadIniString(kSmtpSection, QStringLiteral("From"), s.from);
    s.to = ReadIniString(kSmtpSection, QStringLiteral("To"), s.to);
    s.cc = ReadIniString(kSmtpSection, QStringLiteral("Cc"), s.cc);
    s.authentication =
        ReadIniInteger(kSmtpSection, QStringLiteral("Authentification"), s.authentication);
    // The login a server wants when authentication is chosen; empty until the plant sets
    // one. The daily settings copy beside the log masks it.
    s.password = ReadIniString(kSmtpSection, QStringLiteral("Passwort"), s.password);
    s.tls_mode = static_cast<int>(
        notify::TlsModeOf(ReadIniInteger(kSmtpSection, QStringLiteral("TLS_Modus"), s.tls_mode)));
    s.tls_ca_file = ReadIniString(kSmtpSection, QStringLiteral("TLS_CAFile"), s.tls_ca_file);
    s.tls_verify =
        veklib::ReadIniBool(kSmtpSection, QStringLiteral("TLS_Zertifikat_pruefen"), s.tls_verify);
    // An index the list does not have would leave the list without a choice.
    if (s.authentication < 0 || s.authentication >= kSmtpAuthentications.size())
        s.authentication = 0;
    return s;
}

MainWindowSettings ReadMainWindowSettings() {
    MainWindowSettings s;
    const QString app = veklib::AppPath();
    s.export_path = veklib::ReadIniExpanded(QStringLiteral("Path"), QStringLiteral("ExportPath"),
                                            (app.isEmpty() ? QStringLiteral(".") : app) +
                                                QStringLiteral("/Export"));
    s.reconnect_after_ms = veklib::ReadIniInteger(
        QStringLiteral("PRX412"), QStringLiteral("Reconnect_after"), s.reconnect_after_ms);
    s.show_maximized = veklib::ReadIniBool(QStringLiteral("Programm"),
                                           QStringLiteral("ShowMaximized"), s.show_maximized);
    s.smtp = ReadSmtpSettings();
    lifetime::ReferenceSettings& r = s.lifetime_reference;
    r.settling_cycles =
        std::max(0, veklib::ReadIniInteger(QStringLiteral("Lebensdauer"),
                                           QStringLiteral("Einschwingzyklen"), r.settling_cycles));
    r.reference_records = std::max(1, veklib::ReadIniInteger(QStringLiteral("Lebensdauer"),
                                                             QStringLiteral("Referenzdatensaetze"),
                                                             r.reference_records));
    return s;
}

void WriteSmtpSettings(const SmtpSettings& smtp) {
    veklib::WriteIniString(kSmtpSection, QStringLiteral("HostName"), smtp.host);
    veklib::WriteIniString(kSmtpSection, QStringLiteral("Port"), smtp.port);
    veklib::WriteIniString(kSmtpSection, QStringLiteral("From"), smtp.from);
    veklib::WriteIniString(kSmtpSection, QStringLiteral("To"), smtp.to);
    veklib::WriteIniString(kSmtpSection, QStringLiteral("Cc"), smtp.cc);
    veklib::WriteIniInteger(kSmtpSection, QStringLiteral("Authentification"), smtp.authentication);
    // Not a field of the page: the value read at start goes back unchanged, so the key is
    // in the file for the plant to fill in.
    veklib::WriteIniString(kSmtpSection, QStringLiteral("Passwort"), smtp.password);
    veklib::WriteIniInteger(kSmtpSection, QStringLiteral("TLS_Modus"), smtp.tls_mode);
    veklib::WriteIniString(kSmtpSection, QStringLiteral("TLS_CAFile"), smtp.tls_ca_file);
    veklib::WriteIniBool(kSmtpSection, QStringLiteral("TLS_Zertifikat_pruefen"), smtp.tls_verify);
}

} // namespace prx::app
