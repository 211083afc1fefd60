/*
 * Runs a Python SMTP test server as a child process and reads back what it records in a temporary
 * folder. Start launches the script with the port, folder and mode, then polls standard output
 * until "ready" appears or the process exits. Stop kills the process, and both Start and the
 * destructor call it first. Standard output accumulates in output_, which Connections also reads
 * and counts. Mails turns each numbered JSON file in the folder into a DeliveredMail, and
 * RecipientsAsked reads the lines of rcpt.log.
 */
#include "SmtpServerProcess.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace prx::test {

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QString Text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

} // namespace

QString DeliveredMail::RawHeader(const QString& name) const {
    // The header block ends at the first blank line; without one, the whole message is treated as
    // header.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QString head = QString::fromLatin1(raw.left(end < 0 ? raw.size() : end));
    // Unfolds continuation lines, so "Subject: a\r\n b" becomes "Subject: a b".
    head.replace(QRegularExpression(QStringLiteral("\r\n[ \t]")), QStringLiteral(" "));
    // The name match ignores case, and the first matching line wins.
    for (const QString& line : head.split(QStringLiteral("\r\n")))
        if (line.startsWith(name + QLatin1String(": "), Qt::CaseInsensitive))
            return line.mid(name.size() + 2);
    return {};
}

SmtpServerProcess::SmtpServerProcess(QString mode, QStringList extra_arguments)
    : mode_(std::move(mode)), extra_arguments_(std::move(extra_arguments)),
      port_(FreeLoopbackPort()) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

SmtpServerProcess::~SmtpServerProcess() {
    Stop();
}

bool SmtpServerProcess::Start() {
    // Stopping and clearing first keeps an earlier run's process and its "ready" text from
    // counting as this start.
    Stop();
    output_.clear();
    QStringList arguments = {SourcePath(QStringLiteral("tests/notify/smtp_server.py")),
                             QStringLiteral("--port"),
                             QString::number(port_),
                             QStringLiteral("--dir"),
                             dir_.path(),
                             QStringLiteral("--mode"),
                             mode_};
    arguments += extra_arguments_;
    process_.start(kPython, arguments);
    if (!process_.waitForStarted(5000)) return false;
    const bool ready = WaitFor(
        [&] {
            output_ += process_.readAllStandardOutput();
            // Ending the wait on exit keeps a crashed server from costing the full 20 seconds.
            return output_.contains("ready") || process_.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(20));
    // The wait can also end because the process died, so "ready" is checked again.
    return ready && output_.contains("ready");
}

void SmtpServerProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // The process is killed, not asked to quit.
    process_.kill();
    process_.waitForFinished(5000);
}

int SmtpServerProcess::Connections() {
    output_ += process_.readAllStandardOutput();
    // The count covers output since the last Start, because Start clears output_.
    return static_cast<int>(output_.count("connection "));
}

int SmtpServerProcess::MailCount() const {
    return static_cast<int>(
        QDir(dir_.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

std::vector<DeliveredMail> SmtpServerProcess::Mails() const {
    QStringList names = QDir(dir_.path()).entryList({QStringLiteral("*.json")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Sorts by the number before the first dot, so "10.json" follows "2.json", which plain
        // string order would reverse.
        return a.section(u'.', 0, 0).toInt() < b.section(u'.', 0, 0).toInt();
    });
    std::vector<DeliveredMail> mails;
    for (const QString& name : names) {
        QFile file(dir_.filePath(name));
        // Files that cannot be opened are skipped rather than failing the whole list.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
        DeliveredMail m;
        m.envelope_from = Text(o, "from");
        for (const QJsonValue& v : o.value(QLatin1String("to")).toArray())
            m.envelope_to.append(v.toString());
        m.ehlo = Text(o, "ehlo");
        m.tls = o.value(QLatin1String("tls")).toBool();
        m.login = Text(o, "login");
        // The received message is stored base64-encoded under "data".
        m.raw = QByteArray::fromBase64(Text(o, "data").toLatin1());
        m.subject = Text(o, "subject");
        m.cc_header = Text(o, "cc_header");
        for (const QJsonValue& v : o.value(QLatin1String("to_addresses")).toArray())
            m.to_addresses.append(v.toString());
        for (const QJsonValue& v : o.value(QLatin1String("cc_addresses")).toArray())
            m.cc_addresses.append(v.toString());
        m.from_header = Text(o, "from_header");
        m.message_id = Text(o, "message_id");
        m.date_ok = o.value(QLatin1String("date_ok")).toBool();
        m.content_type = Text(o, "content_type");
        m.charset = Text(o, "charset");
        m.body = Text(o, "body");
        m.defects = o.value(QLatin1String("defects")).toInt();
        mails.push_back(std::move(m));
    }
    return mails;
}

QStringList SmtpServerProcess::RecipientsAsked() const {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("rcpt.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Skipping empty parts drops the piece after the trailing newline.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace prx::test
