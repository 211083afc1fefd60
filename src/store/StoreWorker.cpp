/*
 * Window-thread side of the store worker: it starts a StoreControl on its own thread, pushes
 * records, header saves and rejected replies onto the shared queue under its mutex, and turns the
 * reports that come back into signals on this object's thread. Every item handed over counts as
 * unsettled until a report settles it, and Idle also needs an empty spool and no waiting headers.
 * Tickets start at 1, so 0 always means not taken.
 */
#include "store/StoreWorker.h"

#include "store/StoreControl.h"
#include "store/StoreQueue.h"

#include <QMetaObject>

namespace prx::store {

using std::chrono::milliseconds;

StoreWorker::StoreWorker(QObject* parent)
    : QObject(parent), shared_(std::make_shared<StoreShared>()),
      fence_(std::make_shared<ChartLoadFence>()) {
    // Lets StoreOutcome travel through queued signal connections.
    qRegisterMetaType<StoreOutcome>();
}

StoreWorker::~StoreWorker() {
    // A deadline of 0 makes stop_at now; the control thread is still joined.
    Stop(0);
}

void StoreWorker::Start(StoreWorkerSettings settings, std::unique_ptr<RecordSpool> spool) {
    if (IsRunning()) return;
    // Path and count are kept so SpoolAfterStop can append after the control thread has gone.
    spool_path_ = spool->Path();
    spool_count_ = spool->Count();
    {
        const std::lock_guard lock(shared_->mutex);
        // Leftovers and flags from an earlier run are cleared.
        shared_->queue.clear();
        shared_->stop = false;
        shared_->suspend = false;
        shared_->is_suspended = false;
        shared_->retry_ms = settings.spool_retry_interval_ms;
        // At least one per turn: a setting of 0 gives 1.
        shared_->per_turn = std::max(settings.spool_records_per_turn, 1);
    }
    auto control =
        std::make_shared<StoreControl>([this](StoreReport report) { Post(std::move(report)); },
                                       shared_, fence_, std::move(settings), std::move(spool));
    control_ = std::thread([control] { control->Run(); });
}

void StoreWorker::Stop(int deadline_ms) {
    if (!IsRunning()) return;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        // A negative deadline counts as 0. The deadline goes to the control thread, but join waits
        // however long it takes.
        shared_->stop_at = StoreClock::now() + milliseconds(std::max(deadline_ms, 0));
    }
    shared_->wake.notify_all();
    control_.join();
}

uint64_t StoreWorker::StoreRecord(const model::TMessdatensatz& record, RecordKind kind,
                                  int32_t running_number) {
    // A record with order key 0 is neither queued nor counted and gets ticket 0.
    if (record.auftragkey == 0) return 0;
    if (!IsRunning()) return SpoolAfterStop({kind, record, running_number});
    const uint64_t ticket = ++next_ticket_;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(QueuedRecord{ticket, {kind, record, running_number}});
    }
    shared_->wake.notify_all();
    // Records raise both counters; TakeReport lowers both for each outcome.
    ++unsettled_records_;
    ++unsettled_items_;
    return ticket;
}

uint64_t StoreWorker::SaveOrderHeader(const model::TVersuchskopfDaten& header) {
    if (!IsRunning() || header.auftragkey == 0) return 0;
    const uint64_t ticket = ++next_ticket_;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(QueuedHeader{ticket, header});
    }
    shared_->wake.notify_all();
    // A header save counts only as an item and is settled through report.headers.
    ++unsettled_items_;
    return ticket;
}

void StoreWorker::RejectReply(const QByteArray& text) {
    if (!IsRunning()) return;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(QueuedReply{text});
    }
    shared_->wake.notify_all();
    // Replies get no ticket and are settled through other_items.
    ++unsettled_items_;
}

// A record that arrives after the worker has stopped (the controller's last reply, taken in
// while the station closes) goes straight to the spool file, which nobody else writes now.
uint64_t StoreWorker::SpoolAfterStop(const SpoolEntry& entry) {
    if (spool_path_.isEmpty()) return 0;
    const uint64_t ticket = ++next_ticket_;
    StoreReport report;
    StoreOutcome outcome;
    outcome.ticket = ticket;
    outcome.result = InsertResult::Failed;
    outcome.spooled = RecordSpool::AppendToFile(spool_path_, entry);
    // A spool holding 4 records reports 5 after a successful append and 4 after a failed one; the
    // result is Failed either way.
    outcome.spool_count = spool_count_ + (outcome.spooled ? 1 : 0);
    report.records.push_back(outcome);
    report.spool_count = outcome.spool_count;
    report.waiting_headers = waiting_headers_;
    if (!outcome.spooled)
        report.log << RecordName(entry.record) +
                          QStringLiteral(" verloren: Zwischenspeicher %1 nicht beschreibbar")
                              .arg(spool_path_);
    ++unsettled_records_;
    ++unsettled_items_;
    // Posting instead of emitting makes RecordSettled arrive only after the caller has its ticket.
    Post(std::move(report));
    return ticket;
}

void StoreWorker::Post(StoreReport report) {
    // The queued call runs TakeReport later on this object's thread, with the report moved into
    // the lambda.
    QMetaObject::invokeMethod(
        this, [this, report = std::move(report)] { TakeReport(report); }, Qt::QueuedConnection);
}

bool StoreWorker::Suspend(int deadline_ms) {
    if (!IsRunning()) return true;
    std::unique_lock lock(shared_->mutex);
    shared_->suspend = true;
    // is_suspended is reset so an earlier suspension is not taken as the answer. wait_for releases
    // the mutex and returns true only if the control thread sets the flag before the deadline.
    shared_->is_suspended = false;
    shared_->wake.notify_all();
    return shared_->suspended.wait_for(lock, milliseconds(std::max(deadline_ms, 0)),
                                       [this] { return shared_->is_suspended; });
}

void StoreWorker::Resume() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->suspend = false;
        shared_->is_suspended = false;
    }
    shared_->wake.notify_all();
}

void StoreWorker::SetSpoolRetry(int ms, int per_turn) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->retry_ms = ms;
        shared_->per_turn = std::max(per_turn, 1);
    }
    shared_->wake.notify_all();
}

bool StoreWorker::Idle() const {
    return unsettled_items_ == 0 && spool_count_ == 0 && waiting_headers_ == 0;
}

void StoreWorker::TakeReport(const StoreReport& report) {
    for (const QString& line : report.log)
        emit LogLine(line);
    unsettled_items_ -= report.other_items;
    // Kept so that SpoolCountChanged is emitted only when the count actually changed.
    const int spool_before = spool_count_;
    spool_count_ = report.spool_count;
    waiting_headers_ = report.waiting_headers;
    reconnecting_ = report.reconnecting;
    for (const StoreOutcome& outcome : report.records) {
        --unsettled_records_;
        --unsettled_items_;
        emit RecordSettled(outcome);
    }
    for (const StoreReport::Header& header : report.headers) {
        --unsettled_items_;
        emit HeaderSaved(header.ticket, header.key, header.saved);
    }
    if (spool_count_ != spool_before) emit SpoolCountChanged(spool_count_);
    if (report.lost) emit DatabaseLost();
    if (report.back) emit DatabaseBack();
}

} // namespace prx::store
