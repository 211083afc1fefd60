#include "notify/SmtpTransfer.h"

#include "notify/SocketShutdown.h"

#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace prx::notify {

namespace {

// libcurl's global set-up is not thread-safe: done once, on the owner's thread, before
// the first worker starts.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const char* LoginOptions(SmtpAuth auth) {
    switch (auth) {
    case SmtpAuth::Plain:
        return "AUTH=PLAIN";
    case SmtpAuth::Login:
        return "AUTH=LOGIN";
    case SmtpAuth::CramMD5:
        return "AUTH=CRAM-MD5";
    case SmtpAuth::None:
        break;
    }
    return nullptr;
}

// What the worker sends back to the owner's thread.
struct Reporter {
    std::function<void(const QString&)> line;
    std::function<void(SmtpRequest, int)> request_done;
};

// The state of one transfer inside the worker: what goes out to the message reader,
// which step was reached, and the masking of the login.
class Conversation {
public:
    Conversation(QByteArray message, const Reporter& report, const std::atomic<bool>& abort)
        : message_(std::move(message)), report_(report), abort_(abort) {}

    static size_t Read(char* buffer, size_t size, size_t count, void* self) {
        auto* c = static_cast<Conversation*>(self);
        const size_t left = static_cast<size_t>(c->message_.size()) - c->sent_;
        const size_t n = std::min(left, size * count);
        std::copy_n(c->message_.constData() + c->sent_, n, buffer);
        c->sent_ += n;
        return n;
    }

    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Conversation*>(self)->abort_.load() ? 1 : 0;
    }

    static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
        auto* c = static_cast<Conversation*>(self);
        if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        const QString text = QString::fromLatin1(data, static_cast<qsizetype>(size));
        for (const QString& raw : text.split(u'\n', Qt::SkipEmptyParts)) {
            const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
            if (line.isEmpty()) continue;
            if (type == CURLINFO_HEADER_OUT)
                c->Sent(line);
            else if (type == CURLINFO_HEADER_IN)
                c->Received(line);
            else
                c->report_.line(QStringLiteral("* ") + line);
        }
        return 0;
    }

    bool MailStarted() const { return mail_started_; }
    bool QuitSent() const { return quit_sent_; }
    // The server took the message: its reply to the end of the data was 2xx.
    bool Delivered() const { return data_reply_.startsWith(u'2'); }
    const std::vector<SmtpRefusal>& RecipientReplies() const { return recipient_replies_; }

    // The server's reply to the step the transfer stopped at; empty when it gave none (a
    // dropped connection). When every recipient was refused, a refusal for now among them
    // speaks for the mail: sent again, it may still reach that one.
    QString FailedStepReply() const {
        if (step_ == Step::Recipient) {
            for (const SmtpRefusal& r : recipient_replies_)
                if (r.reply.startsWith(u'2')) return step_reply_;
            for (const SmtpRefusal& r : recipient_replies_)
                if (r.reply.startsWith(u'4')) return r.reply;
        }
        return step_reply_;
    }

