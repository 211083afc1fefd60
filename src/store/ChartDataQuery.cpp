#include "store/ChartDataQuery.h"

#include "db/FbConnection.h"
#include "db/FbStatement.h"
#include "store/StorePlatform.h"

#include <QDateTime>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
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
// No ORDER BY: the engine then reads the order's rows through a bitmap of its index, in
// storage order, about 8 % faster than walking the index in time order. Each list is
// put in time order here; rows with equal times keep their storage order, which is the
// order the index walk gives them too.
constexpr const char* kChartSelect =
    "SELECT ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, "
    "TEMP_MAX_A, TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, TEMP_MINKK, "
    "VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, "
    "IG, VG, RTH_A, RTH_B, DURCHFLUSS_BAUTEIL, "
    "RUECKLAUFTEMPERATUR, VORLAUFTEMPERATUR, DURCHFLUSS_STRANG, "
    "WASSERTEMPERATUR, SPANNUNG, SUMMENSTROM "
    "FROM MESSDATEN WHERE AUFTRAGKEY = ?";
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
            const QDateTime local(db::DateTimeOfTimestamp(date, 0).date(),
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

// The device values in the order of the select.
constexpr std::array<double model::TDeviceValues::*, kDeviceValueCount> kDeviceColumns = {
    &model::TDeviceValues::temp_max_a, &model::TDeviceValues::temp_min_a,
    &model::TDeviceValues::temp_max_b, &model::TDeviceValues::temp_min_b,
    &model::TDeviceValues::temp_maxkk, &model::TDeviceValues::temp_minkk,
    &model::TDeviceValues::vf_anfang,  &model::TDeviceValues::vf_ende,
    &model::TDeviceValues::vm_anfang,  &model::TDeviceValues::vm_ende,
    &model::TDeviceValues::tvm_anfang, &model::TDeviceValues::tvm_ende,
    &model::TDeviceValues::delta_tvm,  &model::TDeviceValues::ig,
    &model::TDeviceValues::vg,         &model::TDeviceValues::rth_a,
    &model::TDeviceValues::rth_b,      &model::TDeviceValues::durchfluss_bauteil,
};

// Where the fields of a fetched row lie; decodes them straight from the engine's buffer.
class RowLayout {
public:
    explicit RowLayout(const db::FbMessage& row) {
        for (int c = 0; c < kChartColumnCount; ++c) {
            offset_[c] = row.Offset(c);
            null_[c] = row.NullOffset(c);
        }
    }
    bool IsNull(const unsigned char* data, int c) const {
        int16_t flag;
        std::memcpy(&flag, data + null_[c], sizeof flag);
        return flag != 0;
    }
    template <typename T>
    T Value(const unsigned char* data, int c) const {
        if (IsNull(data, c)) return T{};
        T v;
        std::memcpy(&v, data + offset_[c], sizeof v);
        return v;
    }
    void Timestamp(const unsigned char* data, int c, int32_t& date, uint32_t& time) const {
        std::memcpy(&date, data + offset_[c], sizeof date);
        std::memcpy(&time, data + offset_[c] + sizeof date, sizeof time);
    }

private:
    std::array<unsigned, kChartColumnCount> offset_{};
    std::array<unsigned, kChartColumnCount> null_{};
};

// Appends every fetched row to the lists it belongs to, as the rows come in storage
// order, and notes which list groups (a position, a string, the plant) got rows out of
// time order, to be sorted at the end.
class RowAppender {
public:
    RowAppender(const RowLayout& layout, TChartDaten& data) : layout_(layout), data_(data) {
        last_time_.fill(-std::numeric_limits<double>::infinity());
        in_time_order_.fill(true);
    }

    void Append(const unsigned char* row) {
        const auto event = layout_.Value<int16_t>(row, cEreignis);
        if (!model::CarriesDeviceValues(event)) return;
        double time = 0;
        if (!layout_.IsNull(row, cZeitpunkt)) {
            int32_t date;
            uint32_t ticks;
            layout_.Timestamp(row, cZeitpunkt, date, ticks);
            time = epoch_(date, ticks);
        }
        const auto cycle = layout_.Value<int32_t>(row, cZyklusnr);
        // A row with a position or string the bench does not have only touches the lists
        // it can belong to.
        const auto position = layout_.Value<int16_t>(row, cBauteilnr);
        if (model::IsPosition(position)) {
            const size_t p = model::PositionIndex(position);
            NoteTime(p, time);
            model::TDeviceValues values;
            for (size_t i = 0; i < kDeviceColumns.size(); ++i)
                values.*kDeviceColumns[i] =
                    layout_.Value<double>(row, cFirstDeviceValue + static_cast<int>(i));
            model::AppendDeviceValues(data_.kanaele[p], event, 0, cycle, time, values);
        }
        const auto string = layout_.Value<int16_t>(row, cStrang);
        if (model::IsString(string)) {
            const size_t s = model::StringIndex(string);
            NoteTime(model::kPositionCount + s, time);
            model::AppendStringValues(data_.straenge[s], cycle, time,
                                      layout_.Value<double>(row, kFirstStringValue),
                                      layout_.Value<double>(row, kFirstStringValue + 1),
                                      layout_.Value<double>(row, kFirstStringValue + 2));
        }
        NoteTime(kPlant, time);
        model::AppendPlantValues(data_.anlage, cycle, time,
                                 layout_.Value<double>(row, kFirstPlantValue),
                                 layout_.Value<double>(row, kFirstPlantValue + 1),
                                 layout_.Value<double>(row, kFirstPlantValue + 2));
    }

    // Every row is in: the groups that got rows out of time order are put in order, and
    // every list gives back its spare room.
    void Finish() {
        for (size_t p = 0; p < size_t(model::kPositionCount); ++p)
            if (!in_time_order_[p]) model::SortByTime(data_.kanaele[p]);
        for (size_t s = 0; s < size_t(model::kStringCount); ++s)
            if (!in_time_order_[model::kPositionCount + s]) model::SortByTime(data_.straenge[s]);
        if (!in_time_order_[kPlant]) model::SortByTime(data_.anlage);
        model::TrimChartData(data_);
    }

private:
    // List groups 0..35 are the positions, 36..38 the strings, 39 the plant.
    static constexpr size_t kPlant = size_t(model::kPositionCount + model::kStringCount);

    void NoteTime(size_t group, double time) {
        in_time_order_[group] = in_time_order_[group] && time >= last_time_[group];
        last_time_[group] = time;
    }

    const RowLayout& layout_;
    TChartDaten& data_;
    LocalEpochSeconds epoch_;
    std::array<double, kPlant + 1> last_time_;
    std::array<bool, kPlant + 1> in_time_order_;
};

// Fetched rows on their way from the thread that fetches them to the one that appends
// them to the lists: blocks of the engine's row buffers go round, so neither thread copies a
// row and the engine's fetch — most of the time of a load — never waits for the appending.
// The ring (about 10 MB) is larger than a core's own cache: the engine writes into memory
// the appending thread's cache gave up long ago instead of taking each line back from it,
// which measured ~5 % of the load with a ring of 1 MB.
class RowPipe {
public:
    static constexpr size_t kBlockRows = 512;
    static constexpr size_t kBlockCount = 64;

    struct Block {
        unsigned char* first = nullptr; // 8-byte aligned, as the engine's buffer is
        size_t rows = 0;
    };

    explicit RowPipe(unsigned row_bytes)
        : stride_((row_bytes + 7) / 8 * 8), ring_(kBlockCount * kBlockRows * stride_) {
        for (size_t b = 0; b < kBlockCount; ++b) {
            blocks_[b].first = static_cast<unsigned char*>(ring_.Data()) + b * kBlockRows * stride_;
            empty_.push_back(&blocks_[b]);
        }
    }

    unsigned char* Row(Block& block, size_t i) const { return block.first + i * stride_; }

    // The fetching side: an empty block, or null once the appending side has failed.
    Block* TakeEmpty() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !empty_.empty() || failure_; });
        if (failure_) return nullptr;
        Block* block = empty_.back();
        empty_.pop_back();
        return block;
    }
    void PutFull(Block* block) {
        Change([&] { full_.push_back(block); });
    }
    // No more rows follow (`stop`: the ones sent are not wanted either).
    void Finish(bool stop = false) {
        Change([&] {
            finished_ = true;
            stopped_ = stopped_ || stop;
        });
    }

    // The appending side: the next full block in fetch order, or null at the end.
    Block* TakeFull() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !full_.empty() || finished_; });
        if (stopped_ || full_.empty()) return nullptr;
        Block* block = full_.front();
        full_.pop_front();
        return block;
    }
    void PutEmpty(Block* block) {
        Change([&] { empty_.push_back(block); });
    }
    void Fail(std::exception_ptr failure) {
        Change([&] {
            if (!failure_) failure_ = std::move(failure);
        });
    }
    // After both sides are done: the first failure of either, if any, thrown here.
    void RethrowFailure() {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    // Changes the shared state under the lock and wakes whoever waits for it.
    template <typename F>
    void Change(F f) {
        {
            const std::lock_guard lock(mutex_);
            f();
        }
        changed_.notify_all();
    }

    size_t stride_;
    SystemPages ring_;
    std::array<Block, kBlockCount> blocks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Block*> empty_;
    std::deque<Block*> full_; // in fetch order
    bool finished_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
};

