#include "store/ChartDataQuery.h"

#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/StorePlatform.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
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

// A position's values of one row, between the fetch and the lists.
struct DeviceRow {
    double time;
    int32_t cycle;
    int16_t event;
    model::TDeviceValues values;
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
// A string's or the plant's values of one row.
struct GroupRow {
    double time;
    int32_t cycle;
    std::array<double, 3> values; // string: return, flow temperature, flow; plant: water
                                  // temperature, voltage, total current
};

// Stage blocks double from 256 rows up to 32 MiB: a short test takes little memory, a
// long one few blocks.
constexpr size_t kFirstBlockRows = 256;
constexpr size_t kLargestBlockBytes = 32u << 20;

// The rows of one list group (a position, a string or the plant) in storage order, staged
// in blocks and counted, so that its lists can be given exactly the room they need. The
// blocks come straight from the system and go back to it once laid out.
template <typename Row>
class RowStage {
    static_assert(std::is_trivially_copyable_v<Row>);

public:
    Row& Add(double time) {
        if (used_ == capacity_) {
            capacity_ = blocks_.empty() ? kFirstBlockRows
                                        : std::min(capacity_ * 2, kLargestBlockBytes / sizeof(Row));
            SystemPages pages(capacity_ * sizeof(Row));
            PrepareForWriting(pages.Data(), pages.Size());
            Row* rows = static_cast<Row*>(pages.Data());
            std::uninitialized_default_construct_n(rows, capacity_);
            blocks_.push_back({std::move(pages), rows, 0});
            used_ = 0;
        }
        in_time_order_ = in_time_order_ && time >= last_time_;
        last_time_ = time;
        ++count_;
        Block& block = blocks_.back();
        ++block.count;
        Row& row = block.rows[used_++];
        row.time = time;
        return row;
    }

    size_t Count() const { return count_; }

    // Hands every row to `f` in time order (equal times in storage order) and frees the
    // blocks.
    template <typename F>
    void Drain(F f) {
        if (in_time_order_) {
            for (Block& block : blocks_) {
                for (size_t i = 0; i < block.count; ++i)
                    f(block.rows[i]);
                block.pages = SystemPages();
            }
        } else {
            std::vector<const Row*> order;
            order.reserve(count_);
            for (const Block& block : blocks_)
                for (size_t i = 0; i < block.count; ++i)
                    order.push_back(&block.rows[i]);
            std::stable_sort(order.begin(), order.end(),
                             [](const Row* a, const Row* b) { return a->time < b->time; });
            for (const Row* row : order)
                f(*row);
        }
        blocks_.clear();
        count_ = 0;
    }

private:
    struct Block {
        SystemPages pages;
        Row* rows;
        size_t count;
    };
    std::vector<Block> blocks_;
    size_t capacity_ = 0;
    size_t used_ = 0;
    size_t count_ = 0;
    double last_time_ = -std::numeric_limits<double>::infinity();
    bool in_time_order_ = true;
};

// Where the fields of a fetched row lie; decodes them straight from the engine's buffer.
class RowLayout {
public:
    explicit RowLayout(const FbMessage& row) {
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

// Every list group's staged rows.
class Stages {
public:
    explicit Stages(const RowLayout& layout) : layout_(layout) {}

    void Stage(const unsigned char* data) {
        const auto event = layout_.Value<int16_t>(data, cEreignis);
        if (!model::CarriesDeviceValues(event)) return;
        double time = 0;
        if (!layout_.IsNull(data, cZeitpunkt)) {
            int32_t date;
            uint32_t ticks;
            layout_.Timestamp(data, cZeitpunkt, date, ticks);
            time = epoch_(date, ticks);
        }
        const auto cycle = layout_.Value<int32_t>(data, cZyklusnr);
        // A row with a position or string the bench does not have only touches the lists
        // it can belong to.
        const auto position = layout_.Value<int16_t>(data, cBauteilnr);
        if (model::IsPosition(position)) {
            DeviceRow& row = positions_[model::PositionIndex(position)].Add(time);
            row.cycle = cycle;
            row.event = event;
            for (int i = 0; i < kDeviceValueCount; ++i)
                row.values.*kDeviceColumns[static_cast<size_t>(i)] =
                    layout_.Value<double>(data, cFirstDeviceValue + i);
        }
        const auto string = layout_.Value<int16_t>(data, cStrang);
        if (model::IsString(string))
            StageGroup(strings_[model::StringIndex(string)], data, time, cycle, kFirstStringValue);
        StageGroup(plant_, data, time, cycle, kFirstPlantValue);
    }

    // List groups 0..35 are the positions, 36..38 the strings, 39 the plant.
    static constexpr int kGroupCount = model::kPositionCount + model::kStringCount + 1;

    // Gives group `g`'s lists exactly the room they need and fills them in time order.
    void LayOut(int g, TChartDaten& data) {
        if (g < model::kPositionCount) {
            RowStage<DeviceRow>& stage = positions_[static_cast<size_t>(g)];
            model::TKanaldaten& e = data.kanaele[static_cast<size_t>(g)];
            Reserve(e, stage.Count());
            stage.Drain([&e](const DeviceRow& row) {
                model::AppendDeviceValues(e, row.event, 0, row.cycle, row.time, row.values);
            });
        } else if (g < model::kPositionCount + model::kStringCount) {
            RowStage<GroupRow>& stage = strings_[static_cast<size_t>(g - model::kPositionCount)];
            model::TStrangDaten& e = data.straenge[static_cast<size_t>(g - model::kPositionCount)];
            Reserve(e, stage.Count());
            stage.Drain([&e](const GroupRow& row) {
                model::AppendStringValues(e, row.cycle, row.time, row.values[0], row.values[1],
                                          row.values[2]);
            });
        } else {
            model::TAnlageDaten& a = data.anlage;
            Reserve(a, plant_.Count());
            plant_.Drain([&a](const GroupRow& row) {
                model::AppendPlantValues(a, row.cycle, row.time, row.values[0], row.values[1],
                                         row.values[2]);
            });
        }
    }

private:
    template <typename Entry>
    static void Reserve(Entry& entry, size_t n) {
        model::ForEachList(entry, [n](model::TChartValues& list) {
            list.reserve(n);
            PrepareForWriting(list.data(), n * sizeof(double));
        });
    }
    void StageGroup(RowStage<GroupRow>& stage, const unsigned char* data, double time,
                    int32_t cycle, int first) {
        GroupRow& row = stage.Add(time);
        row.cycle = cycle;
        for (int i = 0; i < 3; ++i)
            row.values[static_cast<size_t>(i)] = layout_.Value<double>(data, first + i);
    }

    const RowLayout& layout_;
    LocalEpochSeconds epoch_;
    model::PerPosition<RowStage<DeviceRow>> positions_;
    model::PerString<RowStage<GroupRow>> strings_;
    RowStage<GroupRow> plant_;
};

// Fetched rows on their way from the thread that fetches them to the one that stages
// them: blocks of the engine's row buffers go round, so neither thread copies a row and the
// engine's fetch — most of the time of a load — never waits for the staging. The ring
// (about 10 MB) is larger than a core's own cache: the engine writes into memory the
// staging thread's cache gave up long ago instead of taking each line back from it, which
// measured ~5 % of the load with a ring of 1 MB.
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

    // The fetching side: an empty block, or null once the staging side has failed.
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

    // The staging side: the next full block in fetch order, or null at the end.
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
    bool Stopped() {
        const std::lock_guard lock(mutex_);
        return stopped_;
    }

    // The staging side has staged every row.
    void MarkStaged() {
        Change([&] { staged_ = true; });
    }
    // Waits until every row is staged; false when the staging failed instead.
    bool WaitUntilStaged() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return staged_ || failure_; });
        return !failure_;
    }

    bool Failed() {
        const std::lock_guard lock(mutex_);
        return failure_ != nullptr;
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
    bool staged_ = false;
    std::exception_ptr failure_;
};

