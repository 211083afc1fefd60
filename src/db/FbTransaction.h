#pragma once
// One transaction. The station's transactions are short: each operation starts one,
// commits it at its end, and a transaction left open by an error is rolled back when the
// object goes.

#include "db/FbClient.h"

namespace prx::db {

// The station's first three kinds are nowait + rec_version + read_committed: a lock
// conflict fails at once instead of stalling the poll loop, and readers see what was
// committed.
enum class FbTransactionKind {
    Read,      // reads (orders, measurement rows)
    Write,     // order header saves, deletes
    Procedure, // record inserts, update scripts
    // A read of one fixed state (read-only snapshot): it sees exactly what was committed
    // when it started, however long it reads, so a reader that knows that moment knows
    // which records it will meet.
    Snapshot,
};

class FbConnection;

class FbTransaction {
public:
    FbTransaction(FbConnection& connection, FbTransactionKind kind);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    // Runs one statement without result rows (DDL, simple DML).
    void ExecuteImmediate(const QString& sql);
    void Commit();
    void Rollback(); // never throws
    bool IsActive() const { return transaction_ != nullptr; }
    Firebird::ITransaction* Handle() const { return transaction_; }
    const FbClient& Client() const { return client_; }

private:
    const FbClient& client_;
    Firebird::IAttachment* attachment_;
    FbStatus status_;
    Firebird::ITransaction* transaction_ = nullptr;
};

} // namespace prx::db
