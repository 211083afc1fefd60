/*
 * Turns cycle records, spooled records and order headers into procedure calls and statements on
 * one attachment. Each statement is prepared on first use through Prepared::Get and kept in
 * Statements for the writer's lifetime, so later calls only bind parameters and execute in
 * whatever transaction the caller passes. InsertSpooled runs two COUNT queries before its insert,
 * and UpdateHeader follows the order update with bond wire rows, skipped when unchanged or once
 * refused. Errors come out as FbError, and the caller owns the commit.
 */
#include "store/RecordWriter.h"

#include "db/FbConnection.h"
#include "db/FbError.h"
#include "db/FbStatement.h"
#include "orders/BondWireRows.h"
#include "orders/OrderColumns.h"

#include <QStringList>
#include <utility>

namespace prx::store {

namespace {

using model::TMessdatensatz;

// 32 placeholders, one per field that RecordParamFields(kMeasurementParams) builds and BindRecord
// fills, in the same order.
constexpr const char* kInsertMeasurementSql =
    "EXECUTE PROCEDURE INS_MESSDATENSATZ (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The seven leading parameters of the measurement procedure; BindRecord stops after them for this
// statement.
constexpr const char* kInsertEventSql = "EXECUTE PROCEDURE INS_EREIGNIS (?, ?, ?, ?, ?, ?, ?)";
// A spooled record whose commit may have gone through although its answer was lost is
// recognised by these columns, so a retry never stores it twice.
constexpr const char* kRecordExistsSql =
    "SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ? AND ZEITPUNKT IS NOT DISTINCT FROM ? "
    "AND ZYKLUSNR = ? AND BAUTEILNR = ? AND EREIGNIS = ?";
// A spooled record whose order was deleted meanwhile must not come back as an orphan.
constexpr const char* kOrderExistsSql = "SELECT COUNT(*) FROM AUFTRAEGE WHERE AUFTRAGKEY = ?";
// Gives the engine's number of the attachment that runs the query.
constexpr const char* kAttachmentIdSql = "SELECT CURRENT_CONNECTION FROM RDB$DATABASE";
// An id with no matching row deletes nothing, so ids the engine no longer knows pass without
// error.
constexpr const char* kEndAttachmentSql = "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?";

// 7 leading fields, 15 doubles, the function code, then 9 more doubles: 7 + 15 + 1 + 9 = 32.
constexpr int kMeasurementParams = 32;
// Key, cycle, time, event number, event text, string, position — the leading parameters of
// both procedures.
constexpr int kEventParams = 7;

// Builds the layout of the first `count` parameters: the seven typed leading fields, then doubles.
// For count 7 the loop adds nothing, and the list fits the event procedure.
std::vector<db::FbField> RecordParamFields(int count) {
    std::vector<db::FbField> fields = {
        {db::FbType::Int32},
        {db::FbType::Int32},
        {db::FbType::Timestamp},
        {db::FbType::Int32},
        {db::FbType::Text, model::kMaxEventTextLength},
        {db::FbType::Int32},
        {db::FbType::Int32},
    };
    for (int i = kEventParams; i < count; ++i)
        fields.push_back({db::FbType::Double});
    // Index 22 is where BindRecord writes funktion, after the fifteen doubles at 7..21, so it must
    // be an integer field, not a double.
    if (count > 22) fields[22] = {db::FbType::Int32}; // PFUNKTION
    return fields;
}

// Parameters in the order of INS_MESSDATENSATZ (the first seven are those of INS_EREIGNIS).
void BindRecord(const TMessdatensatz& r, db::FbMessage& p) {
    p.SetInt(0, r.auftragkey);
    p.SetInt(1, r.zyklusnr);
    p.SetTimestamp(2, r.zeitpunkt);
    p.SetInt(3, r.ereignisnr);
    p.SetTextKeepEmpty(4, r.ereignistext.left(model::kMaxEventTextLength));
    p.SetInt(5, r.strang);
    p.SetInt(6, r.bauteilnr);
    // An event message was built with seven fields, so the measurement values are not bound.
    if (p.Count() == kEventParams) return;
    const double values[] = {
        r.temp_max_a, r.temp_min_a, r.temp_max_b, r.temp_min_b, r.temp_maxkk,
        r.temp_minkk, r.vf_anfang,  r.vf_ende,    r.vm_anfang,  r.vm_ende,
        r.tvm_anfang, r.tvm_ende,   r.delta_tvm,  r.ig,         r.vg,
    };
    int i = kEventParams;
    for (double v : values)
        p.SetDouble(i++, v);
    // i is 22 here, the integer slot set up in RecordParamFields.
    p.SetInt(i++, r.funktion);
    const double rest[] = {
        r.summenstrom, r.vorlauftemperatur,  r.ruecklauftemperatur, r.wassertemperatur, r.rth_a,
        r.rth_b,       r.durchfluss_bauteil, r.durchfluss_strang,   r.spannung,
    };
    for (double v : rest)
        p.SetDouble(i++, v);
}

// One prepared statement with its parameter message.
struct Prepared {
    // Null until the first Get; AttachmentId tests it to see whether preparing has happened.
    std::unique_ptr<db::FbStatement> statement;
    std::unique_ptr<db::FbMessage> params;

