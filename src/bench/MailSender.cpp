/*
 * Drives transfers of the queue and of retry mails through one SmtpTransfer, one at a time under
 * the transferring_ mark. A tick or "Senden" snapshots the queue with Take, composes the message
 * and starts the transfer. The outcome arrives through Finished and goes to Accepted or Fail, both
 * ending in EndTransfer, which clears the mark and restarts the send timer. Mails partly refused
 * for now wait in retries_ and are tried after the queue, each at most once per tick. A
 * single-shot watchdog covers a worker that never reports.
 */
#include "bench/MailSender.h"

#include "notify/MailMessage.h"
#include "veklib/Log.h"

#include <utility>

namespace prx::bench {

namespace {

const QString kLogCategory = QStringLiteral("Mail");
// The worker keeps its own timeout; the watchdog only steps in if that failed.
constexpr std::chrono::milliseconds kWatchdogGrace{std::chrono::seconds(5)};

} // namespace

MailSender::MailSender(MailQueue& queue,
                       std::function<void(const QString&, const QString&)> log_sink,
                       QObject* parent)
    : QObject(parent), queue_(queue),
      log_sink_(log_sink ? std::move(log_sink)
                         : std::function<void(const QString&, const QString&)>(&veklib::Log)),
      now_([] { return QDateTime::currentDateTime(); }) {
    send_timer_.setInterval(kSendPeriod);
    connect(&send_timer_, &QTimer::timeout, this, &MailSender::OnSendTick);
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &MailSender::OnWatchdog);
    using notify::SmtpTransfer;
    connect(&smtp_, &SmtpTransfer::DisplayLine, this, &MailSender::AddInfo);
    connect(&smtp_, &SmtpTransfer::RequestDone, this, &MailSender::OnRequestDone);
    connect(&smtp_, &SmtpTransfer::Finished, this, &MailSender::OnFinished);
}

MailSender::~MailSender() {
    Stop();
}

void MailSender::SetSettings(const notify::SmtpSettings& settings) {
    // Unchanged settings keep a refusal; any change clears it so the next tick tries again.
    if (settings == settings_) return;
    settings_ = settings;
    SetRefusal({});
}

void MailSender::SetSendPeriod(std::chrono::milliseconds period) {
    send_timer_.setInterval(period);
}

void MailSender::StartSendTimer() {
    timer_started_ = true;
    // While stopped or mid-transfer this only records the start; EndTransfer starts the timer
    // later once timer_started_ is set.
    if (!stopped_ && !transferring_) send_timer_.start();
}

void MailSender::Stop() {
    stopped_ = true;
    send_timer_.stop();
    watchdog_.stop();
    smtp_.Abort();
    SetMark(false);
}

void MailSender::OnSendTick() {
    // After a refusal the same mail would be refused again: it waits for the operator.
    if (!refusal_.isEmpty()) return;
    // Each tick opens a round in which every retry mail waiting now gets at most one attempt,
    // counted down in SendDueRetry. The queue goes first, and Accepted then starts the retries.
    retries_due_ = static_cast<int>(retries_.size());
    if (!queue_.IsEmpty())
        Send();
    else
        SendDueRetry();
}

void MailSender::Send() {
    if (transferring_ || stopped_) return;
    // Clearing the refusal here lets "Senden" end one, since the tick never reaches this point
    // while a refusal stands.
    SetRefusal({});
    SetMark(true);
    // The timer is paused for the transfer so a tick cannot start a second one; EndTransfer
    // restarts it.
    send_timer_.stop();
    smtp_.Abort(); // a connection left from an aborted transfer

    // Take only snapshots; nothing leaves the queue before RemoveSent, so the early Fail below
    // loses nothing.
    taken_ = queue_.Take();
    const notify::RecipientList list = notify::BuildRecipients(settings_.to, settings_.cc);
    for (int i = 0; i < list.skipped_empty; ++i)
        AddInfo(QStringLiteral("Leerer Empfänger übersprungen"));
    if (list.recipients.isEmpty()) return Fail(QStringLiteral("Kein Empfänger angegeben"), true);

    notify::MailText mail;
    mail.from = settings_.from;
    mail.to = settings_.to;
    mail.cc = settings_.cc;
    mail.subject = taken_.subject;
    mail.lines = taken_.body;
    mail.date = now_();
    mail.message_id = notify::NewMessageId(settings_.from);
    StartTransfer(list.recipients, notify::ComposeMessage(mail));
}

