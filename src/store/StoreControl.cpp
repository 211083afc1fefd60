#include "store/StoreControl.h"

#include <QStringList>

namespace prx::store {

namespace {

using std::chrono::milliseconds;

// Attempts to attach follow each other at least this far apart, however short the
// configured pause: a database that refuses at once must not keep the thread spinning.
constexpr int kShortestAttachPauseMs = 200;

// The headers that count the records, with what the order holds beside them; `result`
// learns what the database refused of the bond wire data.
template <class Result>
void WriteHeaders(StoreLane::Context& lane, db::FbTransaction& transaction,
                  const std::vector<model::TVersuchskopfDaten>& headers, Result& result) {
    for (const model::TVersuchskopfDaten& header : headers)
        lane.writer->UpdateHeader(transaction, header);
    result.bond_wire_error = lane.writer->TakeBondWireError();
}

// After records that went one at a time, the headers that count them are saved in a
// transaction of their own; `result` learns whether they were and, if not, whether the
// database still answers.
template <class Result>
void SaveHeadersAlone(StoreLane::Context& lane,
                      const std::vector<model::TVersuchskopfDaten>& headers, Result& result) {
    try {
        db::FbTransaction transaction(*lane.connection, db::FbTransactionKind::Write);
        WriteHeaders(lane, transaction, headers, result);
        lane.Commit(transaction);
        result.headers_saved = true;
    } catch (const db::FbError& e) {
        result.error = e.Text();
        result.answered = lane.Answers();
        // Not committed: the next save writes the bond wire data again.
        lane.writer->ForgetWrittenBondWires();
    }
}

} // namespace

StoreControl::StoreControl(Post post, std::shared_ptr<StoreShared> shared,
                           std::shared_ptr<ChartLoadFence> fence, StoreWorkerSettings settings,
                           std::unique_ptr<RecordSpool> spool)
    : post_(std::move(post)), shared_(std::move(shared)), fence_(std::move(fence)),
      settings_(std::move(settings)), spool_(std::move(spool)) {}

// ---- the thread's loop ----

bool StoreControl::Wanted() const {
    // Under the shared mutex.
    if (shared_->stop != stop_ || shared_->suspend != suspend_) return true;
    if (busy_ && lane_ && lane_->JobEnded()) return true;
    if (Quitting() && lane_->Finished()) return true;
    return !shared_->queue.empty() && MayTakeItems();
}

StoreClock::time_point StoreControl::NextTimeout() const {
    StoreClock::time_point next = StoreClock::now() + std::chrono::hours(1);
    const auto earlier = [&next](StoreClock::time_point t) { next = std::min(next, t); };
    if (busy_) {
        if (busy_->kind != JobKind::Drain && !busy_->overdue) earlier(busy_->spool_at);
        earlier(busy_->give_up_at);
    }
    if (!lane_ && !suspend_ && !stop_) earlier(next_attach_);
    if (!busy_ && lane_ready_ && !spool_->IsEmpty()) earlier(next_drain_);
    if (stop_) earlier(stop_at_);
    if (Quitting()) earlier(quit_give_up_at_);
    return next;
}

// Items wait in the queue while a batch is being stored, or an attachment made, in time:
// they make the next batch.
bool StoreControl::PastStop() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->stop && StoreClock::now() >= shared_->stop_at;
}

bool StoreControl::MayTakeItems() const {
    // An attempt to attach that is due is made first.
    if (!lane_ && !stop_ && !suspend_ && StoreClock::now() >= next_attach_) return false;
    return !(busy_ && busy_->kind != JobKind::Drain && !busy_->overdue);
}

bool StoreControl::StoresDirectly() const {
    return lane_ready_ && !busy_ && !slow_ && !suspend_ && !past_stop_ && spool_->IsEmpty();
}

void StoreControl::QuitLane() {
    if (!lane_ready_) return;
    lane_ready_ = false;
    lane_->Quit();
    quit_give_up_at_ = StoreClock::now() + milliseconds(settings_.statement_timeout_ms);
}

