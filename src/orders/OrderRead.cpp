/*
 * Loads one order by key. A parameterised SELECT of every AUFTRAEGE column fills the header
 * through ReadOrderRow, and the bond wire rows are then read inside the same read transaction.
 * That transaction is committed whether or not a row was found.
 */
#include "orders/OrderRead.h"

#include "db/FbError.h"
#include "db/FbMessage.h"
#include "db/FbStatement.h"
#include "db/FbTransaction.h"
#include "orders/BondWireRows.h"
#include "orders/OrderColumns.h"

namespace prx::store {

bool ReadOrderHeader(db::FbConnection& connection, std::optional<bool> bond_wire_table, int32_t key,
                     model::TVersuchskopfDaten& header,
                     const std::function<void(const QString& error)>& bond_wire_failed) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QStringLiteral("SELECT %1 FROM AUFTRAEGE WHERE AUFTRAGKEY = ?")
                                  .arg(ColumnList(AllOrderColumns())));
    db::FbMessage params(connection.Client(), {{db::FbType::Int32}});
    params.SetInt(0, key);
    // OrderRowTypes must list the column types in the same order as AllOrderColumns so that
    // ReadOrderRow finds each column at its enum index.
    auto cursor = statement.Open(transaction, &params, OrderRowTypes());
    const bool found = cursor->Next();
    if (found) ReadOrderRow(cursor->Row(), header);
    // The cursor is closed before the bond wire read runs on the same transaction.
    cursor->Close();
    if (found) {
        // Only an FbError is caught here. The order still counts as found, with empty bond wire
        // data, and the callback runs only when one was given.
        try {
            header.bonddraht = BondWireRows(connection, bond_wire_table).Read(transaction, key);
        } catch (const db::FbError& e) {
            header.bonddraht = {};
            if (bond_wire_failed) bond_wire_failed(e.Text());
        }
    }
    transaction.Commit();
    return found;
}

} // namespace prx::store