void MailSender::SendDueRetry() {
    // Example: three retry mails at the tick give retries_due_ 3. After each accepted one,
    // Accepted calls this again until the count or the list runs out.
    if (transferring_ || stopped_ || retries_due_ <= 0 || retries_.empty()) return;
    --retries_due_;
    SetMark(true);
    send_timer_.stop();
    // Moved out of the list while on its way. Abort and Fail put it back at the front; Accepted
    // re-queues it only with the recipients refused again.
    sending_retry_ = std::move(retries_.front());
    retries_.erase(retries_.begin());
    AddInfo(QStringLiteral("Erneuter Versuch für %1").arg(sending_retry_->recipients.join(u' ')));
    StartTransfer(sending_retry_->recipients, sending_retry_->message);
}

bool MailSender::StartTransfer(const QStringList& recipients, const QByteArray& message) {
    const std::optional<int> port = notify::SmtpPortNumber(settings_.port);
    // An unusable port counts as permanent, since the same settings fail again.
    if (!port) {
        Fail(QStringLiteral("Ungültiger Port \"%1\"").arg(settings_.port), true);
        return false;
    }
    notify::SmtpJob job;
    job.host = settings_.host.trimmed();
    job.port = *port;
    job.sign_on = notify::SignOnName(settings_.from);
    job.sender = notify::SenderAddress(settings_.from);
    // The login name is the sender address taken from the From field.
    job.user = job.sender;
    job.password = settings_.password;
    job.auth = notify::AuthenticationOf(settings_.authentication);
    job.tls = notify::TlsModeOf(settings_.tls_mode);
    job.ca_file = settings_.tls_ca_file.trimmed();
    job.verify = settings_.tls_verify;
    if (!job.verify && job.tls != notify::SmtpTls::Off) {
        // Whoever sits between station and relay can read and change this mail: the log
        // says so at every transfer, until the check is on again.
        const QString warning =
            QStringLiteral("Warnung: das Zertifikat des Mailservers wird nicht geprüft "
                           "(TLS_Zertifikat_pruefen=0)");
        AddInfo(warning);
        log_sink_(kLogCategory, warning);
    }
    if (job.auth != notify::SmtpAuth::None && job.tls == notify::SmtpTls::Off)
        AddInfo(QStringLiteral("Hinweis: die Anmeldung geht unverschlüsselt zum Mailserver "
                               "(TLS_Modus=0)"));
    job.recipients = recipients;
    job.message = message;
    // Kept so that recipients refused for now later get these same bytes, not a newly composed
    // message.
    message_on_way_ = message;
    job.timeout = transfer_timeout_;
    smtp_.Start(std::move(job));
    // With the default 60 s timeout the watchdog fires after 65 s.
    watchdog_.start(transfer_timeout_ + kWatchdogGrace);
    return true;
}

void MailSender::Abort() {
    smtp_.Abort();
    watchdog_.stop();
    // The retry mail goes back to the front whether or not a transfer is marked, so Abort does not
    // lose it.
    if (sending_retry_) {
        retries_.insert(retries_.begin(), std::move(*sending_retry_));
        sending_retry_.reset();
    }
    if (!transferring_) return;
    AddInfo(QStringLiteral("Übertragung abgebrochen, die Meldungen bleiben erhalten"));
    EndTransfer();
}

void MailSender::ClearInfoLog() {
    info_log_.clear();
    emit InfoLogCleared();
}

void MailSender::OnRequestDone(notify::SmtpRequest request, int error) {
    AddInfo(QStringLiteral("RequestDone Rq=%1 Error=%2").arg(static_cast<int>(request)).arg(error));
}

void MailSender::OnFinished(const notify::SmtpOutcome& outcome) {
    // Stopped first, so a late watchdog cannot report a second failure for the same transfer.
    watchdog_.stop();
    using Kind = notify::SmtpOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Accepted:
        Accepted(outcome);
        return;
    case Kind::TimedOut:
        return Fail(QStringLiteral("Zeitüberschreitung nach %1 s, Übertragung abgebrochen")
                        .arg(transfer_timeout_.count() / 1000.0));
    case Kind::Failed:
        return Fail(outcome.reason, outcome.permanent);
    }
}

