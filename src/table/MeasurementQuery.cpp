/*
 * Reads every record of one order through the store's measurement query into a new
 * MeasurementTable. It first chooses a read type for each result column: known fields are read in
 * the type of their kind, unknown ones in a type the engine can convert them to, and only known
 * fields get a Source entry. It then opens a cursor with the order key as the single Int32
 * parameter and adds one table row per record, copying its non-NULL kept values. An abort flag is
 * checked every 1024 records and makes the result null.
 */
#include "table/MeasurementQuery.h"

#include "db/FbConnection.h"
#include "db/FbStatement.h"
#include "store/TDM412.h"

#include <ibase.h>
#include <vector>

namespace prx::table {

namespace {

using db::FbType;

// How a column the station does not know is read: as something the engine can convert
// it to without a length of our own.
db::FbType TypeOfUnknown(unsigned sql_type) {
    // Integers of any width widen to Int64, the three time types to Timestamp, and the two
    // character types to Text. Any other SQL type is read as Double.
    switch (sql_type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return db::FbType::Int64;
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        return db::FbType::Timestamp;
    case SQL_TEXT:
    case SQL_VARYING:
        return db::FbType::Text;
    default:
        return db::FbType::Double;
    }
}

// The final return is reached only for a value outside FieldKind.
db::FbType TypeOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::Time:
        return db::FbType::Timestamp;
    case FieldKind::Int16:
        return db::FbType::Int16;
    case FieldKind::Int32:
        return db::FbType::Int32;
    case FieldKind::Double:
        return db::FbType::Double;
    case FieldKind::Text:
        return db::FbType::Text;
    }
    return db::FbType::Double;
}

} // namespace

std::shared_ptr<const MeasurementTable> LoadMeasurements(db::FbConnection& connection, int32_t key,
                                                         const std::atomic<bool>* abort) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QString::fromLatin1(store::kMeasurementQuery));
    const std::vector<db::FbColumn> columns = statement.Columns();

    // For each result column: the field it fills (-1: not kept) and the type it is read in.
    struct Source {
        int message_index;
        MeasurementField field;
        FieldKind kind;
    };
    std::vector<Source> sources;
    std::vector<db::FbType> types;
    types.reserve(columns.size());
    // `types` gets one entry per result column in column order, as the cursor needs. `sources`
    // keeps only the known ones and remembers each one's position through message_index.
    for (size_t i = 0; i < columns.size(); ++i) {
        const int f = FieldIndexOf(columns[i].name);
        if (f < 0) {
            types.push_back(TypeOfUnknown(columns[i].sql_type));
            continue;
        }
        const auto field = static_cast<MeasurementField>(f);
        const FieldKind kind = InfoOf(field).kind;
        types.push_back(TypeOf(kind));
        sources.push_back({static_cast<int>(i), field, kind});
    }

    // The query takes exactly one parameter, the order key.
    db::FbMessage params(connection.Client(), {{db::FbType::Int32}});
    params.SetInt(0, key);
    auto cursor = statement.Open(transaction, &params, types);
    const db::FbMessage& row = cursor->Row();
    auto table = std::make_shared<MeasurementTable>();
    size_t count = 0;
    while (cursor->Next()) {
        // (++count & 0x3FF) == 0 is true on every 1024th record, which keeps the atomic load out
        // of most iterations. A relaxed load is enough for a flag that is only polled.
        if (abort != nullptr && (++count & 0x3FF) == 0 && abort->load(std::memory_order_relaxed))
            return nullptr;
        // The setters write to the last row, so the row is added first, and fields not set here
        // stay NULL.
        table->AddRow();
        for (const Source& s : sources) {
            if (row.IsNull(s.message_index)) continue;
            switch (s.kind) {
            case FieldKind::Time: {
                RawTime t;
                row.RawTimestamp(s.message_index, t.date, t.ticks);
                table->SetTime(s.field, t);
                break;
            }
            case FieldKind::Int16:
            case FieldKind::Int32:
                table->SetInt(s.field, row.Int(s.message_index));
                break;
            case FieldKind::Double:
                table->SetDouble(s.field, row.Double(s.message_index));
                break;
            case FieldKind::Text:
                table->SetText(s.field, row.TextBytes(s.message_index));
                break;
            }
        }
    }
    // The cursor is closed before the read transaction is committed.
    cursor->Close();
    transaction.Commit();
    return table;
}

} // namespace prx::table