void StoreControl::Run() {
    spool_note_.invalidate();
    for (;;) {
        std::deque<QueuedItem> items;
        {
            std::unique_lock lock(shared_->mutex);
            shared_->wake.wait_until(lock, NextTimeout(), [this] { return Wanted(); });
            stop_ = shared_->stop;
            stop_at_ = shared_->stop_at;
            suspend_ = shared_->suspend;
            settings_.spool_retry_interval_ms = shared_->retry_ms;
            settings_.spool_records_per_turn = shared_->per_turn;
            if (MayTakeItems() || (stop_ && StoreClock::now() >= stop_at_))
                items.swap(shared_->queue);
        }
        Turn(items);
        Report();
        if (stop_ && !busy_ && !lane_) {
            const std::lock_guard lock(shared_->mutex);
            if (shared_->queue.empty()) return;
        }
    }
}

void StoreControl::Turn(std::deque<QueuedItem>& items) {
    const StoreClock::time_point now = StoreClock::now();
    past_stop_ = stop_ && now >= stop_at_;
    if (busy_ && lane_->JobEnded()) Finish();
    if (busy_ && busy_->kind != JobKind::Drain && !busy_->overdue && now >= busy_->spool_at) {
        // The database is slow or silent: the records go on disk now, and the ones behind
        // them follow at once until it answers again.
        busy_->overdue = true;
        SpoolBusyRecords();
        slow_ = true;
    }
    if (busy_ && (now >= busy_->give_up_at || past_stop_))
        GiveUp(past_stop_
                   ? QStringLiteral("Programmende")
                   : QStringLiteral("keine Antwort nach %1 ms")
                         .arg(busy_->kind == JobKind::Attach ? settings_.connect_timeout_s * 1000 +
                                                                   settings_.statement_timeout_ms
                                                             : settings_.statement_timeout_ms));
    TakeItems(items);

    // A lane that was told to end and does not is left to itself.
    if (Quitting() && (lane_->Finished() || now >= quit_give_up_at_ || past_stop_)) lane_.reset();
    if (suspend_ || past_stop_) {
        if (!busy_ && lane_) QuitLane();
        if (suspend_ && !busy_ && !lane_) {
            {
                const std::lock_guard lock(shared_->mutex);
                shared_->is_suspended = true;
            }
            shared_->suspended.notify_all();
        }
        FailWaitingTickets();
        return;
    }
    if (!busy_ && lane_ready_) {
        if (!stop_ && !spool_->IsEmpty() && now >= next_drain_)
            StartDrain();
        else if (!headers_.empty())
            // A header may count records that still wait in the spool: they are on disk.
            StartBatch({});
    }
    if (stop_ && !busy_ && lane_ready_) {
        // Everything handed over is stored or spooled: the attachment may end.
        const std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty() && headers_.empty()) QuitLane();
    }
    if (!lane_ && !stop_ && now >= next_attach_) StartAttach();
    // An attempt under way decides; otherwise the database is away for now.
    if (!lane_ready_ && !(busy_ && busy_->kind == JobKind::Attach)) FailWaitingTickets();
}

void StoreControl::TakeItems(std::deque<QueuedItem>& items) {
    std::vector<QueuedRecord> records;
    for (QueuedItem& item : items) {
        if (auto* record = std::get_if<QueuedRecord>(&item)) {
            records.push_back(std::move(*record));
        } else if (auto* header = std::get_if<QueuedHeader>(&item)) {
            WaitingHeader& waiting = headers_[header->header.auftragkey];
            waiting.header = std::move(header->header);
            waiting.tickets.push_back(header->ticket);
            waiting.version = ++header_version_;
        } else if (auto* reject = std::get_if<QueuedReply>(&item)) {
            if (!spool_->RejectRaw(reject->text))
                Log(QStringLiteral("Datensatz ohne Auftragsschlüssel nicht abgelegt: ") +
                    spool_->RejectedPath());
            ++report_.other_items;
        }
    }
    items.clear();
    if (records.empty()) return;
    if (StoresDirectly())
        StartBatch(std::move(records));
    else
        SpoolRecords(records);
}