    // Prepares on the first call only; later calls ignore sql, fields and transaction and return
    // the same message. The statement is stored only after the message exists, so a throw leaves
    // it unprepared and the next call tries again.
    db::FbMessage& Get(db::FbConnection& connection, db::FbTransaction& transaction,
                       const QString& sql, const std::vector<db::FbField>& fields) {
        if (!statement) {
            auto prepared = std::make_unique<db::FbStatement>(connection, transaction, sql);
            if (!fields.empty())
                params = std::make_unique<db::FbMessage>(connection.Client(), fields);
            statement = std::move(prepared);
        }
        return *params;
    }
    // Runs the prepared query with the bound parameters and reads its one Int64 column. Returns
    // true when the first row's count is above zero, and false when no row comes back.
    bool Count(db::FbTransaction& transaction) {
        auto cursor = statement->Open(transaction, params.get(), {db::FbType::Int64});
        const bool any = cursor->Next() && cursor->Row().Int(0) > 0;
        cursor->Close();
        return any;
    }
};

// The saved columns followed by the key. This is the order UpdateSql's placeholders need: the SET
// assignments first, the WHERE key last.
std::vector<int> UpdateColumns() {
    std::vector<int> columns = SavedOrderColumns(false);
    columns.push_back(kAuftragkey);
    return columns;
}

// Columns A and B would give "UPDATE AUFTRAEGE SET A = ?, B = ? WHERE AUFTRAGKEY = ?".
QString UpdateSql() {
    QStringList assignments;
    for (int c : SavedOrderColumns(false))
        assignments << QLatin1String(OrderColumns()[c].name) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE AUFTRAEGE SET %1 WHERE AUFTRAGKEY = ?")
        .arg(assignments.join(QStringLiteral(", ")));
}

} // namespace

// One lazily prepared statement per kind of call.
struct RecordWriter::Statements {
    Prepared measurement;
    Prepared event;
    Prepared exists;
    Prepared order_exists;
    Prepared header;
    Prepared attachment_id;
    Prepared end_attachment;
};

RecordWriter::RecordWriter(db::FbConnection& connection)
    : connection_(connection), statements_(std::make_unique<Statements>()),
      bond_wires_(std::make_unique<BondWireRows>(connection)) {}

RecordWriter::~RecordWriter() = default;

// The field list is rebuilt on every call but used only when the statement is first prepared.
void RecordWriter::Prepare(db::FbTransaction& transaction, RecordKind kind) {
    const bool measurement = kind == RecordKind::Measurement;
    (measurement ? statements_->measurement : statements_->event)
        .Get(connection_, transaction,
             QLatin1String(measurement ? kInsertMeasurementSql : kInsertEventSql),
             RecordParamFields(measurement ? kMeasurementParams : kEventParams));
}

void RecordWriter::Insert(db::FbTransaction& transaction, const TMessdatensatz& record,
                          RecordKind kind) {
    Prepare(transaction, kind);
    Prepared& insert =
        kind == RecordKind::Measurement ? statements_->measurement : statements_->event;
    // Prepare has just made params, since both procedures have a nonempty field list.
    BindRecord(record, *insert.params);
    insert.statement->Execute(transaction, insert.params.get());
}

RecordWriter::SpooledOutcome RecordWriter::InsertSpooled(db::FbTransaction& transaction,
                                                         const SpoolEntry& entry) {
    const TMessdatensatz& r = entry.record;
    db::FbMessage& order = statements_->order_exists.Get(
        connection_, transaction, QLatin1String(kOrderExistsSql), {{db::FbType::Int32}});
    order.SetInt(0, r.auftragkey);
    // This is checked before the duplicate query, so a record of a deleted order reports OrderGone
    // even if a copy of it was stored earlier.
    if (!statements_->order_exists.Count(transaction)) return SpooledOutcome::OrderGone;

    db::FbMessage& check =
        statements_->exists.Get(connection_, transaction, QLatin1String(kRecordExistsSql),
                                {{db::FbType::Int32},
                                 {db::FbType::Timestamp},
                                 {db::FbType::Int32},
                                 {db::FbType::Int32},
                                 {db::FbType::Int32}});
    check.SetInt(0, r.auftragkey);
    check.SetTimestamp(1, r.zeitpunkt);
    check.SetInt(2, r.zyklusnr);
    check.SetInt(3, r.bauteilnr);
    check.SetInt(4, r.ereignisnr);
    // IS NOT DISTINCT FROM lets a null timestamp match a stored null, which plain equality would
    // not.
    if (statements_->exists.Count(transaction)) return SpooledOutcome::StoredBefore;
    Insert(transaction, r, entry.kind);
    return SpooledOutcome::Stored;
}

void RecordWriter::UpdateHeader(db::FbTransaction& transaction,
                                const model::TVersuchskopfDaten& header) {
    // Static, so computed once per process and shared by every writer.
    static const std::vector<int> columns = UpdateColumns();
    static const QString sql = UpdateSql();
    static const std::vector<db::FbField> fields = OrderParamFields(columns);
    db::FbMessage& params = statements_->header.Get(connection_, transaction, sql, fields);
    BindOrderColumns(header, columns, params);
    statements_->header.statement->Execute(transaction, &params);
    // Once refused, bond wire data are skipped for the rest of this writer's life.
    if (bond_wires_refused_) return;
    const auto written = bond_wires_written_.find(header.auftragkey);
    // Compared per order key with what this writer last wrote. ForgetWrittenBondWires empties the
    // map, so a rolled back write is repeated.
    if (written != bond_wires_written_.end() && written->second == header.bonddraht) return;
    try {
        bond_wires_->Write(transaction, header.auftragkey, header.bonddraht);
        // Recorded only after Write returned, so a throw leaves the key unrecorded.
        bond_wires_written_[header.auftragkey] = header.bonddraht;
    } catch (const db::FbError& e) {
        // The failed statement alone is undone; the order row and the records stay in the
        // transaction.
        bond_wires_refused_ = true;
        // Kept until TakeBondWireError returns it and leaves an empty string, so each refusal is
        // told once.
        bond_wire_error_ = e.Text();
    }
}

QString RecordWriter::TakeBondWireError() {
    return std::exchange(bond_wire_error_, QString());
}

// Prepared without Get because the query takes no parameters.
int64_t RecordWriter::AttachmentId(db::FbTransaction& transaction) {
    Prepared& query = statements_->attachment_id;
    if (!query.statement)
        query.statement = std::make_unique<db::FbStatement>(connection_, transaction,
                                                            QLatin1String(kAttachmentIdSql));
    auto cursor = query.statement->Open(transaction, nullptr, {db::FbType::Int64});
    // 0 when the query yields no row.
    const int64_t id = cursor->Next() ? cursor->Row().Int(0) : 0;
    cursor->Close();
    return id;
}

// With no ids nothing is prepared or run. Each id reuses the one prepared delete with a newly
// bound value.
void RecordWriter::EndAttachments(db::FbTransaction& transaction, const std::vector<int64_t>& ids) {
    for (int64_t id : ids) {
        db::FbMessage& params = statements_->end_attachment.Get(
            connection_, transaction, QLatin1String(kEndAttachmentSql), {{db::FbType::Int64}});
        params.SetInt(0, id);
        statements_->end_attachment.statement->Execute(transaction, &params);
    }
}

} // namespace prx::store
