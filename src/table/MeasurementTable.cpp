/*
 * Keeps the records of one order column by column. MeasurementFields gives each MeasurementField
 * value its name and kind, and the constructor maps each numeric field to a slot in the column
 * vector of its kind. The time is kept in two columns, and texts sit in pooled blocks addressed by
 * a packed 32-bit start. Rows are appended with AddRow and then filled only in the last row
 * through the setters, each of which clears the field's bit in that row's null mask. Readers
 * accept any row.
 */
#include "table/MeasurementTable.h"

#include "veklib/Codepage.h"

#include <QByteArray>
#include <cstring>
#include <stdexcept>

namespace prx::table {

namespace {

// RawTimeOf and DateTimeOf add or subtract this base to turn Julian days into database days.
constexpr int64_t kJulianDayOfBase = 2400001; // 17.11.1858, day 0 of a database date

} // namespace

// The position in this array is the MeasurementField value. Each of the 32 entries owns one bit of
// a row's 32-bit null mask.
const std::array<FieldInfo, kMeasurementFieldCount>& MeasurementFields() {
    static const std::array<FieldInfo, kMeasurementFieldCount> fields = {{
        {"AUFTRAGKEY", FieldKind::Int32},
        {"ZEITPUNKT", FieldKind::Time},
        {"ZYKLUSNR", FieldKind::Int32},
        {"STRANG", FieldKind::Int16},
        {"BAUTEILNR", FieldKind::Int16},
        {"EREIGNIS", FieldKind::Int16},
        {"EREIGNISTEXT", FieldKind::Text},
        {"SUMMENSTROM", FieldKind::Double},
        {"SPANNUNG", FieldKind::Double},
        {"VORLAUFTEMPERATUR", FieldKind::Double},
        {"RUECKLAUFTEMPERATUR", FieldKind::Double},
        {"WASSERTEMPERATUR", FieldKind::Double},
        {"TEMP_MAX_A", FieldKind::Double},
        {"TEMP_MIN_A", FieldKind::Double},
        {"TEMP_MAX_B", FieldKind::Double},
        {"TEMP_MIN_B", FieldKind::Double},
        {"TEMP_MAXKK", FieldKind::Double},
        {"TEMP_MINKK", FieldKind::Double},
        {"VF_ANFANG", FieldKind::Double},
        {"VF_ENDE", FieldKind::Double},
        {"VM_ANFANG", FieldKind::Double},
        {"VM_ENDE", FieldKind::Double},
        {"TVM_ANFANG", FieldKind::Double},
        {"TVM_ENDE", FieldKind::Double},
        {"DELTA_TVM", FieldKind::Double},
        {"IG", FieldKind::Double},
        {"VG", FieldKind::Double},
        {"FUNKTION", FieldKind::Int16},
        {"RTH_A", FieldKind::Double},
        {"RTH_B", FieldKind::Double},
        {"DURCHFLUSS_BAUTEIL", FieldKind::Double},
        {"DURCHFLUSS_STRANG", FieldKind::Double},
    }};
    return fields;
}

// The name is trimmed and upper-cased before a linear search, so " zyklusnr" gives 2. An unknown
// name gives -1.
int FieldIndexOf(const QString& column_name) {
    const QString upper = column_name.trimmed().toUpper();
    const auto& fields = MeasurementFields();
    for (int i = 0; i < kMeasurementFieldCount; ++i)
        if (upper == QLatin1String(fields[static_cast<size_t>(i)].name)) return i;
    return -1;
}

// Ticks are tenths of milliseconds: 12:30:00 is 45,000,000 ms, which is 450,000,000 ticks.
RawTime RawTimeOf(const QDateTime& t) {
    return {static_cast<int32_t>(t.date().toJulianDay() - kJulianDayOfBase),
            static_cast<uint32_t>(t.time().msecsSinceStartOfDay()) * 10u};
}

// Dividing the ticks by 10 drops any tenth of a millisecond.
QDateTime DateTimeOf(RawTime t) {
    return QDateTime(QDate::fromJulianDay(t.date + kJulianDayOfBase),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(t.ticks / 10)));
}

// Slots are counted per kind in field order, so STRANG, the first Int16 field, gets slot 0 of
// int16s_. Time and text get -1, since they have their own columns.
MeasurementTable::MeasurementTable() {
    int16_t n16 = 0, n32 = 0, nd = 0;
    const auto& fields = MeasurementFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        switch (fields[i].kind) {
        case FieldKind::Int16:
            slot_[i] = static_cast<int8_t>(n16++);
            break;
        case FieldKind::Int32:
            slot_[i] = static_cast<int8_t>(n32++);
            break;
        case FieldKind::Double:
            slot_[i] = static_cast<int8_t>(nd++);
            break;
        default:
            slot_[i] = -1;
        }
    }
    int16s_.resize(static_cast<size_t>(n16));
    int32s_.resize(static_cast<size_t>(n32));
    doubles_.resize(static_cast<size_t>(nd));
}

// Every column grows by one entry, so all columns keep the same row index. The all-ones mask marks
// every field NULL until it is set.
void MeasurementTable::AddRow() {
    nulls_.PushBack(0xFFFFFFFFu);
    time_date_.PushBack(0);
    time_ticks_.PushBack(0);
    for (auto& column : int16s_)
        column.PushBack(0);
    for (auto& column : int32s_)
        column.PushBack(0);
    for (auto& column : doubles_)
        column.PushBack(0.0);
    text_start_.PushBack(0);
    text_length_.PushBack(0);
}

