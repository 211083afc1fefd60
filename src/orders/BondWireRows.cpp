/*
 * Keeps an order's three optional bond wire values in their own table, keyed by the order key.
 * CreateBondWireTableIfMissing adds the table when the station opens a database that lacks it. A
 * BondWireRows object asks once whether the table exists and remembers the answer. Its statements
 * are prepared on first use and then reused in whatever transaction the caller passes. Read and
 * Write do nothing at all when the table is absent. DeleteBondWireRow runs on its own in the
 * transaction that deletes the order.
 */
#include "orders/BondWireRows.h"

#include "db/FbError.h"
#include "db/FbMessage.h"
#include "db/FbStatement.h"

#include <cmath>
#include <vector>

namespace prx::store {

namespace {

using model::TBonddrahtDaten;

constexpr const char* kCreateSql = "CREATE TABLE AUFTRAEGE_BONDDRAHT (\n"
                                   "  AUFTRAGKEY        INTEGER NOT NULL,\n"
                                   "  STROM_JE_DRAHT    DOUBLE PRECISION,\n"
                                   "  SPANNUNGSKLASSE   DOUBLE PRECISION,\n"
                                   "  DRAHTDURCHMESSER  DOUBLE PRECISION,\n"
                                   "  CONSTRAINT PK_AUFTRAEGE_BONDDRAHT PRIMARY KEY (AUFTRAGKEY)\n"
                                   ")";
// Counts the system table's entries for the table name, so the result is 0 or 1.
constexpr const char* kPresentSql =
    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AUFTRAEGE_BONDDRAHT'";
constexpr const char* kSelectSql = "SELECT STROM_JE_DRAHT, SPANNUNGSKLASSE, DRAHTDURCHMESSER "
                                   "FROM AUFTRAEGE_BONDDRAHT WHERE AUFTRAGKEY = ?";
// Only an order that exists gets a row: a save that reaches the database after the order
// was deleted must not leave an orphan behind.
constexpr const char* kMergeSql =
    "MERGE INTO AUFTRAEGE_BONDDRAHT B USING (SELECT A.AUFTRAGKEY, "
    "CAST(? AS DOUBLE PRECISION) AS S, CAST(? AS DOUBLE PRECISION) AS V, "
    "CAST(? AS DOUBLE PRECISION) AS D FROM AUFTRAEGE A WHERE A.AUFTRAGKEY = ?) N "
    "ON B.AUFTRAGKEY = N.AUFTRAGKEY "
    "WHEN MATCHED THEN UPDATE SET STROM_JE_DRAHT = N.S, SPANNUNGSKLASSE = N.V, "
    "DRAHTDURCHMESSER = N.D "
    "WHEN NOT MATCHED THEN INSERT (AUFTRAGKEY, STROM_JE_DRAHT, SPANNUNGSKLASSE, "
    "DRAHTDURCHMESSER) VALUES (N.AUFTRAGKEY, N.S, N.V, N.D)";
constexpr const char* kDeleteSql = "DELETE FROM AUFTRAEGE_BONDDRAHT WHERE AUFTRAGKEY = ?";

// Runs in the transaction the caller gives and reads the single count row as Int64; an empty
// result counts as absent.
bool AskPresent(db::FbConnection& connection, db::FbTransaction& transaction) {
    db::FbStatement statement(connection, transaction, QLatin1String(kPresentSql));
    auto cursor = statement.Open(transaction, nullptr, {db::FbType::Int64});
    const bool present = cursor->Next() && cursor->Row().Int(0) > 0;
    cursor->Close();
    return present;
}

// NaN and infinities are stored as NULL just like a missing value, so the column only ever holds
// finite numbers.
void SetOptional(db::FbMessage& params, int i, const std::optional<double>& value) {
    if (value && std::isfinite(*value))
        params.SetDouble(i, *value);
    else
        params.SetNull(i);
}

// A stored non-finite value reads back as missing, the same as NULL.
std::optional<double> OptionalOf(const db::FbMessage& row, int i) {
    if (row.IsNull(i) || !std::isfinite(row.Double(i))) return std::nullopt;
    return row.Double(i);
}

} // namespace

// The presence check runs in its own read transaction that is committed before the write
// transaction starts.
bool CreateBondWireTableIfMissing(db::FbConnection& connection) {
    {
        db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
        const bool present = AskPresent(connection, transaction);
        transaction.Commit();
        if (present) return false;
    }
    try {
        db::FbTransaction transaction(connection, db::FbTransactionKind::Write);
        transaction.ExecuteImmediate(QLatin1String(kCreateSql));
        transaction.Commit();
        return true;
    } catch (const db::FbError&) {
        // Two stations opening one server database at once: the other one was quicker.
        db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
        const bool present = AskPresent(connection, transaction);
        transaction.Commit();
        if (present) return false;
        throw;
    }
}

// These are prepared lazily and kept for the object's lifetime. The key message is shared by
// select and remove, since both take the one Int32 parameter.
struct BondWireRows::Statements {
    std::unique_ptr<db::FbStatement> select;
    std::unique_ptr<db::FbStatement> merge;
    std::unique_ptr<db::FbStatement> remove;
    std::unique_ptr<db::FbMessage> key;
    std::unique_ptr<db::FbMessage> values;
};

BondWireRows::BondWireRows(db::FbConnection& connection, std::optional<bool> table_present)
    : connection_(connection), present_(table_present),
      statements_(std::make_unique<Statements>()) {}

BondWireRows::~BondWireRows() = default;

// A single Int32 field for AUFTRAGKEY, built on first use; each caller sets field 0 before
// executing.
db::FbMessage& BondWireRows::KeyParams(Statements& s) {
    if (!s.key)
        s.key = std::make_unique<db::FbMessage>(connection_.Client(),
                                                std::vector<db::FbField>{{db::FbType::Int32}});
    return *s.key;
}

// The first answer is cached. A table created after that is not seen by this object unless it was
// constructed with table_present set.
bool BondWireRows::TablePresent(db::FbTransaction& transaction) {
    if (!present_) present_ = AskPresent(connection_, transaction);
    return *present_;
}

TBonddrahtDaten BondWireRows::Read(db::FbTransaction& transaction, int32_t key) {
    if (!TablePresent(transaction)) return {};
    Statements& s = *statements_;
    if (!s.select)
        s.select =
            std::make_unique<db::FbStatement>(connection_, transaction, QLatin1String(kSelectSql));
    db::FbMessage& params = KeyParams(s);
    params.SetInt(0, key);
    // The three Double outputs follow the SELECT order: current per wire, voltage class, diameter.
    auto cursor = s.select->Open(transaction, &params,
                                 {db::FbType::Double, db::FbType::Double, db::FbType::Double});
    TBonddrahtDaten data;
    if (cursor->Next()) {
        const db::FbMessage& row = cursor->Row();
        data.strom_je_draht = OptionalOf(row, 0);
        data.spannungsklasse = OptionalOf(row, 1);
        data.drahtdurchmesser = OptionalOf(row, 2);
    }
    cursor->Close();
    return data;
}

void BondWireRows::Write(db::FbTransaction& transaction, int32_t key, const TBonddrahtDaten& data) {
    if (!TablePresent(transaction)) return;
    Statements& s = *statements_;
    // Data with nothing set deletes the row instead of storing three NULLs, so a row exists only
    // when at least one value is given.
    if (data.Empty()) {
        if (!s.remove)
            s.remove = std::make_unique<db::FbStatement>(connection_, transaction,
                                                         QLatin1String(kDeleteSql));
        db::FbMessage& params = KeyParams(s);
        params.SetInt(0, key);
        s.remove->Execute(transaction, &params);
        return;
    }
    if (!s.merge)
        s.merge =
            std::make_unique<db::FbStatement>(connection_, transaction, QLatin1String(kMergeSql));
    // The field order matches the MERGE placeholders: the three CAST values first, then the
    // AUFTRAEGE key last.
    if (!s.values)
        s.values = std::make_unique<db::FbMessage>(connection_.Client(),
                                                   std::vector<db::FbField>{{db::FbType::Double},
                                                                            {db::FbType::Double},
                                                                            {db::FbType::Double},
                                                                            {db::FbType::Int32}});
    SetOptional(*s.values, 0, data.strom_je_draht);
    SetOptional(*s.values, 1, data.spannungsklasse);
    SetOptional(*s.values, 2, data.drahtdurchmesser);
    s.values->SetInt(3, key);
    // If AUFTRAEGE has no order with this key, the MERGE source is empty and neither update nor
    // insert happens.
    s.merge->Execute(transaction, s.values.get());
}

void DeleteBondWireRow(db::FbTransaction& transaction, int32_t key) {
    // The integer key is put into the SQL text directly. There is no presence check, so a missing
    // table makes the statement fail.
    transaction.ExecuteImmediate(
        QStringLiteral("DELETE FROM AUFTRAEGE_BONDDRAHT WHERE AUFTRAGKEY = %1").arg(key));
}

} // namespace prx::store
