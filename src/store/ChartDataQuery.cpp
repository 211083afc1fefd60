#include "store/ChartDataQuery.h"

#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/StorePlatform.h"

#include <QDateTime>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace prx::store {

namespace {

using model::TChartDaten;

// Columns in the order of the select.
enum ChartColumn : int {
    cZeitpunkt,
    cZyklusnr,
    cStrang,
    cBauteilnr,
    cEreignis,
    cFirstDeviceValue,
};
constexpr const char* kChartSelect =
    "SELECT ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, "
    "TEMP_MAX_A, TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, TEMP_MINKK, "
    "VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, "
    "IG, VG, RTH_A, RTH_B, DURCHFLUSS_BAUTEIL, "
    "RUECKLAUFTEMPERATUR, VORLAUFTEMPERATUR, DURCHFLUSS_STRANG, "
    "WASSERTEMPERATUR, SPANNUNG, SUMMENSTROM "
    "FROM MESSDATEN WHERE AUFTRAGKEY = ? ORDER BY ZEITPUNKT";
constexpr int kDeviceValueCount = 18;
constexpr int kFirstStringValue = cFirstDeviceValue + kDeviceValueCount;
constexpr int kFirstPlantValue = kFirstStringValue + 3;
constexpr int kChartColumnCount = kFirstPlantValue + 3;

// Seconds since the epoch of a local Firebird timestamp. The offset from UTC is looked up
// once per hour of local time, which keeps loading a million rows fast.
class LocalEpochSeconds {
public:
    double operator()(int32_t date, uint32_t time) {
        constexpr uint32_t kTicksPerHour = 36'000'000; // 1/10000 s
        const int64_t hour = static_cast<int64_t>(date) * 24 + time / kTicksPerHour;
        if (hour != cached_hour_) {
            cached_hour_ = hour;
            const QDateTime local(DateTimeOfTimestamp(date, 0).date(),
                                  QTime(static_cast<int>(time / kTicksPerHour), 0));
            offset_ = local.offsetFromUtc();
        }
        constexpr double kEpochDay = 40587; // 1.1.1970 in days since 17.11.1858
        return (date - kEpochDay) * 86400.0 + time / 10000.0 - offset_;
    }

private:
    int64_t cached_hour_ = -1;
    int offset_ = 0;
};

// One row as the lists need it, between the fetch and the layout.
struct StagedRow {
    double time;
    int32_t cycle;
    int16_t event;
    int8_t position; // index, or −1 for a position the bench does not have
    int8_t string;   // index, or −1
    std::array<double, kDeviceValueCount> device;
    std::array<double, 3> string_values; // return temperature, flow temperature, string flow
    std::array<double, 3> plant_values;  // water temperature, voltage, total current
};

// Blocks above the C library's largest dynamic mmap threshold (32 MiB) are always mapped
// on their own and handed back to the system at once when freed, so a loaded test keeps no
// spare heap behind. Small tests start with small blocks.
constexpr size_t kLargestBlockRows = (40u << 20) / sizeof(StagedRow);
constexpr size_t kFirstBlockRows = 4096;

class RowStage {
public:
    StagedRow& Next() {
        if (used_ == capacity_) {
            capacity_ =
                blocks_.empty() ? kFirstBlockRows : std::min(capacity_ * 2, kLargestBlockRows);
            blocks_.push_back({std::make_unique_for_overwrite<StagedRow[]>(capacity_), 0});
            PrepareForWriting(blocks_.back().rows.get(), capacity_ * sizeof(StagedRow));
            used_ = 0;
        }
        ++blocks_.back().count;
        return blocks_.back().rows[used_++];
    }

