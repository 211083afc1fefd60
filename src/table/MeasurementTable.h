#pragma once
// The records of one order as the table page and the export hold them: one typed array per
// column of MESSDATEN (doubles as doubles, small integers as 16 bits, the time as the
// database's own date and tick counts, event texts as their Windows-1252 bytes in a shared
// pool) and one null mask per row. An order of a million records costs about the bytes of
// its columns, not a million rows of variants or strings.
//
// The arrays grow in fixed-size blocks, so loading never copies what it has already read
// and never holds twice the memory while growing. A loaded table is not changed any more;
// the table page and the export share it between threads as a const object.

#include <QDateTime>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace prx::table {

// The columns of MESSDATEN in table order.
enum class MeasurementField : int {
    Auftragkey,
    Zeitpunkt,
    Zyklusnr,
    Strang,
    Bauteilnr,
    Ereignis,
    Ereignistext,
    Summenstrom,
    Spannung,
    Vorlauftemperatur,
    Ruecklauftemperatur,
    Wassertemperatur,
    TempMaxA,
    TempMinA,
    TempMaxB,
    TempMinB,
    TempMaxkk,
    TempMinkk,
    VfAnfang,
    VfEnde,
    VmAnfang,
    VmEnde,
    TvmAnfang,
    TvmEnde,
    DeltaTvm,
    Ig,
    Vg,
    Funktion,
    RthA,
    RthB,
    DurchflussBauteil,
    DurchflussStrang,
};
inline constexpr int kMeasurementFieldCount = 32;

enum class FieldKind : uint8_t { Time, Int16, Int32, Double, Text };

struct FieldInfo {
    const char* name; // column name in the database
    FieldKind kind;
};

const std::array<FieldInfo, kMeasurementFieldCount>& MeasurementFields();
inline const FieldInfo& InfoOf(MeasurementField f) {
    return MeasurementFields()[static_cast<size_t>(f)];
}
// The field of a database column name (any letter case); -1 when the table has none.
int FieldIndexOf(const QString& column_name);

// A database timestamp: days since 17.11.1858 and 1/10000 s since midnight, local time.
struct RawTime {
    int32_t date = 0;
    uint32_t ticks = 0;
    uint64_t Key() const { // orders like the time itself
        return (static_cast<uint64_t>(static_cast<uint32_t>(date) ^ 0x80000000u) << 32) | ticks;
    }
};
RawTime RawTimeOf(const QDateTime& t);
QDateTime DateTimeOf(RawTime t);

// A growing array in blocks of 4096 elements: no reallocation, at most one block of slack.
template <typename T>
class BlockArray {
public:
    static constexpr size_t kShift = 12;
    static constexpr size_t kBlock = size_t{1} << kShift;

    void PushBack(T value) {
        if ((size_ & (kBlock - 1)) == 0) blocks_.push_back(std::make_unique<T[]>(kBlock));
        blocks_.back()[size_ & (kBlock - 1)] = value;
        ++size_;
    }
    T& operator[](size_t i) { return blocks_[i >> kShift][i & (kBlock - 1)]; }
    const T& operator[](size_t i) const { return blocks_[i >> kShift][i & (kBlock - 1)]; }
    size_t Size() const { return size_; }
    size_t MemoryBytes() const {
        return blocks_.size() * kBlock * sizeof(T) + blocks_.capacity() * sizeof(void*);
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

class MeasurementTable {
public:
    MeasurementTable();
    MeasurementTable(const MeasurementTable&) = delete;
    MeasurementTable& operator=(const MeasurementTable&) = delete;

    size_t RowCount() const { return nulls_.Size(); }

    // Adds a row with every field NULL; the setters then fill the last row. The text of a
    // row is set at most once.
    void AddRow();
    void SetTime(MeasurementField f, RawTime t);
    void SetInt(MeasurementField f, int64_t v);
    void SetDouble(MeasurementField f, double v);
    void SetText(MeasurementField f, std::string_view win1252);

    bool IsNull(size_t row, MeasurementField f) const {
        return (nulls_[row] >> static_cast<int>(f)) & 1u;
    }
    RawTime Time(size_t row) const { return {time_date_[row], time_ticks_[row]}; }
    int64_t Int(size_t row, MeasurementField f) const;
    double Double(size_t row, MeasurementField f) const {
        return doubles_[static_cast<size_t>(slot_[static_cast<size_t>(f)])][row];
    }
    std::string_view Text(size_t row) const;
    QString TextString(size_t row) const; // the text as QString (NULL: empty)

    // Bytes the table holds, and the bytes its values take in their column types (texts
    // at their length): the measure of what "no overhead per cell" means.
    size_t MemoryBytes() const;
    size_t RawColumnBytes() const;

private:
    static constexpr size_t kPoolBlock = size_t{1} << 20;

    std::array<int8_t, kMeasurementFieldCount> slot_{};
    BlockArray<uint32_t> nulls_; // bit i: field i is NULL
    BlockArray<int32_t> time_date_;
    BlockArray<uint32_t> time_ticks_;
    std::vector<BlockArray<int16_t>> int16s_;
    std::vector<BlockArray<int32_t>> int32s_;
    std::vector<BlockArray<double>> doubles_;
    // Event texts: where each row's bytes start in the pool, and how many. Rows repeating
    // the text of the row before share its bytes.
    BlockArray<uint32_t> text_start_;
    BlockArray<uint16_t> text_length_;
    std::vector<std::unique_ptr<char[]>> pool_;
    size_t pool_used_ = kPoolBlock; // in the last pool block
    size_t text_bytes_ = 0;         // sum of the texts' lengths
};

} // namespace prx::table
