/*
 * Starts one engine transaction per object from a parameter block chosen by FbTransactionKind,
 * runs immediate statements in it, and ends it by commit or rollback. After either, transaction_
 * is null, so a later Rollback, including the destructor's, does nothing.
 */
#include "db/FbTransaction.h"

#include "db/FbConnection.h"
#include "veklib/Codepage.h"

#include <ibase.h>

namespace prx::db {

FbTransaction::FbTransaction(FbConnection& connection, FbTransactionKind kind)
    : client_(connection.Client()), attachment_(connection.Handle()), status_(connection.Client()) {
    client_.Call([&] {
        Firebird::IXpbBuilder* tpb =
            client_.Util()->getXpbBuilder(&status_, Firebird::IXpbBuilder::TPB, nullptr, 0);
        try {
            // Read and Snapshot start read-only transactions, while Write and Procedure write.
            // Snapshot takes concurrency isolation; the other kinds take read committed with
            // record versions.
            const bool reads =
                kind == FbTransactionKind::Read || kind == FbTransactionKind::Snapshot;
            tpb->insertTag(&status_, reads ? isc_tpb_read : isc_tpb_write);
            tpb->insertTag(&status_, isc_tpb_nowait);
            if (kind == FbTransactionKind::Snapshot) {
                tpb->insertTag(&status_, isc_tpb_concurrency);
            } else {
                tpb->insertTag(&status_, isc_tpb_rec_version);
                tpb->insertTag(&status_, isc_tpb_read_committed);
            }
            transaction_ = connection.Handle()->startTransaction(
                &status_, tpb->getBufferLength(&status_), tpb->getBuffer(&status_));
        } catch (...) {
            // The builder is disposed on both paths, once startTransaction has read its buffer or
            // failed.
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    });
}

FbTransaction::~FbTransaction() {
    Rollback();
}

void FbTransaction::ExecuteImmediate(const QString& sql) {
    // The attachment is the one captured at construction, so a connection that had no handle then
    // is refused here.
    if (attachment_ == nullptr || transaction_ == nullptr)
        throw FbError(QStringLiteral("Keine Verbindung zur Datenbank"), 0);
    // The engine reads statement text in the connection character set.
    const QByteArray text = veklib::ToWin1252(sql);
    client_.Call([&] {
        attachment_->execute(&status_, transaction_, 0, text.constData(), kSqlDialect, nullptr,
                             nullptr, nullptr, nullptr);
    });
}

void FbTransaction::Commit() {
    if (transaction_ == nullptr) throw FbError(QStringLiteral("Keine offene Transaktion"), 0);
    // If commit throws, transaction_ stays set, so the destructor still rolls it back.
    client_.Call([&] { transaction_->commit(&status_); });
    transaction_ = nullptr; // a successful commit releases the interface
}

void FbTransaction::Rollback() {
    if (transaction_ == nullptr) return;
    try {
        transaction_->rollback(&status_);
    } catch (const Firebird::FbException&) {
        // The connection is gone; the engine drops the transaction with it.
        transaction_->release();
    }
    transaction_ = nullptr;
}

} // namespace prx::db
