#pragma once
// The bond wire data of an order (current per wire, voltage class, wire diameter) in the
// table AUFTRAEGE_BONDDRAHT beside AUFTRAEGE, one row per order that has any of them.
// They are kept apart so the order row stays exactly as the bench's other programs read
// and write it; a database from before the table gets it when the station opens it.
//
// Every operation runs in the caller's transaction and throws FbError.

#include "db/FbConnection.h"
#include "model/TVersuchskopfDaten.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace prx::db {
class FbMessage;
class FbStatement;
class FbTransaction;
} // namespace prx::db

namespace prx::store {

inline constexpr const char* kBondWireTable = "AUFTRAEGE_BONDDRAHT";

// Creates the table when the database has none; true when it was created here. A table
// another station created meanwhile counts as there. Commits on its own transaction.
bool CreateBondWireTableIfMissing(db::FbConnection& connection);

class BondWireRows {
public:
    // `table_present` when the caller knows it; otherwise the database is asked once.
    explicit BondWireRows(db::FbConnection& connection, std::optional<bool> table_present = {});
    ~BondWireRows();
    BondWireRows(const BondWireRows&) = delete;
    BondWireRows& operator=(const BondWireRows&) = delete;

    bool TablePresent(db::FbTransaction& transaction);
    // The order's data; all empty without a row (or without the table).
    model::TBonddrahtDaten Read(db::FbTransaction& transaction, int32_t key);
    // Makes the order's row hold `data`: no row when nothing is given, and none for an
    // order that is not (or no longer) in AUFTRAEGE. Nothing without the table.
    void Write(db::FbTransaction& transaction, int32_t key, const model::TBonddrahtDaten& data);

private:
    struct Statements;
    db::FbMessage& KeyParams(Statements& s);

    db::FbConnection& connection_;
    std::optional<bool> present_;
    std::unique_ptr<Statements> statements_;
};

// Removes the order's row, in the transaction that deletes the order.
void DeleteBondWireRow(db::FbTransaction& transaction, int32_t key);

} // namespace prx::store