void MailSender::Accepted(const notify::SmtpOutcome& outcome) {
    if (sending_retry_) {
        RetryMail& mail = *sending_retry_;
        // The recipients are replaced with those refused for now again; when none are left, the
        // retry mail is done.
        mail.recipients.clear();
        for (const notify::SmtpRefusal& r : outcome.refused_for_now)
            mail.recipients << r.recipient;
        if (!mail.recipients.isEmpty()) retries_.push_back(std::move(mail));
        sending_retry_.reset();
    } else {
        // Only now do the taken notifications leave the queue; lines queued during the transfer
        // stay.
        queue_.RemoveSent(taken_);
        emit QueueChanged();
        if (!outcome.refused_for_now.empty()) {
            // The same mail, to them alone, at the next ticks.
            RetryMail mail;
            mail.subject = taken_.subject;
            mail.message = message_on_way_;
            for (const notify::SmtpRefusal& r : outcome.refused_for_now)
                mail.recipients << r.recipient;
            retries_.push_back(std::move(mail));
        }
    }
    for (const notify::SmtpRefusal& r : outcome.refused_for_now)
        AddInfo(QStringLiteral("Empfänger %1 vorläufig abgewiesen (%2): er erhält die Mail "
                               "beim nächsten Versuch")
                    .arg(r.recipient, r.reply));
    for (const notify::SmtpRefusal& r : outcome.refused_for_good) {
        const QString line = QStringLiteral("Empfänger %1 abgewiesen (%2): die Mail erreicht "
                                            "ihn nicht")
                                 .arg(r.recipient, r.reply);
        AddInfo(line);
        log_sink_(kLogCategory, line);
    }
    // The oldest retry mails go first: with kMaxRetryMails 50, a 51st waiting mail drops the front
    // one.
    while (static_cast<int>(retries_.size()) > kMaxRetryMails) {
        const QString line =
            QStringLiteral("Mail \"%1\" an %2 nach wiederholter Abweisung "
                           "aufgegeben")
                .arg(retries_.front().subject, retries_.front().recipients.join(u' '));
        AddInfo(line);
        log_sink_(kLogCategory, line);
        retries_.erase(retries_.begin());
    }
    AddInfo(QStringLiteral("send complete"));
    EndTransfer();
    // The mails waiting for recipients that refused them for now follow in this round.
    SendDueRetry();
}

void MailSender::OnWatchdog() {
    // A transfer that already finished or was aborted leaves the watchdog nothing to do.
    if (!transferring_) return;
    smtp_.Abort();
    Fail(QStringLiteral("Zeitüberschreitung nach %1 s, Übertragung abgebrochen")
             .arg(transfer_timeout_.count() / 1000.0));
}

void MailSender::Fail(const QString& why, bool permanent) {
    const QString line =
        QStringLiteral("Senden fehlgeschlagen: ") + why +
        (permanent ? QStringLiteral(" - kein weiterer Versuch; die Meldungen bleiben, bis "
                                    "\"Senden\" es erneut versucht oder \"Löschen\" sie verwirft")
                   : QStringLiteral(" - die Meldungen bleiben für den nächsten Versuch"));
    AddInfo(line);
    log_sink_(kLogCategory, line);
    // The failed retry mail goes back to the front so it is tried first in the next round.
    if (sending_retry_) {
        retries_.insert(retries_.begin(), std::move(*sending_retry_));
        sending_retry_.reset();
    }
    // The server is in trouble: the rest of this round waits for the next tick.
    retries_due_ = 0;
    // Only a permanent failure sets the refusal that stops OnSendTick; a temporary one leaves the
    // timer retrying.
    if (permanent) SetRefusal(why);
    EndTransfer();
}

void MailSender::SetRefusal(const QString& reason) {
    if (refusal_ == reason) return;
    refusal_ = reason;
    emit RefusalChanged(reason);
}

void MailSender::DiscardQueue() {
    if (transferring_) return; // the mail on its way decides for itself
    // Clear also drops the subject, so IsEmpty holds and the next tick goes on to the retries.
    queue_.Clear();
    emit QueueChanged();
    SetRefusal({});
    AddInfo(QStringLiteral("Wartende Meldungen verworfen"));
}

void MailSender::EndTransfer() {
    SetMark(false);
    // The timer runs again only after start-up and before Stop.
    if (timer_started_ && !stopped_) send_timer_.start();
}

void MailSender::SetMark(bool active) {
    if (transferring_ == active) return;
    transferring_ = active;
    emit TransferMarkChanged(active);
}

void MailSender::AddInfo(const QString& line) {
    // Holds the log at kInfoLogLines: with 200 lines held, adding one drops the oldest.
    while (info_log_.size() >= kInfoLogLines)
        info_log_.removeFirst();
    info_log_.append(line);
    emit InfoLineAdded(line);
}

} // namespace prx::bench
