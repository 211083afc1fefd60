#pragma once
// What the store worker is set up with and what it reports of each record: shared by the
// worker, its control thread and the queue between them.

#include "db/FbConnection.h"

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace prx::store {

// Result of an insert. The numbers are those existing tools expect.
enum class InsertResult {
    NotAttempted = 0, // order key 0, or the statement could not be prepared
    Stored = 2,       // executed and committed
    Failed = 3,       // binding, executing or committing failed
};

// What became of one record handed over.
struct StoreOutcome {
    uint64_t ticket = 0;
    InsertResult result = InsertResult::NotAttempted;
    bool spooled = false; // the record waits in the spool
    int spool_count = 0;  // records waiting after it was settled
    // Chart load snapshots counted before and after the commit of a stored record (see
    // ChartLoadFence).
    uint64_t snapshots_before = 0;
    uint64_t snapshots_after = 0;
};

struct StoreWorkerSettings {
    db::AttachmentFactory attach;
    QString database; // for the log lines
    int connect_timeout_s = 10;
    int statement_timeout_ms = 30000;
    int spool_after_ms = 1000;
    int reconnect_interval_ms = 5000;
    int spool_retry_interval_ms = 30000;
    int spool_records_per_turn = 10;
};

} // namespace prx::store

Q_DECLARE_METATYPE(prx::store::StoreOutcome)
