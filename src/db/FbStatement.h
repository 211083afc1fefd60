#pragma once
// A prepared statement and the cursor over its rows. Parameters come in an FbMessage of
// the caller's own metadata; rows are fetched into one reused FbMessage, so a fetch loop
// allocates nothing per row.

#include "db/FbConnection.h"
#include "db/FbMessage.h"
#include "db/FbTransaction.h"

#include <QString>
#include <memory>
#include <vector>

namespace prx::db {

class FbCursor;

// One result column as the engine describes it.
struct FbColumn {
    QString name;      // field name (the alias when the statement gives one)
    unsigned sql_type; // SQL_* without the nullable bit
    unsigned length;   // bytes in the engine's own type
};

class FbStatement {
public:
    // Prepares `sql` (dialect 3). Throws FbError.
    FbStatement(FbConnection& connection, FbTransaction& transaction, const QString& sql);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    // isc_info_sql_stmt_* of the statement (select, ddl, exec procedure ...).
    unsigned Type();
    // Executes a statement without a cursor; `out` receives the outputs of an
    // EXECUTE PROCEDURE or a singleton select, if given.
    void Execute(FbTransaction& transaction, FbMessage* in = nullptr, FbMessage* out = nullptr);
    // Runs a statement that returns rows and throws them away (a select in a script).
    void OpenAndDiscard(FbTransaction& transaction);
    // The result columns in statement order (empty for a statement without rows).
    std::vector<FbColumn> Columns();
    // Opens a cursor over the rows, read in `row_types`.
    std::unique_ptr<FbCursor> Open(FbTransaction& transaction, FbMessage* in,
                                   const std::vector<FbType>& row_types);

    const FbClient& Client() const { return client_; }
    Firebird::IStatement* Handle() const { return statement_; }

private:
    const FbClient& client_;
    FbStatus status_;
    Firebird::IStatement* statement_ = nullptr;
};

class FbCursor {
public:
    ~FbCursor();
    FbCursor(const FbCursor&) = delete;
    FbCursor& operator=(const FbCursor&) = delete;

    // Fetches the next row into Row(); false at the end. Throws FbError.
    bool Next();
    // Fetches the next row into `buffer`, laid out as Row() and at least Row().Length()
    // bytes, 8-byte aligned; false at the end. Throws FbError. For readers that hand
    // fetched rows to another thread without copying them.
    bool NextInto(unsigned char* buffer);
    const FbMessage& Row() const { return *row_; }
    void Close();

private:
    friend class FbStatement;
    FbCursor(const FbClient& client, std::unique_ptr<FbMessage> row);

    const FbClient& client_;
    FbStatus status_;
    std::unique_ptr<FbMessage> row_;
    Firebird::IResultSet* result_set_ = nullptr;
};

} // namespace prx::db
