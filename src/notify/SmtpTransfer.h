#pragma once
// One mail to the SMTP server, sent by libcurl on a worker thread so that the station's
// own thread never waits for a mail server: connect, greeting, STARTTLS when the server
// offers it or as the settings demand, login as chosen (Open); sender, recipients and message
// (Mail); Quit. The protocol lines (credentials masked), the end of each of the three steps and the
// outcome reach the owner's thread by queued calls. An abort ends the transfer at once; a transfer
// that takes longer than its timeout is given up.

#include "notify/SmtpSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace prx::notify {

// The steps of a transfer as the info log numbers them ("RequestDone Rq=1 ...").
enum class SmtpRequest { Open = 1, Mail = 2, Quit = 3 };

struct SmtpJob {
    QString host;
    int port = 25;
    QString sign_on;  // the EHLO name; empty leaves libcurl's own
    QString sender;   // envelope sender
    QString user;     // login name when `auth` is not None
    QString password; // never shown
    SmtpAuth auth = SmtpAuth::None;
    SmtpTls tls = SmtpTls::IfOffered;
    QString ca_file;    // empty: the system's trusted authorities
    bool verify = true; // the server's certificate and name are checked
    QStringList recipients;
    QByteArray message; // headers and body with CRLF line ends
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
};

// A recipient the server did not take, with its reply ("451 ...", "550 ...").
struct SmtpRefusal {
    QString recipient;
    QString reply;
};

struct SmtpOutcome {
    // Accepted: the server took the message for at least one recipient.
    enum class Kind { Accepted, Failed, TimedOut };
    Kind kind = Kind::Failed;
    int error = 0;  // libcurl's result code; 0 when accepted
    QString reason; // libcurl's text and the server's refusal of the step that failed
    // Sending the same mail again cannot succeed: the server refused the step it failed at
    // for good (a 5xx reply, a login no mechanism fits) or the settings cannot work (no
    // encryption where it is required, a certificate that does not check out, a malformed
    // host). A 4xx reply at any step, the login's included, is a refusal for now.
    bool permanent = false;
    // Recipients the server refused, each judged by its own reply: for now (4xx), to be
    // sent the mail again later, and for good (5xx).
    std::vector<SmtpRefusal> refused_for_now;
    std::vector<SmtpRefusal> refused_for_good;
};

// Whether a transfer that ended with libcurl's `error` and the server's reply to the step
// it failed at (`step_reply`: "550 ...", "454 ...", empty when there was none) can succeed
// when sent again.
bool IsPermanentFailure(int error, const QString& step_reply);

class SmtpTransfer : public QObject {
    Q_OBJECT
public:
    explicit SmtpTransfer(QObject* parent = nullptr);
    // Aborts a running transfer and waits for its worker (a second at most).
    ~SmtpTransfer() override;

    // Starts `job` unless a transfer runs; false then.
    bool Start(SmtpJob job);
    // Ends the running transfer without reporting it; its worker winds down by itself.
    void Abort();
    bool IsRunning() const { return current_ != 0; }

signals:
    // One protocol line: "> " sent, "< " received, "* " libcurl's own notes.
    void DisplayLine(const QString& line);
    void RequestDone(prx::notify::SmtpRequest request, int error);
    // The transfer ended (not sent after Abort).
    void Finished(const prx::notify::SmtpOutcome& outcome);

private:
    struct Worker;
    void OnLine(std::uint64_t id, const QString& line);
    void OnRequestDone(std::uint64_t id, SmtpRequest request, int error);
    void OnFinished(std::uint64_t id, const SmtpOutcome& outcome);
    void Reap(std::uint64_t id);

    std::vector<std::unique_ptr<Worker>> workers_;
    std::uint64_t next_id_ = 1;
    std::uint64_t current_ = 0; // 0: none
};

} // namespace prx::notify
