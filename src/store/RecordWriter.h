#pragma once
// The statements that write cycle records and order headers, prepared once on one
// attachment and reused for every record. The data module's attachment has one, and so
// has the store worker's, which writes the bench's records beside the window.
//
// Every operation runs in the caller's transaction and throws FbError; committing is the
// caller's, so several records and the header that counts them can go in one commit.

#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "store/RecordSpool.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace prx::db {
class FbConnection;
class FbTransaction;
} // namespace prx::db

namespace prx::store {

class BondWireRows;

class RecordWriter {
public:
    explicit RecordWriter(db::FbConnection& connection);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Prepares the insert of `kind` if it is not prepared yet.
    void Prepare(db::FbTransaction& transaction, RecordKind kind);
    // Inserts through INS_MESSDATENSATZ (measurement) or INS_EREIGNIS (event).
    void Insert(db::FbTransaction& transaction, const model::TMessdatensatz& record,
                RecordKind kind);

    enum class SpooledOutcome { Stored, StoredBefore, OrderGone };
    // A record that waited in the spool. Its commit may have gone through once already
    // although the answer was lost; such a record is recognised and not stored twice. A
    // record whose order was deleted meanwhile is not stored either.
    SpooledOutcome InsertSpooled(db::FbTransaction& transaction, const SpoolEntry& entry);

    // Rewrites the order row of `header.auftragkey` with every column an update saves, and
    // its bond wire data beside it. The order row is saved with every record, its bond
    // wire data seldom change: what this attachment wrote is not written again until it
    // changes (nor is another station's edit of the same order overwritten by it). Bond
    // wire data the database refuses do not hold the row and its records up: they are
    // left out for the rest of this attachment, and TakeBondWireError() tells why once.
    void UpdateHeader(db::FbTransaction& transaction, const model::TVersuchskopfDaten& header);
    QString TakeBondWireError();
    // The transaction of the last header updates did not commit: their bond wire data are
    // written again with the next.
    void ForgetWrittenBondWires() { bond_wires_written_.clear(); }

    // The engine's number of this attachment.
    int64_t AttachmentId(db::FbTransaction& transaction);
    // Ends attachments of this program that were given up while a statement of theirs did
    // not return: whatever they still had under way is rolled back and can never commit
    // afterwards. Numbers the engine no longer knows are fine.
    void EndAttachments(db::FbTransaction& transaction, const std::vector<int64_t>& ids);

private:
    struct Statements;

    db::FbConnection& connection_;
    std::unique_ptr<Statements> statements_;
    std::unique_ptr<BondWireRows> bond_wires_;
    bool bond_wires_refused_ = false;
    std::map<int32_t, model::TBonddrahtDaten> bond_wires_written_;
    QString bond_wire_error_;
};

} // namespace prx::store