void StoreControl::Report() {
    report_.spool_count = spool_->Count();
    report_.waiting_headers = static_cast<int>(headers_.size());
    report_.reconnecting = busy_ && busy_->kind == JobKind::Attach && attached_once_;
    if (report_.records.empty() && report_.headers.empty() && report_.other_items == 0 &&
        report_.log.isEmpty() && !report_.lost && !report_.back &&
        report_.spool_count == reported_spool_ && report_.waiting_headers == reported_headers_ &&
        report_.reconnecting == reported_reconnecting_)
        return;
    reported_spool_ = report_.spool_count;
    reported_headers_ = report_.waiting_headers;
    reported_reconnecting_ = report_.reconnecting;
    post_(std::move(report_));
    report_ = StoreReport{};
}

// ---- starting jobs ----

void StoreControl::Launch(Busy busy, StoreLane::Job job, int bound_ms) {
    const StoreClock::time_point now = StoreClock::now();
    busy.spool_at = now + milliseconds(settings_.spool_after_ms);
    busy.give_up_at = now + milliseconds(bound_ms);
    busy_ = std::move(busy);
    lane_->Run(std::move(job));
}

void StoreControl::StartAttach() {
    std::shared_ptr<StoreShared> shared = shared_;
    lane_ = std::make_unique<StoreLane>([shared] { shared->Wake(); });
    lane_ready_ = false;
    Busy busy;
    busy.kind = JobKind::Attach;
    busy.attach = std::make_shared<AttachOutcome>();
    StoreLane::Job job = [attach = settings_.attach, ids = to_end_,
                          result = busy.attach](StoreLane::Context& lane) {
        try {
            if (!attach) throw db::FbError(QStringLiteral("Keine Verbindung zur Datenbank"), 0);
            lane.connection = attach();
            lane.writer = std::make_unique<RecordWriter>(*lane.connection);
            db::FbTransaction transaction(*lane.connection, db::FbTransactionKind::Write);
            lane.attachment_id = lane.writer->AttachmentId(transaction);
            lane.writer->EndAttachments(transaction, ids);
            lane.Commit(transaction);
            result->attachment_id = lane.attachment_id;
            result->ok = true;
        } catch (const db::FbError& e) {
            result->error = e.Text();
            lane.writer.reset();
            lane.connection.reset();
        }
    };
    Launch(std::move(busy), std::move(job),
           std::max(settings_.connect_timeout_s, 1) * 1000 + settings_.statement_timeout_ms);
}

std::vector<model::TVersuchskopfDaten> StoreControl::TakeHeaders(std::vector<HeaderWrite>& writes) {
    std::vector<model::TVersuchskopfDaten> headers;
    for (auto& [key, waiting] : headers_) {
        headers.push_back(waiting.header);
        writes.push_back({key, waiting.version, std::move(waiting.tickets)});
        waiting.tickets.clear();
    }
    return headers;
}

void StoreControl::StartBatch(std::vector<QueuedRecord> records) {
    Busy busy;
    busy.kind = JobKind::Batch;
    std::vector<SpoolEntry> entries;
    for (const QueuedRecord& item : records)
        entries.push_back(item.entry);
    busy.records = std::move(records);
    std::vector<model::TVersuchskopfDaten> headers = TakeHeaders(busy.headers);
    busy.batch = std::make_shared<BatchResult>();
    if (!entries.empty()) {
        const std::lock_guard lock(fence_->mutex);
        fence_->commit_in_flight = true;
        busy.snapshots_before = fence_->snapshots;
        busy.fence_held = true;
    }
    // The fence may have been held for a while: a close whose deadline passed meanwhile
    // starts nothing new.
    if (PastStop()) {
        busy_ = std::move(busy);
        SpoolBusyRecords();
        FinishHeaders(busy_->headers, false, false);
        busy_.reset();
        return;
    }
    StoreLane::Job job = [entries = std::move(entries), headers = std::move(headers),
                          result = busy.batch](StoreLane::Context& lane) {
        result->stored.assign(entries.size(), false);
        result->errors.assign(entries.size(), QString());
        try {
            // The records first, then the headers that count them, in one commit.
            db::FbTransaction transaction(*lane.connection, db::FbTransactionKind::Write);
            for (const SpoolEntry& entry : entries)
                lane.writer->Insert(transaction, entry.record, entry.kind);
            WriteHeaders(lane, transaction, headers, *result);
            lane.Commit(transaction);
            result->stored.assign(entries.size(), true);
            result->headers_saved = true;
            return;
        } catch (const db::FbError& e) {
            result->error = e.Text();
            lane.writer->ForgetWrittenBondWires();
        }
        if (!lane.Answers()) {
            result->answered = false;
            return;
        }
        // The database answers but refused something: one at a time, so a refused record
        // does not take the others with it.
        for (size_t i = 0; i < entries.size(); ++i) {
            try {
                db::FbTransaction transaction(*lane.connection, db::FbTransactionKind::Procedure);
                lane.writer->Insert(transaction, entries[i].record, entries[i].kind);
                lane.Commit(transaction);
                result->stored[i] = true;
            } catch (const db::FbError& e) {
                result->errors[i] = e.Text();
                if (!lane.Answers()) {
                    result->answered = false;
                    return;
                }
            }
        }
        SaveHeadersAlone(lane, headers, *result);
    };
    Launch(std::move(busy), std::move(job), settings_.statement_timeout_ms);
}