// Runs `f` on a second thread for as long as it lives; stops, ends and joins it on every
// way out of the read, a thrown error included.
class SecondThread {
public:
    template <typename F>
    SecondThread(RowPipe& pipe, F f) : pipe_(pipe), thread_(std::move(f)) {}
    ~SecondThread() { Join(true); }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    // `stop`: the rows not yet taken are not wanted; otherwise it ends once it has taken
    // every row.
    void Join(bool stop) {
        if (!thread_.joinable()) return;
        pipe_.Finish(stop);
        thread_.join();
    }

private:
    RowPipe& pipe_;
    std::thread thread_;
};

} // namespace

ChartReadResult ReadChartData(db::FbConnection& connection, db::FbTransaction& transaction,
                              int32_t key, TChartDaten& data, const ChartReadProgress& progress) {
    model::ResetChartData(data);
    db::FbStatement statement(connection, transaction, QLatin1String(kChartSelect));
    db::FbMessage params(connection.Client(), {{db::FbType::Int32}});
    params.SetInt(0, key);
    // The columns' own types: the engine hands each value over without a conversion.
    std::vector<db::FbType> types(kChartColumnCount, db::FbType::Double);
    types[cZeitpunkt] = db::FbType::Timestamp;
    types[cZyklusnr] = db::FbType::Int32;
    for (int c : {cStrang, cBauteilnr, cEreignis})
        types[c] = db::FbType::Int16;
    auto cursor = statement.Open(transaction, &params, types);
    const RowLayout layout(cursor->Row());

    // This thread fetches; a second one appends the rows to the lists meanwhile.
    RowAppender appender(layout, data);
    RowPipe pipe(cursor->Row().Length());
    SecondThread second(pipe, [&] {
        try {
            while (RowPipe::Block* block = pipe.TakeFull()) {
                for (size_t i = 0; i < block->rows; ++i)
                    appender.Append(pipe.Row(*block, i));
                pipe.PutEmpty(block);
            }
        } catch (...) {
            pipe.Fail(std::current_exception());
        }
    });

    constexpr qint64 kProgressRows = 8192;
    qint64 rows = 0;
    bool more = true;
    while (more) {
        RowPipe::Block* block = pipe.TakeEmpty();
        if (block == nullptr) break; // the appending failed; its error is thrown below
        block->rows = 0;
        while (block->rows < RowPipe::kBlockRows) {
            if (!cursor->NextInto(pipe.Row(*block, block->rows))) {
                more = false;
                break;
            }
            ++block->rows;
            if (++rows % kProgressRows == 0 && progress && !progress(rows)) {
                cursor->Close();
                second.Join(true);
                model::ResetChartData(data);
                return ChartReadResult::Stopped;
            }
        }
        pipe.PutFull(block);
    }
    cursor->Close();
    second.Join(false);
    try {
        pipe.RethrowFailure();
        appender.Finish();
    } catch (...) {
        model::ResetChartData(data);
        throw;
    }
    return rows > 0 ? ChartReadResult::Rows : ChartReadResult::NoRows;
}

} // namespace prx::store
