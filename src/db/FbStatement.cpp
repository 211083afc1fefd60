/*
 * Wraps a prepared statement and the cursor over its rows, running each engine call through
 * client_.Call with the object's own FbStatus. FbStatement prepares the text once. It can then
 * execute it, open and drop a cursor, list its columns, or open an FbCursor whose row FbMessage
 * carries the caller's types. The cursor fetches into that message, or into a caller buffer of the
 * same layout. Metadata from getOutputMetadata is released on each path, and both objects hand
 * back their engine interfaces when destroyed.
 */
#include "db/FbStatement.h"

#include "veklib/Codepage.h"

#include <ibase.h>

namespace prx::db {

FbStatement::FbStatement(FbConnection& connection, FbTransaction& transaction, const QString& sql)
    : client_(connection.Client()), status_(connection.Client()) {
    if (connection.Handle() == nullptr)
        throw FbError(QStringLiteral("Keine Verbindung zur Datenbank"), 0);
    const QByteArray text = veklib::ToWin1252(sql);
    client_.Call([&] {
        statement_ = connection.Handle()->prepare(&status_, transaction.Handle(), 0,
                                                  text.constData(), SQL_DIALECT_V6,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    });
}

FbStatement::~FbStatement() {
    if (statement_ == nullptr) return;
    // free() releases the interface when it succeeds. It is called directly rather than through
    // client_.Call, and only Firebird::FbException is caught; release() then drops the interface
    // without another engine call.
    try {
        statement_->free(&status_);
    } catch (const Firebird::FbException&) {
        statement_->release();
    }
}

unsigned FbStatement::Type() {
    return client_.Call([&] { return statement_->getType(&status_); });
}

void FbStatement::Execute(FbTransaction& transaction, FbMessage* in, FbMessage* out) {
    client_.Call([&] {
        // A null message passes null metadata and a null buffer, for statements without parameters
        // or outputs.
        statement_->execute(&status_, transaction.Handle(), in ? in->Metadata() : nullptr,
                            in ? in->Buffer() : nullptr, out ? out->Metadata() : nullptr,
                            out ? out->Buffer() : nullptr);
    });
}

void FbStatement::OpenAndDiscard(FbTransaction& transaction) {
    client_.Call([&] {
        Firebird::IMessageMetadata* columns = statement_->getOutputMetadata(&status_);
        Firebird::IResultSet* rows = nullptr;
        try {
            // The cursor uses the statement's own output metadata and is closed without a fetch,
            // so no row is read; close() releases the result set when it succeeds.
            rows = statement_->openCursor(&status_, transaction.Handle(), nullptr, nullptr, columns,
                                          0);
            rows->close(&status_);
        } catch (...) {
            if (rows != nullptr) rows->release();
            columns->release();
            throw;
        }
        columns->release();
    });
}

std::vector<FbColumn> FbStatement::Columns() {
    return client_.Call([&] {
        std::vector<FbColumn> result;
        Firebird::IMessageMetadata* columns = statement_->getOutputMetadata(&status_);
        try {
            const unsigned count = columns->getCount(&status_);
            result.reserve(count);
            for (unsigned i = 0; i < count; ++i) {
                const char* alias = columns->getAlias(&status_, i);
                const char* field = columns->getField(&status_, i);
                // An empty or null alias falls back to the field name; the lowest bit of the type
                // code is cleared, so 497 becomes 496.
                result.push_back(
                    {QString::fromLatin1(alias != nullptr && *alias != 0 ? alias : field),
                     columns->getType(&status_, i) & ~1u, columns->getLength(&status_, i)});
            }
        } catch (...) {
            columns->release();
            throw;
        }
        columns->release();
        return result;
    });
}

std::unique_ptr<FbCursor> FbStatement::Open(FbTransaction& transaction, FbMessage* in,
                                            const std::vector<FbType>& row_types) {
    return client_.Call([&] {
        Firebird::IMessageMetadata* columns = statement_->getOutputMetadata(&status_);
        std::unique_ptr<FbMessage> row;
        try {
            // The row message is built from the engine's column description and the requested
            // row_types. The cursor is then opened with the row's own metadata, so each fetch
            // delivers rows in that layout.
            row = std::make_unique<FbMessage>(client_, columns, row_types);
        } catch (...) {
            columns->release();
            throw;
        }
        columns->release();
        // If openCursor throws, the new cursor dies with result_set_ still null, so its destructor
        // does nothing.
        std::unique_ptr<FbCursor> cursor(new FbCursor(client_, std::move(row)));
        cursor->result_set_ =
            statement_->openCursor(&status_, transaction.Handle(), in ? in->Metadata() : nullptr,
                                   in ? in->Buffer() : nullptr, cursor->row_->Metadata(), 0);
        return cursor;
    });
}

FbCursor::FbCursor(const FbClient& client, std::unique_ptr<FbMessage> row)
    : client_(client), status_(client), row_(std::move(row)) {}

FbCursor::~FbCursor() {
    if (result_set_ == nullptr) return;
    try {
        result_set_->close(&status_);
    } catch (const Firebird::FbException&) {
        result_set_->release();
    }
    result_set_ = nullptr;
}

bool FbCursor::Next() {
    return NextInto(row_->Buffer());
}

bool FbCursor::NextInto(unsigned char* buffer) {
    return client_.Call(
        [&] { return result_set_->fetchNext(&status_, buffer) == Firebird::IStatus::RESULT_OK; });
}

void FbCursor::Close() {
    if (result_set_ == nullptr) return;
    client_.Call([&] { result_set_->close(&status_); });
    // Cleared only after a successful close; if close throws, the pointer stays and the destructor
    // tries again.
    result_set_ = nullptr;
}

} // namespace prx::db