void StoreControl::StartDrain() {
    Busy busy;
    busy.kind = JobKind::Drain;
    std::vector<SpoolEntry> entries;
    for (const SpoolEntry& entry : spool_->Entries()) {
        if (static_cast<int>(entries.size()) >= settings_.spool_records_per_turn) break;
        entries.push_back(entry);
    }
    std::vector<model::TVersuchskopfDaten> headers = TakeHeaders(busy.headers);
    busy.drain = std::make_shared<DrainResult>();
    StoreLane::Job job = [entries = std::move(entries), headers = std::move(headers),
                          result = busy.drain](StoreLane::Context& lane) {
        for (const SpoolEntry& entry : entries) {
            try {
                db::FbTransaction transaction(*lane.connection, db::FbTransactionKind::Procedure);
                const RecordWriter::SpooledOutcome outcome =
                    lane.writer->InsertSpooled(transaction, entry);
                lane.Commit(transaction);
                result->outcomes.push_back(
                    outcome == RecordWriter::SpooledOutcome::Stored         ? Drained::Stored
                    : outcome == RecordWriter::SpooledOutcome::StoredBefore ? Drained::StoredBefore
                                                                            : Drained::OrderGone);
                result->errors.emplace_back();
            } catch (const db::FbError& e) {
                if (!lane.Answers()) {
                    result->answered = false;
                    result->error = e.Text();
                    return;
                }
                result->outcomes.push_back(Drained::Refused);
                result->errors.push_back(e.Text());
            }
        }
        if (!headers.empty()) SaveHeadersAlone(lane, headers, *result);
    };
    Launch(std::move(busy), std::move(job), settings_.statement_timeout_ms);
}

// ---- finishing jobs ----

void StoreControl::Finish() {
    switch (busy_->kind) {
    case JobKind::Attach:
        FinishAttach();
        break;
    case JobKind::Batch:
        FinishBatch();
        break;
    case JobKind::Drain:
        FinishDrain();
        break;
    }
}

void StoreControl::FinishAttach() {
    const AttachOutcome result = *busy_->attach;
    busy_.reset();
    if (!result.ok) {
        Log(QStringLiteral("Datenbank %1 nicht erreichbar: %2")
                .arg(settings_.database, result.error));
        lane_->Quit();
        lane_.reset();
        next_attach_ = StoreClock::now() + milliseconds(std::max(settings_.reconnect_interval_ms,
                                                                 kShortestAttachPauseMs));
        return;
    }
    lane_ready_ = true;
    lane_attachment_id_ = result.attachment_id;
    slow_ = false;
    to_end_.clear();
    if (lost_) {
        Log(QStringLiteral("Verbindung zur Datenbank wiederhergestellt"));
        report_.back = true;
    }
    lost_ = false;
    attached_once_ = true;
    next_drain_ = StoreClock::now();
}

