#pragma once
// Sends the mail queue: the send timer (once a minute from start-up), the transfer with
// its steps Open, Mail and Quit on a worker, the transfer mark "Aktiv", "Senden" and
// "Abbrechen", and the info log of the page "Mail-System" (the newest kInfoLogLines
// lines). The station's thread never waits for the mail server.
//
// A notification leaves the queue only when the server accepted its mail; a failed or
// timed-out transfer is logged and the queue is sent again at the next tick, also after a
// refusal for now (4xx) at any step, the login's included. A recipient refused for now
// while others took the mail gets that same mail at the following ticks (RetryCount); one
// refused for good (5xx) is logged. A mail that can never succeed (no recipient, a login
// refused for good, every recipient refused for good, a login without encryption that
// TLS_Modus=0 does not allow) is not sent again every minute: the sender stops retrying
// and shows why (Refusal) until the operator presses "Senden" (tries again), discards the
// queue, or changes the settings.

#include "bench/MailQueue.h"
#include "notify/SmtpSettings.h"
#include "notify/SmtpTransfer.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace prx::bench {

class MailSender : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSendPeriod{std::chrono::seconds(60)};
    static constexpr std::chrono::milliseconds kTransferTimeout{std::chrono::seconds(60)};
    static constexpr int kInfoLogLines = 200;

    // `queue` must outlive the sender. `log_sink` also receives every failed transfer
    // (category, text); by default the daily log file.
    explicit MailSender(MailQueue& queue,
                        std::function<void(const QString&, const QString&)> log_sink = {},
                        QObject* parent = nullptr);
    ~MailSender() override;

    // The fields of the page: taken as they stand when a transfer starts.
    // Changed settings may cure a refusal: the timer tries again.
    void SetSettings(const notify::SmtpSettings& settings);
    const notify::SmtpSettings& Settings() const { return settings_; }

    // The station uses kSendPeriod and kTransferTimeout; a test may shorten them.
    void SetSendPeriod(std::chrono::milliseconds period);
    void SetTransferTimeout(std::chrono::milliseconds timeout) { transfer_timeout_ = timeout; }
    // Source of the mail's Date; tests pin it.
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    // Start-up: the send timer runs from now on.
    void StartSendTimer();
    // The station closes: the timer stops and a transfer in progress is aborted.
    void Stop();

    // A timer tick with something queued, or "Senden": starts a transfer unless one runs.
    void Send();
    // "Abbrechen": the transfer ends now, the mark is cleared, the queue stays.
    void Abort();
    // "Löschen" of the info log.
    void ClearInfoLog();
    // "Löschen" of the waiting mail after a refusal: the queue is discarded.
    void DiscardQueue();

    // Why the last transfer was refused for good; empty while the timer retries.
    const QString& Refusal() const { return refusal_; }

    bool IsTransferring() const { return transferring_; }
    // Mails waiting to be sent again to recipients that refused them for now.
    int RetryCount() const { return static_cast<int>(retries_.size()); }
    // At most this many such mails wait; beyond, the oldest is given up (and logged).
    static constexpr int kMaxRetryMails = 50;
    bool IsSendTimerActive() const { return send_timer_.isActive(); }
    const QStringList& InfoLog() const { return info_log_; }

signals:
    void TransferMarkChanged(bool active);
    void InfoLineAdded(const QString& line);
    void InfoLogCleared();
    // Sent notifications left the queue.
    void QueueChanged();
    // The refusal began (its reason) or ended (empty).
    void RefusalChanged(const QString& reason);

private:
    // A mail the server took for some recipients and refused for now for these.
    struct RetryMail {
        QString subject;
        QStringList recipients;
        QByteArray message;
    };
    void OnSendTick();
    // Starts the next mail waiting for recipients that refused it for now, if one is due
    // in this round.
    void SendDueRetry();
    // The settings as a transfer to `recipients` of `message`; false (and failed) when the
    // port is unusable.
    bool StartTransfer(const QStringList& recipients, const QByteArray& message);
    void Accepted(const notify::SmtpOutcome& outcome);
    void OnRequestDone(notify::SmtpRequest request, int error);
    void OnFinished(const notify::SmtpOutcome& outcome);
    void OnWatchdog();
    // The transfer ended without the server accepting the mail: the queue stays.
    // `permanent`: the same mail cannot succeed; retries stop until the operator acts.
    void Fail(const QString& why, bool permanent = false);
    void SetRefusal(const QString& reason);
    void EndTransfer();
    void SetMark(bool active);
    void AddInfo(const QString& line);

    MailQueue& queue_;
    std::function<void(const QString&, const QString&)> log_sink_;
    notify::SmtpSettings settings_;
    notify::SmtpTransfer smtp_;
    QTimer send_timer_;
    // Gives up on a worker that outlives its own timeout, so mail resumes in any case.
    QTimer watchdog_;
    std::chrono::milliseconds transfer_timeout_ = kTransferTimeout;
    std::function<QDateTime()> now_;
    MailQueue::Taken taken_;
    std::vector<RetryMail> retries_;
    std::optional<RetryMail> sending_retry_; // the retry mail on its way
    QByteArray message_on_way_;
    int retries_due_ = 0; // retry mails still to try in this round
    bool timer_started_ = false;
    bool stopped_ = false;
    bool transferring_ = false;
    QStringList info_log_;
    QString refusal_;
};

} // namespace prx::bench
