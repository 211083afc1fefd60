#pragma once
// A real SMTP server for the mail tests: aiosmtpd in a separate Python process on a free
// loopback port (smtp_server.py), writing every mail it accepts into a temporary folder.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace prx::test {

struct DeliveredMail {
    QString envelope_from;
    QStringList envelope_to;
    QString ehlo;
    bool tls = false;
    QString login;
    QByteArray raw; // the message as the server received it
    // As a mail program reads it.
    QString subject;
    QString cc_header;
    QStringList to_addresses; // the addresses a mail program finds in To
    QStringList cc_addresses;
    QString from_header;
    QString message_id;
    bool date_ok = false;
    QString content_type;
    QString charset;
    QString body;
    int defects = 0;

    // The raw header block, lines unfolded.
    QString RawHeader(const QString& name) const;
};

class SmtpServerProcess {
public:
    // `mode`: "plain", "auth", "starttls" or "hang" (see smtp_server.py).
    explicit SmtpServerProcess(QString mode = QStringLiteral("plain"),
                               QStringList extra_arguments = {});
    ~SmtpServerProcess();
    SmtpServerProcess(const SmtpServerProcess&) = delete;
    SmtpServerProcess& operator=(const SmtpServerProcess&) = delete;

    quint16 Port() const { return port_; }
    QString Folder() const { return dir_.path(); }

    // Starts the server and waits until it listens; false when it did not come up.
    bool Start();
    void Stop();

    // The mails accepted so far, in order.
    std::vector<DeliveredMail> Mails() const;
    int MailCount() const;
    // Every recipient the server was asked for, refused ones included, in order.
    QStringList RecipientsAsked() const;
    // Connections the hanging server accepted so far.
    int Connections();

private:
    QString mode_;
    QStringList extra_arguments_;
    quint16 port_;
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray output_;
};

} // namespace prx::test