private:
    // What the last command asked for, so each reply is judged as the answer to its step.
    enum class Step { Greeting, Command, Login, Recipient, Data, Message };

    void Sent(const QString& line) {
        const QString upper = line.toUpper();
        QString shown = line;
        if (upper.startsWith(QLatin1String("AUTH "))) {
            // "AUTH PLAIN <credentials>" may carry the login right away.
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            shown = words.mid(0, 2).join(u' ') +
                    (words.size() > 2 ? QStringLiteral(" *****") : QString());
            in_login_ = true;
            step_ = Step::Login;
        } else if (in_login_) {
            // Every answer to a "334" challenge is a piece of the login.
            shown = QStringLiteral("*****");
        } else if (upper.startsWith(QLatin1String("RCPT TO"))) {
            step_ = Step::Recipient;
            const qsizetype open = line.indexOf(u'<');
            const qsizetype close = line.indexOf(u'>', open + 1);
            recipient_ = open >= 0 && close > open ? line.mid(open + 1, close - open - 1)
                                                   : line.mid(8).trimmed();
        } else if (upper == QLatin1String("DATA")) {
            step_ = Step::Data;
        } else if (!upper.startsWith(QLatin1String("QUIT"))) {
            // (The goodbye after a failed step says nothing about that step.)
            step_ = Step::Command;
        }
        if (!upper.startsWith(QLatin1String("QUIT"))) step_reply_.clear();
        if (upper.startsWith(QLatin1String("MAIL FROM")) && !mail_started_) {
            mail_started_ = true;
            report_.request_done(SmtpRequest::Open, 0);
        }
        if (upper.startsWith(QLatin1String("QUIT"))) quit_sent_ = true;
        report_.line(QStringLiteral("> ") + shown);
    }

    void Received(const QString& line) {
        report_.line(QStringLiteral("< ") + line);
        if (in_login_ && !line.startsWith(QLatin1String("334"))) in_login_ = false;
        // "250-..." lines continue a reply; the one with a blank after the code ends it.
        if (quit_sent_ || (line.size() >= 4 && line[3] == u'-')) return;
        step_reply_ = line;
        switch (step_) {
        case Step::Recipient:
            recipient_replies_.push_back({recipient_, line});
            break;
        case Step::Data:
            // "354": the message goes out; the next reply is the server's word on it.
            if (line.startsWith(QLatin1String("354"))) step_ = Step::Message;
            break;
        case Step::Message:
            data_reply_ = line;
            break;
        default:
            break;
        }
    }

    QByteArray message_;
    size_t sent_ = 0;
    const Reporter& report_;
    const std::atomic<bool>& abort_;
    bool in_login_ = false;
    bool mail_started_ = false;
    bool quit_sent_ = false;
    Step step_ = Step::Greeting;
    QString step_reply_;
    QString recipient_;
    std::vector<SmtpRefusal> recipient_replies_;
    QString data_reply_;
};

QByteArray AngleAddress(const QString& address) {
    return '<' + address.toLatin1() + '>';
}

} // namespace

bool IsPermanentFailure(int error, const QString& step_reply) {
    switch (static_cast<CURLcode>(error)) {
    case CURLE_OK:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_ABORTED_BY_CALLBACK:
        return false;
    case CURLE_LOGIN_DENIED:
        // libcurl says "login denied" for "454 Temporary authentication failure" as well;
        // without any reply no mechanism of ours was offered.
        return !step_reply.startsWith(u'4');
    case CURLE_URL_MALFORMAT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return true;
    default:
        break;
    }
    // A 4xx reply means "try later"; a 5xx reply is the server's final word.
    return step_reply.startsWith(u'5');
}

struct SmtpTransfer::Worker {
    std::uint64_t id = 0;
    std::thread thread;
    std::atomic<bool> abort{false};
    // Guards `multi` and `socket` against an abort from the owner's thread.
    std::mutex mutex;
    CURLM* multi = nullptr;
    curl_socket_t socket = CURL_SOCKET_BAD;

    // An abort wakes the worker and ends the connection under it, so neither the wait for
    // the server nor libcurl's Quit on a dead server holds the worker.
    void RequestAbort() {
        abort = true;
        std::lock_guard lock(mutex);
        if (multi != nullptr) curl_multi_wakeup(multi);
        if (socket != CURL_SOCKET_BAD) ShutdownSocket(socket);
    }

    static int SocketOpened(void* self, curl_socket_t s, curlsocktype) {
        auto* w = static_cast<Worker*>(self);
        std::lock_guard lock(w->mutex);
        w->socket = s;
        return CURL_SOCKOPT_OK;
    }

    static int SocketClosing(void* self, curl_socket_t s) {
        auto* w = static_cast<Worker*>(self);
        std::lock_guard lock(w->mutex);
        if (w->socket == s) w->socket = CURL_SOCKET_BAD;
        CloseSocket(s);
        return 0;
    }

