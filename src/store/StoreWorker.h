#pragma once
// Stores the bench's cycle records, event records, documentation events and order header
// saves on a thread of its own, with an attachment of its own, in the order they were
// handed over. The window never waits on it: it hands a record over and goes on polling,
// and hears what became of it by a queued signal.
//
// A record is on disk soon after it was handed over, whatever the database does: stored,
// or — when the database has not taken it within `spool_after_ms`, refuses it or is away —
// in the spool, where it waits until the database takes it (the spool's rules: nothing
// lost, nothing stored twice). Records and the header save that counts them go in one
// commit, the record first; with the database away, the header is written once it is back.
//
// A database that goes silent holds nothing up for longer than its bounds: an attach is
// given up after the connect timeout, a statement after `statement_timeout_ms`. The
// attachment given up is left to its own thread and ended on the server as soon as the
// database answers again, before anything else is stored, so nothing it had under way can
// commit behind a record the spool stores again.

#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "store/ChartLoadFence.h"
#include "store/RecordSpool.h"
#include "store/StoreOutcome.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <thread>

namespace prx::store {

struct StoreShared;
struct StoreReport;

class StoreWorker : public QObject {
    Q_OBJECT
public:
    explicit StoreWorker(QObject* parent = nullptr);
    ~StoreWorker() override;
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // Starts the thread: it attaches and writes what `spool` holds. Ignored while running.
    void Start(StoreWorkerSettings settings, std::unique_ptr<RecordSpool> spool);
    // Everything handed over is stored, or spooled when the deadline passes first; then
    // the attachment ends and the thread with it. Waits at most about `deadline_ms`.
    void Stop(int deadline_ms);
    bool IsRunning() const { return control_.joinable(); }

    // Hand-overs; each returns at once with the item's ticket (0: not handed over, the
    // worker is not running). Records of order key 0 are not stored at all; a record that
    // comes after Stop goes straight to the spool file.
    uint64_t StoreRecord(const model::TMessdatensatz& record, RecordKind kind,
                         int32_t running_number = 0);
    uint64_t SaveOrderHeader(const model::TVersuchskopfDaten& header);
    // A controller reply that cannot become a record, kept in the spool's rejected file.
    void RejectReply(const QByteArray& text);

    // The database is closed for a backup or restore: the attachment ends (waiting at most
    // `deadline_ms`), records go to the spool until Resume. False when the attachment did
    // not end in time.
    bool Suspend(int deadline_ms);
    void Resume();
    void SetSpoolRetry(int ms, int per_turn);

    // The window's view, as last reported by the thread.
    int SpoolCount() const { return spool_count_; }
    // Records handed over whose outcome has not arrived yet.
    int Unsettled() const { return unsettled_records_; }
    // Nothing handed over is still open, nothing waits in the spool, no header waits.
    bool Idle() const;
    // An attempt to attach is under way after the attachment was lost or given up.
    bool IsReconnecting() const { return reconnecting_; }
    const QString& SpoolPath() const { return spool_path_; }
    QString RejectedPath() const { return spool_path_ + QStringLiteral(".rejected"); }

    const std::shared_ptr<ChartLoadFence>& Fence() const { return fence_; }

signals:
    // A record is stored, spooled, or (spool not writable) lost.
    void RecordSettled(const prx::store::StoreOutcome& outcome);
    void HeaderSaved(quint64 ticket, int order_key, bool saved);
    void SpoolCountChanged(int count);
    // The database stopped answering on the worker's attachment: other attachments to it
    // are doubtful too.
    void DatabaseLost();
    // The worker has its attachment again after it lost the database.
    void DatabaseBack();
    void LogLine(const QString& text);

private:
    uint64_t SpoolAfterStop(const SpoolEntry& entry);
    void Post(StoreReport report);
    void TakeReport(const StoreReport& report);

    std::shared_ptr<StoreShared> shared_;
    std::shared_ptr<ChartLoadFence> fence_;
    std::thread control_;
    QString spool_path_;
    uint64_t next_ticket_ = 0;
    int unsettled_records_ = 0;
    int unsettled_items_ = 0;
    int spool_count_ = 0;
    int waiting_headers_ = 0;
    bool reconnecting_ = false;
};

} // namespace prx::store