    // Hands every row in order to `f`, freeing each block once it is laid out.
    template <typename F>
    void Drain(F f) {
        for (Block& block : blocks_) {
            for (size_t i = 0; i < block.count; ++i)
                f(block.rows[i]);
            block.rows.reset();
        }
        blocks_.clear();
    }

private:
    struct Block {
        std::unique_ptr<StagedRow[]> rows;
        size_t count;
    };
    std::vector<Block> blocks_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

// The fetched row's fields, decoded straight from the message buffer.
class RowReader {
public:
    explicit RowReader(const FbMessage& row) : data_(row.Data()) {
        for (int c = 0; c < kChartColumnCount; ++c) {
            offset_[c] = row.Offset(c);
            null_[c] = row.NullOffset(c);
        }
    }
    bool IsNull(int c) const {
        int16_t flag;
        std::memcpy(&flag, data_ + null_[c], sizeof flag);
        return flag != 0;
    }
    double Double(int c) const {
        if (IsNull(c)) return 0.0;
        double v;
        std::memcpy(&v, data_ + offset_[c], sizeof v);
        return v;
    }
    int32_t Int32(int c) const {
        if (IsNull(c)) return 0;
        int32_t v;
        std::memcpy(&v, data_ + offset_[c], sizeof v);
        return v;
    }
    int16_t Int16(int c) const {
        if (IsNull(c)) return 0;
        int16_t v;
        std::memcpy(&v, data_ + offset_[c], sizeof v);
        return v;
    }
    void Timestamp(int c, int32_t& date, uint32_t& time) const {
        std::memcpy(&date, data_ + offset_[c], sizeof date);
        std::memcpy(&time, data_ + offset_[c] + sizeof date, sizeof time);
    }

private:
    const unsigned char* data_;
    std::array<unsigned, kChartColumnCount> offset_{};
    std::array<unsigned, kChartColumnCount> null_{};
};

// Counts of the rows each list will take.
struct ListCounts {
    model::PerPosition<size_t> positions{};
    model::PerString<size_t> strings{};
    size_t plant = 0;
};

void Reserve(model::TChartValues& list, size_t n) {
    list.reserve(n);
    PrepareForWriting(list.data(), n * sizeof(double));
}

void ReserveExactly(TChartDaten& data, const ListCounts& counts) {
    for (size_t p = 0; p < data.kanaele.size(); ++p) {
        model::TKanaldaten& e = data.kanaele[p];
        const size_t n = counts.positions[p];
        for (model::TChartValues* list :
             {&e.zeit,       &e.temp_max_a, &e.temp_max_b, &e.temp_maxkk, &e.temp_min_a,
              &e.temp_min_b, &e.temp_minkk, &e.vf_anfang,  &e.vf_ende,    &e.vm_anfang,
              &e.vm_ende,    &e.tvm_anfang, &e.tvm_ende,   &e.delta_tvm,  &e.durchfluss_bauteil,
              &e.vf_anstieg, &e.ig,         &e.vg,         &e.rth_a,      &e.rth_b,
              &e.zyklus})
            Reserve(*list, n);
    }
    for (size_t s = 0; s < data.straenge.size(); ++s) {
        model::TStrangDaten& e = data.straenge[s];
        for (model::TChartValues* list : {&e.durchfluss_strang, &e.vorlauftemperatur,
                                          &e.ruecklauftemperatur, &e.zeit, &e.zyklus})
            Reserve(*list, counts.strings[s]);
    }
    model::TAnlageDaten& a = data.anlage;
    for (model::TChartValues* list :
         {&a.summenstrom, &a.spannung, &a.wassertemperatur, &a.zeit, &a.zyklus})
        Reserve(*list, counts.plant);
}

void LayOut(TChartDaten& data, const StagedRow& row) {
    if (row.position >= 0) {
        const auto& d = row.device;
        model::TDeviceValues v;
        v.temp_max_a = d[0];
        v.temp_min_a = d[1];
        v.temp_max_b = d[2];
        v.temp_min_b = d[3];
        v.temp_maxkk = d[4];
        v.temp_minkk = d[5];
        v.vf_anfang = d[6];
        v.vf_ende = d[7];
        v.vm_anfang = d[8];
        v.vm_ende = d[9];
        v.tvm_anfang = d[10];
        v.tvm_ende = d[11];
        v.delta_tvm = d[12];
        v.ig = d[13];
        v.vg = d[14];
        v.rth_a = d[15];
        v.rth_b = d[16];
        v.durchfluss_bauteil = d[17];
        model::AppendDeviceValues(data.kanaele[static_cast<size_t>(row.position)], row.event, 0,
                                  row.cycle, row.time, v);
    }
    if (row.string >= 0)
        model::AppendStringValues(data.straenge[static_cast<size_t>(row.string)], row.cycle,
                                  row.time, row.string_values[0], row.string_values[1],
                                  row.string_values[2]);
    model::AppendPlantValues(data.anlage, row.cycle, row.time, row.plant_values[0],
                             row.plant_values[1], row.plant_values[2]);
}

} // namespace

ChartReadResult ReadChartData(FbConnection& connection, FbTransaction& transaction, int32_t key,
                              TChartDaten& data, const ChartReadProgress& progress) {
    model::ResetChartData(data);
    FbStatement statement(connection, transaction, QLatin1String(kChartSelect));
    FbMessage params(connection.Client(), {{FbType::Int32}});
    params.SetInt(0, key);
    // The columns' own types: the engine hands each value over without a conversion.
    std::vector<FbType> types(kChartColumnCount, FbType::Double);
    types[cZeitpunkt] = FbType::Timestamp;
    types[cZyklusnr] = FbType::Int32;
    for (int c : {cStrang, cBauteilnr, cEreignis})
        types[c] = FbType::Int16;
    auto cursor = statement.Open(transaction, &params, types);
    const RowReader row(cursor->Row());

    constexpr qint64 kProgressRows = 8192;
    RowStage stage;
    ListCounts counts;
    LocalEpochSeconds epoch;
    qint64 rows = 0;
    while (cursor->Next()) {
        if (++rows % kProgressRows == 0 && progress && !progress(rows)) {
            cursor->Close();
            return ChartReadResult::Stopped;
        }
        const int16_t event = row.Int16(cEreignis);
        if (!model::CarriesDeviceValues(event)) continue;
        StagedRow& s = stage.Next();
        s.event = event;
        s.time = 0;
        if (!row.IsNull(cZeitpunkt)) {
            int32_t date;
            uint32_t ticks;
            row.Timestamp(cZeitpunkt, date, ticks);
            s.time = epoch(date, ticks);
        }
        s.cycle = row.Int32(cZyklusnr);
        // A row with a position or string the bench does not have only touches the lists
        // it can belong to.
        const int16_t position = row.Int16(cBauteilnr);
        const int16_t string = row.Int16(cStrang);
        s.position = model::IsPosition(position)
                         ? static_cast<int8_t>(model::PositionIndex(position))
                         : int8_t{-1};
        s.string =
            model::IsString(string) ? static_cast<int8_t>(model::StringIndex(string)) : int8_t{-1};
        if (s.position >= 0) {
            ++counts.positions[static_cast<size_t>(s.position)];
            for (int i = 0; i < kDeviceValueCount; ++i)
                s.device[static_cast<size_t>(i)] = row.Double(cFirstDeviceValue + i);
        }
        if (s.string >= 0) {
            ++counts.strings[static_cast<size_t>(s.string)];
            for (int i = 0; i < 3; ++i)
                s.string_values[static_cast<size_t>(i)] = row.Double(kFirstStringValue + i);
        }
        ++counts.plant;
        for (int i = 0; i < 3; ++i)
            s.plant_values[static_cast<size_t>(i)] = row.Double(kFirstPlantValue + i);
    }
    cursor->Close();

    ReserveExactly(data, counts);
    stage.Drain([&data](const StagedRow& s) { LayOut(data, s); });
    return rows > 0 ? ChartReadResult::Rows : ChartReadResult::NoRows;
}

} // namespace prx::store
