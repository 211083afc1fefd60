#pragma once
// What passes between the window's thread and the store worker's thread: the items handed
// over, in order, the commands, and the reports that come back. Internal to the store
// worker.

#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "store/RecordSpool.h"
#include "store/StoreOutcome.h"

#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>
#include <vector>

namespace prx::store {

using StoreClock = std::chrono::steady_clock;

// How the log names a record.
inline QString RecordName(const model::TMessdatensatz& r) {
    return QStringLiteral("Datensatz von Auftrag %1 Zyklus %2").arg(r.auftragkey).arg(r.zyklusnr);
}

struct QueuedRecord {
    uint64_t ticket = 0;
    SpoolEntry entry;
};
struct QueuedHeader {
    uint64_t ticket = 0;
    model::TVersuchskopfDaten header;
};
struct QueuedReply {
    QByteArray text;
};
using QueuedItem = std::variant<QueuedRecord, QueuedHeader, QueuedReply>;

// Guarded by `mutex`; the window's thread hands over, the worker's thread takes.
struct StoreShared {
    std::mutex mutex;
    std::condition_variable wake;      // the control thread: items, commands, lane events
    std::condition_variable suspended; // the window's thread: the attachment has ended
    std::deque<QueuedItem> queue;
    bool stop = false;
    StoreClock::time_point stop_at;
    bool suspend = false;
    bool is_suspended = false;
    int retry_ms = 0;
    int per_turn = 1;

    void Wake() {
        { const std::lock_guard lock(mutex); }
        wake.notify_all();
    }
};

struct StoreReport {
    std::vector<StoreOutcome> records;
    struct Header {
        uint64_t ticket;
        int32_t key;
        bool saved;
    };
    std::vector<Header> headers;
    int other_items = 0; // settled items that report nothing else
    QStringList log;
    int spool_count = 0;
    int waiting_headers = 0;
    bool reconnecting = false;
    bool lost = false; // the database stopped answering on the worker's attachment
    bool back = false; // ... and answers again
};

} // namespace prx::store