void StoreControl::FinishBatch() {
    Busy busy = std::move(*busy_);
    busy_.reset();
    const BatchResult& result = *busy.batch;
    if (result.answered) slow_ = false;
    std::vector<QueuedRecord> failed;
    for (size_t i = 0; i < busy.records.size(); ++i) {
        if (result.stored[i]) continue;
        const QString error = result.errors[i].isEmpty() ? result.error : result.errors[i];
        Log(RecordName(busy.records[i].entry.record) + QStringLiteral(" einfügen: ") + error);
        if (!busy.spooled) failed.push_back(busy.records[i]);
    }
    NoteBondWireError(result.bond_wire_error);
    FinishHeaders(busy.headers, result.headers_saved, result.answered);
    if (!busy.spooled) {
        // Spooled while the fence still holds snapshots back: a loader waits those few
        // milliseconds.
        SpoolRecords(failed);
        std::unique_lock<std::mutex> fence_lock;
        if (busy.fence_held) {
            fence_lock = std::unique_lock(fence_->mutex);
            fence_->commit_in_flight = false;
        }
        for (size_t i = 0; i < busy.records.size(); ++i) {
            if (!result.stored[i]) continue;
            StoreOutcome outcome;
            outcome.ticket = busy.records[i].ticket;
            outcome.result = InsertResult::Stored;
            outcome.spool_count = spool_->Count();
            outcome.snapshots_before = busy.snapshots_before;
            outcome.snapshots_after = fence_->SnapshotsAfterCommit();
            report_.records.push_back(outcome);
        }
        // Handed to the window's thread before the next snapshot can be taken, so the window
        // hears of a record in a snapshot before it hears that the snapshot's load is done.
        Report();
        if (fence_lock.owns_lock()) {
            fence_lock.unlock();
            fence_->commit_over.notify_all();
        }
    }
    if (!result.answered) LoseLane();
}

void StoreControl::FinishDrain() {
    Busy busy = std::move(*busy_);
    busy_.reset();
    const DrainResult& result = *busy.drain;
    const int done = static_cast<int>(result.outcomes.size());
    int rejected = 0;
    bool blocked = false;
    for (int i = 0; i < done; ++i) {
        const Drained outcome = result.outcomes[static_cast<size_t>(i)];
        if (outcome == Drained::Stored || outcome == Drained::StoredBefore) continue;
        const SpoolEntry& entry = spool_->Entries()[static_cast<size_t>(i)];
        if (!spool_->Reject(entry)) {
            Log(QStringLiteral("Zwischenspeicher: abgewiesener Datensatz nicht ablegbar"));
            blocked = true;
            break;
        }
        ++rejected;
        if (outcome == Drained::OrderGone)
            Log(RecordName(entry.record) +
                QStringLiteral(": Auftrag nicht mehr in der Datenbank, abgelegt in %1")
                    .arg(spool_->RejectedPath()));
        else
            // The database answers but refuses this record: it would block every record
            // behind it for ever.
            Log(RecordName(entry.record) +
                QStringLiteral(" abgewiesen (%1), abgelegt in %2")
                    .arg(result.errors[static_cast<size_t>(i)], spool_->RejectedPath()));
    }
    const int taken = blocked ? 0 : done;
    if (taken > 0) {
        // A rejected record must not be found in the spool again after a restart, or it
        // would be filed twice; stored ones are recognised, so their lines may wait.
        const bool written = rejected > 0 ? spool_->DropFront(taken) : spool_->MarkStored(taken);
        if (!written)
            Log(QStringLiteral("Zwischenspeicher nicht aktualisierbar: ") + spool_->Path());
        if (spool_->IsEmpty() || !spool_note_.isValid() || spool_note_.elapsed() >= 10000) {
            Log(QStringLiteral("Zwischenspeicher: %1 Datensätze nachgetragen, %2 warten noch")
                    .arg(taken - rejected)
                    .arg(spool_->Count()));
            spool_note_.start();
        }
    }
    if (!result.answered) Log(QStringLiteral("Zwischenspeicher nachtragen: ") + result.error);
    // Draining goes on at once while it makes progress, else with the retry interval.
    next_drain_ =
        StoreClock::now() +
        milliseconds(taken > 0 && result.answered ? 0 : settings_.spool_retry_interval_ms);
    NoteBondWireError(result.bond_wire_error);
    FinishHeaders(busy.headers, result.headers_saved, result.answered);
    if (!result.answered) LoseLane();
}

