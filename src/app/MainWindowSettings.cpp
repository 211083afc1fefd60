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

void WriteSmtpSettings(const SmtpSettings& now, const SmtpSettings& at_start) {
    // Only what the operator changed on the page, and keys missing from the file (so the
    // plant finds them to fill in): a key changed in the file meanwhile (an update file,
    // an edit) keeps its new value. The password and the TLS keys are no fields of the page.
    QStringList present;
    for (const QString& line : veklib::SettingsSectionLines(kSmtpSection))
        present << line.section(u'=', 0, 0).trimmed().toLower();
    const auto write = [&present](const char* key, const QString& value, bool changed) {
        if (changed || !present.contains(QString::fromLatin1(key).toLower()))
            veklib::WriteIniString(kSmtpSection, QLatin1String(key), value);
    };
    write("HostName", now.host, now.host != at_start.host);
    write("Port", now.port, now.port != at_start.port);
    write("From", now.from, now.from != at_start.from);
    write("To", now.to, now.to != at_start.to);
    write("Cc", now.cc, now.cc != at_start.cc);
    write("Authentification", QString::number(now.authentication),
          now.authentication != at_start.authentication);
    write("Passwort", at_start.password, false);
    write("TLS_Modus", QString::number(at_start.tls_mode), false);
    write("TLS_CAFile", at_start.tls_ca_file, false);
    write("TLS_Zertifikat_pruefen", veklib::BooleanText(at_start.tls_verify), false);
}

} // namespace prx::app