// There is one time column, so `f` only chooses the null bit to clear.
void MeasurementTable::SetTime(MeasurementField f, RawTime t) {
    const size_t row = RowCount() - 1;
    time_date_[row] = t.date;
    time_ticks_[row] = t.ticks;
    nulls_[row] &= ~(1u << static_cast<int>(f));
}

// The value is narrowed to the width of the field's column. For a time or text field nothing is
// stored and the field stays NULL.
void MeasurementTable::SetInt(MeasurementField f, int64_t v) {
    const size_t row = RowCount() - 1;
    const auto i = static_cast<size_t>(f);
    const auto s = static_cast<size_t>(slot_[i]);
    switch (MeasurementFields()[i].kind) {
    case FieldKind::Int16:
        int16s_[s][row] = static_cast<int16_t>(v);
        break;
    case FieldKind::Int32:
        int32s_[s][row] = static_cast<int32_t>(v);
        break;
    case FieldKind::Double:
        doubles_[s][row] = static_cast<double>(v);
        break;
    default:
        return;
    }
    nulls_[row] &= ~(1u << static_cast<int>(f));
}

// A real given for an integer field is truncated toward zero: 2.9 becomes 2.
void MeasurementTable::SetDouble(MeasurementField f, double v) {
    const size_t row = RowCount() - 1;
    const auto i = static_cast<size_t>(f);
    if (MeasurementFields()[i].kind != FieldKind::Double) {
        SetInt(f, static_cast<int64_t>(v));
        return;
    }
    doubles_[static_cast<size_t>(slot_[i])][row] = v;
    nulls_[row] &= ~(1u << static_cast<int>(f));
}

// The length is capped at 65535 to fit text_length_. The null bit is cleared even for an empty
// text, so an empty text stays apart from NULL. text_bytes_ counts every row's length, shared
// copies included.
void MeasurementTable::SetText(MeasurementField f, std::string_view bytes) {
    const size_t row = RowCount() - 1;
    const size_t length = std::min<size_t>(bytes.size(), 0xFFFF);
    nulls_[row] &= ~(1u << static_cast<int>(f));
    text_bytes_ += length;
    text_length_[row] = static_cast<uint16_t>(length);
    if (length == 0) return;
    // Cycle records come in long runs with the same text: they share one copy.
    if (row > 0 && text_length_[row - 1] == length && !IsNull(row - 1, f) &&
        std::memcmp(Text(row - 1).data(), bytes.data(), length) == 0) {
        text_start_[row] = text_start_[row - 1];
        return;
    }
    // A text never spans two blocks: when it does not fit, a fresh block is started and the rest
    // of the old one stays unused.
    if (pool_used_ + length > kPoolBlock) {
        pool_.push_back(std::make_unique<char[]>(kPoolBlock));
        pool_used_ = 0;
    }
    if (pool_.size() > 4096) throw std::length_error("event texts exceed 4 GB");
    std::memcpy(pool_.back().get() + pool_used_, bytes.data(), length);
    // The block index goes above bit 20 and the offset into the low bits, as Text decodes them;
    // block 2 at offset 100 gives 2097252. With at most 4096 blocks the index needs 12 bits, so
    // the start fits in 32 bits.
    text_start_[row] = static_cast<uint32_t>(((pool_.size() - 1) << 20) | pool_used_);
    pool_used_ += length;
}

// Time and text fields read as 0, and reals are truncated toward zero.
int64_t MeasurementTable::Int(size_t row, MeasurementField f) const {
    const auto i = static_cast<size_t>(f);
    const auto s = static_cast<size_t>(slot_[i]);
    switch (MeasurementFields()[i].kind) {
    case FieldKind::Int16:
        return int16s_[s][row];
    case FieldKind::Int32:
        return int32s_[s][row];
    case FieldKind::Double:
        return static_cast<int64_t>(doubles_[s][row]);
    default:
        return 0;
    }
}

std::string_view MeasurementTable::Text(size_t row) const {
    const size_t length = text_length_[row];
    // An empty text has no start in the pool, so it is returned without touching a block.
    if (length == 0) return {};
    const uint32_t start = text_start_[row];
    return {pool_[start >> 20].get() + (start & (kPoolBlock - 1)), length};
}

QString MeasurementTable::TextString(size_t row) const {
    const std::string_view bytes = Text(row);
    // The bytes are stored as they came from the database and decoded from Windows-1252 only here.
    return veklib::FromWin1252(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Pool blocks are counted in full, including the unused tail of each.
size_t MeasurementTable::MemoryBytes() const {
    size_t bytes = sizeof(*this) + nulls_.MemoryBytes() + time_date_.MemoryBytes() +
                   time_ticks_.MemoryBytes() + text_start_.MemoryBytes() +
                   text_length_.MemoryBytes() + pool_.capacity() * sizeof(void*) +
                   pool_.size() * kPoolBlock;
    for (const auto& c : int16s_)
        bytes += c.MemoryBytes();
    for (const auto& c : int32s_)
        bytes += c.MemoryBytes();
    for (const auto& c : doubles_)
        bytes += c.MemoryBytes();
    return bytes;
}

// Gives the size the values would take without pooling: 8 bytes for the time plus the fixed size
// of each numeric field on every row, and every text counted on every row, even where rows share
// one copy.
size_t MeasurementTable::RawColumnBytes() const {
    size_t per_row = 0;
    for (const FieldInfo& f : MeasurementFields()) {
        switch (f.kind) {
        case FieldKind::Time:
            per_row += 8;
            break;
        case FieldKind::Int16:
            per_row += 2;
            break;
        case FieldKind::Int32:
            per_row += 4;
            break;
        case FieldKind::Double:
            per_row += 8;
            break;
        case FieldKind::Text:
            break;
        }
    }
    return per_row * RowCount() + text_bytes_;
}

} // namespace prx::table