void StoreControl::NoteBondWireError(const QString& error) {
    if (!error.isEmpty())
        Log(QStringLiteral("Bonddrahtdaten nicht gespeichert (bis zur nächsten Verbindung): ") +
            error);
}

// The header writes of the finished job: saved, refused (dropped), or waiting for the
// database to come back.
void StoreControl::FinishHeaders(std::vector<HeaderWrite>& writes, bool saved, bool answered) {
    for (HeaderWrite& write : writes) {
        const auto it = headers_.find(write.key);
        for (uint64_t ticket : write.tickets)
            report_.headers.push_back({ticket, write.key, saved});
        if (!saved && answered)
            Log(QStringLiteral("Auftragskopf %1 speichern: abgewiesen").arg(write.key));
        if (it != headers_.end() && it->second.version == write.version && (saved || answered))
            headers_.erase(it);
    }
}

// ---- when the database does not answer ----

void StoreControl::GiveUp(const QString& why) {
    SpoolBusyRecords();
    if (busy_->kind == JobKind::Attach)
        Log(QStringLiteral("Datenbank %1 nicht erreichbar: %2").arg(settings_.database, why));
    else
        Log(QStringLiteral("Datenbank antwortet nicht (%1): Verbindung aufgegeben").arg(why));
    FinishHeaders(busy_->headers, false, false);
    busy_.reset();
    LoseLane();
}

// The attachment is left to its thread, whatever it still waits for, and ended on the
// server once the database answers again, before anything else is stored.
void StoreControl::LoseLane() {
    if (lane_ready_) {
        to_end_.push_back(lane_attachment_id_);
        if (!stop_) Log(QStringLiteral("Verbindung zur Datenbank verloren"));
    }
    lane_->Abandon();
    lane_.reset();
    lane_ready_ = false;
    lost_ = true;
    slow_ = true;
    report_.lost = true;
    next_attach_ = StoreClock::now();
}

void StoreControl::ReleaseFence() {
    if (!busy_ || !busy_->fence_held) return;
    {
        const std::lock_guard lock(fence_->mutex);
        fence_->commit_in_flight = false;
    }
    fence_->commit_over.notify_all();
    busy_->fence_held = false;
}

void StoreControl::SpoolBusyRecords() {
    if (!busy_ || busy_->kind != JobKind::Batch || busy_->spooled) return;
    busy_->spooled = true;
    SpoolRecords(busy_->records);
    ReleaseFence();
}

void StoreControl::SpoolRecords(const std::vector<QueuedRecord>& records) {
    if (records.empty()) return;
    std::vector<SpoolEntry> entries;
    for (const QueuedRecord& item : records)
        entries.push_back(item.entry);
    const bool spooled = spool_->Append(entries);
    for (const QueuedRecord& item : records) {
        StoreOutcome outcome;
        outcome.ticket = item.ticket;
        outcome.result = InsertResult::Failed;
        outcome.spooled = spooled;
        outcome.spool_count = spool_->Count();
        report_.records.push_back(outcome);
    }
    // The station keeps a record nobody took and hands it over again: the log tells when
    // the spool fails and when it works again, not every attempt.
    if (!spooled && !spool_failing_)
        Log(RecordName(records.front().entry.record) +
            QStringLiteral(" nicht gespeichert: Zwischenspeicher %1 nicht beschreibbar")
                .arg(spool_->Path()));
    else if (spooled && spool_failing_)
        Log(QStringLiteral("Zwischenspeicher %1 wieder beschreibbar").arg(spool_->Path()));
    spool_failing_ = !spooled;
}

// Header saves that cannot be tried now are answered at once; the newest header of each
// order still waits and is written once the database is back.
void StoreControl::FailWaitingTickets() {
    for (auto& [key, waiting] : headers_) {
        for (uint64_t ticket : waiting.tickets)
            report_.headers.push_back({ticket, key, false});
        waiting.tickets.clear();
    }
}

} // namespace prx::store
