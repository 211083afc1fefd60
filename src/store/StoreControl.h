#pragma once
// The store worker's thread: it alone touches the spool, the attachment (its lane) and the
// header saves that wait for the database. One turn at a time it looks at what was handed
// over, at the job its lane runs and at the clock, and decides what to store, what to
// spool and when to give an attachment up.

#include "store/ChartLoadFence.h"
#include "store/RecordSpool.h"
#include "store/StoreLane.h"
#include "store/StoreOutcome.h"
#include "store/StoreQueue.h"

#include <QElapsedTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace prx::store {

class StoreControl {
public:
    using Post = std::function<void(StoreReport report)>;
    StoreControl(Post post, std::shared_ptr<StoreShared> shared,
                 std::shared_ptr<ChartLoadFence> fence, StoreWorkerSettings settings,
                 std::unique_ptr<RecordSpool> spool);

    void Run();

private:
    enum class JobKind { Attach, Batch, Drain };
    // The newest header save of one order, with the tickets still waiting for a result.
    struct WaitingHeader {
        model::TVersuchskopfDaten header;
        std::vector<uint64_t> tickets;
        uint64_t version = 0;
    };
    struct HeaderWrite {
        int32_t key;
        uint64_t version;
        std::vector<uint64_t> tickets;
    };
    struct AttachOutcome {
        bool ok = false;
        int64_t attachment_id = 0;
        QString error;
    };
    struct BatchResult {
        std::vector<bool> stored;
        std::vector<QString> errors;
        bool headers_saved = false;
        bool answered = true;
        QString error;
        QString bond_wire_error;
    };
    enum class Drained { Stored, StoredBefore, OrderGone, Refused };
    struct DrainResult {
        std::vector<Drained> outcomes;
        std::vector<QString> errors;
        bool headers_saved = false;
        bool answered = true;
        QString error;
        QString bond_wire_error;
    };
    struct Busy {
        JobKind kind = JobKind::Attach;
        StoreClock::time_point spool_at;
        StoreClock::time_point give_up_at;
        std::vector<QueuedRecord> records;
        std::vector<HeaderWrite> headers;
        bool overdue = false; // past spool_at: what is handed over no longer waits for it
        bool spooled = false; // its records went to the spool
        bool fence_held = false;
        uint64_t snapshots_before = 0;
        std::shared_ptr<AttachOutcome> attach;
        std::shared_ptr<BatchResult> batch;
        std::shared_ptr<DrainResult> drain;
    };

    bool Wanted() const;
    bool PastStop() const;
    bool Quitting() const { return lane_ && !lane_ready_ && !busy_; }
    void QuitLane();
    StoreClock::time_point NextTimeout() const;
    bool MayTakeItems() const;
    bool StoresDirectly() const;
    void Turn(std::deque<QueuedItem>& items);
    void TakeItems(std::deque<QueuedItem>& items);
    void Finish();
    void FinishAttach();
    void FinishBatch();
    void FinishDrain();
    void FinishHeaders(std::vector<HeaderWrite>& writes, bool saved, bool answered);
    void StartAttach();
    void StartBatch(std::vector<QueuedRecord> records);
    void StartDrain();
    std::vector<model::TVersuchskopfDaten> TakeHeaders(std::vector<HeaderWrite>& writes);
    void Launch(Busy busy, StoreLane::Job job, int bound_ms);
    void GiveUp(const QString& why);
    void LoseLane();
    void SpoolBusyRecords();
    void SpoolRecords(const std::vector<QueuedRecord>& records);
    void ReleaseFence();
    void FailWaitingTickets();
    void NoteBondWireError(const QString& error);
    void Report();
    void Log(const QString& text) { report_.log << text; }

    Post post_;
    std::shared_ptr<StoreShared> shared_;
    std::shared_ptr<ChartLoadFence> fence_;
    StoreWorkerSettings settings_;
    std::unique_ptr<RecordSpool> spool_;
    std::unique_ptr<StoreLane> lane_;
    bool lane_ready_ = false;
    int64_t lane_attachment_id_ = 0;
    StoreClock::time_point quit_give_up_at_;
    bool attached_once_ = false;
    bool lost_ = false;
    bool spool_failing_ = false; // the last append to the spool failed
    bool slow_ = false;
    std::vector<int64_t> to_end_;
    std::optional<Busy> busy_;
    std::map<int32_t, WaitingHeader> headers_;
    uint64_t header_version_ = 0;
    StoreClock::time_point next_attach_ = StoreClock::now();
    StoreClock::time_point next_drain_ = StoreClock::now();
    bool stop_ = false;
    bool past_stop_ = false;
    StoreClock::time_point stop_at_;
    bool suspend_ = false;
    StoreReport report_;
    int reported_spool_ = -1;
    int reported_headers_ = -1;
    bool reported_reconnecting_ = false;
    QElapsedTimer spool_note_;
};

} // namespace prx::store
