#pragma once
// The bond wire data of an order (current per wire, voltage class, wire diameter) in the
// table AUFTRAEGE_BONDDRAHT beside AUFTRAEGE, one row per order that has any of them.
// They are kept apart so the order row stays exactly as the bench's other programs read
// and write it; a database from before the table gets it when the station opens it.
//
// Every operation runs in the caller's transaction and throws FbError.

#include "model/TVersuchskopfDaten.h"
#include "store/FbConnection.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace prx::store {

class FbMessage;
class FbStatement;

inline constexpr const char* kBondWireTable = "AUFTRAEGE_BONDDRAHT";

// Creates the table when the database has none; true when it was created here. A table
// another station created meanwhile counts as there. Commits on its own transaction.
bool CreateBondWireTableIfMissing(FbConnection& connection);

class BondWireRows {
public:
    // `table_present` when the caller knows it; otherwise the database is asked once.
    explicit BondWireRows(FbConnection& connection, std::optional<bool> table_present = {});
    ~BondWireRows();
    BondWireRows(const BondWireRows&) = delete;
    BondWireRows& operator=(const BondWireRows&) = delete;

    bool TablePresent(FbTransaction& transaction);
    // The order's data; all empty without a row (or without the table).
    model::TBonddrahtDaten Read(FbTransaction& transaction, int32_t key);
    // Makes the order's row hold `data`: no row when nothing is given, and none for an
    // order that is not (or no longer) in AUFTRAEGE. Nothing without the table.
    void Write(FbTransaction& transaction, int32_t key, const model::TBonddrahtDaten& data);

private:
    struct Statements;
    FbMessage& KeyParams(Statements& s);

    FbConnection& connection_;
    std::optional<bool> present_;
    std::unique_ptr<Statements> statements_;
};

// Removes the order's row, in the transaction that deletes the order.
void DeleteBondWireRow(FbConnection& connection, FbTransaction& transaction, int32_t key);

} // namespace prx::store
