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

// Encryption of the connection (STARTTLS), setting `TLS_Modus`.
enum class SmtpTls {
    Off = 0,       // never: a relay whose STARTTLS is broken
    IfOffered = 1, // when the server offers it (the default)
    Required = 2,  // no mail goes out unencrypted
};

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
    int tls_mode = static_cast<int>(SmtpTls::IfOffered); // `TLS_Modus`, see SmtpTls
    // `TLS_CAFile`: the certificate (PEM) of the authority that signed the relay's
    // certificate, e.g. the plant's own; empty uses the system's trusted authorities.
    QString tls_ca_file;
    // `TLS_Zertifikat_pruefen`: off only for a relay whose certificate cannot be checked;
    // every transfer then logs a warning.
    bool tls_verify = true;
    bool operator==(const SmtpSettings&) const = default;
};

// The selected entry of the authentication list; an index outside it means none.
SmtpAuth AuthenticationOf(int index);

// `TLS_Modus` as read; a number outside the list means the default.
SmtpTls TlsModeOf(int mode);

// The port field as a number: digits, or the service names a mail server is reached by
// ("smtp" 25, "submission" 587). Nothing for anything else.
std::optional<int> SmtpPortNumber(const QString& port);

} // namespace prx::notify