// Runs `f` on a second thread for as long as it lives; ends and joins it on every way out
// of the read, a thrown error included.
class SecondThread {
public:
    template <typename F>
    SecondThread(RowPipe& pipe, F f) : pipe_(pipe), thread_(std::move(f)) {}
    ~SecondThread() { Join(); }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    void Join() {
        if (!thread_.joinable()) return;
        pipe_.Finish(true);
        thread_.join();
    }

private:
    RowPipe& pipe_;
    std::thread thread_;
};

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
    const RowLayout layout(cursor->Row());

    // This thread fetches; a second one stages the rows meanwhile. Once every row is in,
    // both lay the list groups out, each taking the next group not yet taken.
    auto stages = std::make_unique<Stages>(layout);
    RowPipe pipe(cursor->Row().Length());
    std::atomic<int> next_group{0};
    auto lay_out_groups = [&] {
        try {
            for (int g = next_group++; g < Stages::kGroupCount; g = next_group++)
                stages->LayOut(g, data);
        } catch (...) {
            pipe.Fail(std::current_exception());
        }
    };
    SecondThread second(pipe, [&] {
        try {
            while (RowPipe::Block* block = pipe.TakeFull()) {
                for (size_t i = 0; i < block->rows; ++i)
                    stages->Stage(pipe.Row(*block, i));
                pipe.PutEmpty(block);
            }
        } catch (...) {
            pipe.Fail(std::current_exception());
            return;
        }
        if (pipe.Stopped()) return;
        pipe.MarkStaged();
        lay_out_groups();
    });

    constexpr qint64 kProgressRows = 8192;
    qint64 rows = 0;
    bool more = true;
    while (more) {
        RowPipe::Block* block = pipe.TakeEmpty();
        if (block == nullptr) break; // the staging failed; its error is thrown below
        block->rows = 0;
        while (block->rows < RowPipe::kBlockRows) {
            if (!cursor->NextInto(pipe.Row(*block, block->rows))) {
                more = false;
                break;
            }
            ++block->rows;
            if (++rows % kProgressRows == 0 && progress && !progress(rows)) {
                cursor->Close();
                second.Join();
                return ChartReadResult::Stopped;
            }
        }
        pipe.PutFull(block);
    }
    cursor->Close();
    pipe.Finish();
    if (pipe.WaitUntilStaged()) lay_out_groups();
    second.Join();
    if (pipe.Failed()) {
        model::ResetChartData(data);
        pipe.RethrowFailure();
    }
    return rows > 0 ? ChartReadResult::Rows : ChartReadResult::NoRows;
}

} // namespace prx::store