    // Runs on the worker thread; returns when the transfer ended or was aborted.
    SmtpOutcome Run(const SmtpJob& job, const Reporter& report);
};

SmtpOutcome SmtpTransfer::Worker::Run(const SmtpJob& job, const Reporter& report) {
    SmtpOutcome outcome;
    Conversation conversation(job.message, report, abort);

    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(job.host);
    url.setPort(job.port);
    url.setPath(u'/' + job.sign_on);
    if (!url.isValid() || job.host.trimmed().isEmpty()) {
        outcome.error = CURLE_URL_MALFORMAT;
        outcome.reason = QStringLiteral("Ungültiger SMTP Host: ") + job.host;
        outcome.permanent = true;
        for (SmtpRequest step : {SmtpRequest::Open, SmtpRequest::Mail, SmtpRequest::Quit})
            report.request_done(step, outcome.error);
        return outcome;
    }

    CURL* easy = curl_easy_init();
    CURLM* m = curl_multi_init();
    curl_slist* recipients = nullptr;
    for (const QString& r : job.recipients)
        recipients = curl_slist_append(recipients, AngleAddress(r).constData());
    char error_text[CURL_ERROR_SIZE] = {};
    const QByteArray url_text = url.toEncoded();
    const QByteArray sender = AngleAddress(job.sender);
    // SASL logins carry UTF-8.
    const QByteArray user = job.user.toUtf8();
    const QByteArray password = job.password.toUtf8();
    const long timeout_ms = static_cast<long>(job.timeout.count());

    curl_easy_setopt(easy, CURLOPT_URL, url_text.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients);
    // One refused address must not keep the mail from the others.
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Conversation::Read);
    curl_easy_setopt(easy, CURLOPT_READDATA, &conversation);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(job.message.size()));
    if (const char* options = LoginOptions(job.auth)) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, options);
    }
    const QByteArray ca_file = job.ca_file.toLocal8Bit();
    // A password goes to the server only encrypted, unless TLS_Modus=0 allows it in clear.
    const bool login = LoginOptions(job.auth) != nullptr;
    const bool tls_for_login = login && job.tls == SmtpTls::IfOffered;
    switch (tls_for_login ? SmtpTls::Required : job.tls) {
    case SmtpTls::Off:
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
        break;
    case SmtpTls::IfOffered:
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        break;
    case SmtpTls::Required:
        curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        break;
    }
    if (!ca_file.isEmpty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file.constData());
    if (!job.verify) {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    curl_easy_setopt(easy, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     std::max(1L, static_cast<long>(timeout_ms / 1000)));
    // Quit is part of this transfer, not of a later clean-up the abort could not reach.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &Worker::SocketOpened);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Worker::SocketClosing);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Conversation::Debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &conversation);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Conversation::Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &conversation);

    curl_multi_add_handle(m, easy);
    {
        std::lock_guard lock(mutex);
        multi = m;
    }
    CURLcode result = CURLE_GOT_NOTHING;
    bool done = false;
    while (!done && !abort) {
        int running = 0;
        curl_multi_perform(m, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done && running == 0) break;
        if (!done) curl_multi_poll(m, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard lock(mutex);
        multi = nullptr;
    }
    curl_multi_remove_handle(m, easy);
    curl_multi_cleanup(m);
    curl_easy_cleanup(easy);
    curl_slist_free_all(recipients);
    if (abort) return outcome;

    const int code = static_cast<int>(result);
    if (!conversation.MailStarted()) report.request_done(SmtpRequest::Open, code);
    report.request_done(SmtpRequest::Mail, code);
    report.request_done(SmtpRequest::Quit, conversation.QuitSent() ? 0 : code);

    outcome.error = code;
    for (const SmtpRefusal& r : conversation.RecipientReplies()) {
        if (r.reply.startsWith(u'4')) outcome.refused_for_now.push_back(r);
        if (r.reply.startsWith(u'5')) outcome.refused_for_good.push_back(r);
    }
    // Taken for some recipients: a failure after that (the Quit) changes nothing.
    if (result == CURLE_OK || conversation.Delivered()) {
        outcome.kind = SmtpOutcome::Kind::Accepted;
        return outcome;
    }
    outcome.kind = result == CURLE_OPERATION_TIMEDOUT ? SmtpOutcome::Kind::TimedOut
                                                      : SmtpOutcome::Kind::Failed;
    if (result == CURLE_USE_SSL_FAILED && tls_for_login) {
        outcome.reason = QStringLiteral(
            "Der Mailserver bietet keine Verschlüsselung (STARTTLS) an: die Anmeldung mit "
            "Passwort wird nicht unverschlüsselt gesendet (nur TLS_Modus=0 erlaubt das)");
        outcome.permanent = true;
        return outcome;
    }
    outcome.reason = QString::fromLatin1(curl_easy_strerror(result));
    const QString detail = QString::fromLatin1(error_text).trimmed();
    if (!detail.isEmpty() && detail != outcome.reason)
        outcome.reason += QStringLiteral(": ") + detail;
    const QString step_reply = conversation.FailedStepReply();
    if (!step_reply.isEmpty()) outcome.reason += QStringLiteral(" (") + step_reply + u')';
    outcome.permanent = IsPermanentFailure(code, step_reply);
    return outcome;
}

SmtpTransfer::SmtpTransfer(QObject* parent) : QObject(parent) {
    InitCurlOnce();
}

SmtpTransfer::~SmtpTransfer() {
    for (const auto& worker : workers_)
        worker->RequestAbort();
    for (const auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

bool SmtpTransfer::Start(SmtpJob job) {
    if (IsRunning()) return false;
    auto worker = std::make_unique<Worker>();
    const std::uint64_t id = next_id_++;
    worker->id = id;
    Worker* w = worker.get();
    workers_.push_back(std::move(worker));
    current_ = id;
    // The worker only posts; everything it reports is handled on this object's thread.
    w->thread = std::thread([this, w, id, job = std::move(job)] {
        Reporter report;
        report.line = [this, id](const QString& line) {
            QMetaObject::invokeMethod(
                this, [this, id, line] { OnLine(id, line); }, Qt::QueuedConnection);
        };
        report.request_done = [this, id](SmtpRequest request, int error) {
            QMetaObject::invokeMethod(
                this, [this, id, request, error] { OnRequestDone(id, request, error); },
                Qt::QueuedConnection);
        };
        const SmtpOutcome outcome = w->Run(job, report);
        QMetaObject::invokeMethod(
            this, [this, id, outcome] { OnFinished(id, outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void SmtpTransfer::Abort() {
    for (const auto& worker : workers_)
        if (worker->id == current_) worker->RequestAbort();
    current_ = 0;
}

void SmtpTransfer::OnLine(std::uint64_t id, const QString& line) {
    if (id == current_) emit DisplayLine(line);
}

void SmtpTransfer::OnRequestDone(std::uint64_t id, SmtpRequest request, int error) {
    if (id == current_) emit RequestDone(request, error);
}

void SmtpTransfer::OnFinished(std::uint64_t id, const SmtpOutcome& outcome) {
    Reap(id);
    if (id != current_) return;
    current_ = 0;
    emit Finished(outcome);
}

void SmtpTransfer::Reap(std::uint64_t id) {
    const auto it = std::find_if(workers_.begin(), workers_.end(),
                                 [id](const auto& worker) { return worker->id == id; });
    if (it == workers_.end()) return;
    // The worker posted its last report as its final act; the thread is ending.
    if ((*it)->thread.joinable()) (*it)->thread.join();
    workers_.erase(it);
}

} // namespace prx::notify
