#pragma once
// What the station needs to know about its mail server and its recipients: the fields of
// the page "Mail-System" (section SMTP_System of the settings file) and the password a
// server wants when a login is chosen. The password is only ever handed to the server.

#include <QString>
#include <QStringList>
#include <optional>

namespace prx::notify {

// The entries of the authentication list, in the order of the stored index.
inline const QStringList kSmtpAuthentications = {
    QStringLiteral("smtpAuthNone"), QStringLiteral("smtpAuthPlain"),
    QStringLiteral("smtpAuthLogin"), QStringLiteral("smtpAuthCramMD5")};

enum class SmtpAuth { None = 0, Plain = 1, Login = 2, CramMD5 = 3 };

struct SmtpSettings {
    // The mail server of a station is on the station's own machine unless the plant
    // names another one.
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("smtp");
    QString from;
    QString to;
    QString cc;
    int authentication = 0; // index into kSmtpAuthentications
    QString password;       // `Passwort`; never shown, logged or copied
    bool operator==(const SmtpSettings&) const = default;
};

// The selected entry of the authentication list; an index outside it means none.
SmtpAuth AuthenticationOf(int index);

// The port field as a number: digits, or the service names a mail server is reached by
// ("smtp" 25, "submission" 587). Nothing for anything else.
std::optional<int> SmtpPortNumber(const QString& port);

} // namespace prx::notify
