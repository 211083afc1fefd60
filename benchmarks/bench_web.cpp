// The lab view's trend of a month-long test: 1,000,000 cycle records of 36 positions, the
// trend of one quantity decimated to at most 2,000 points per position (target: < 300 ms),
// for one position, twelve and all 36, on the reader's own attachment:
//  - Exact: the engine decimates every time (one pass over the order's rows);
//  - Cold: a reader that has no summary yet builds it (one pass) and answers from it;
//  - Warm: the reader's summary is there; it answers from memory, extended by the newest
//    records, with the range's edges read exactly;
// and the whole answer as the browser gets it (JSON) for all 36, warm.
//
// The million-row database is the one the measurement table's benchmark reads.

#include "MillionRecords.h"
#include "store/TDM412.h"
#include "web/DataReader.h"
#include "web/LabJson.h"
#include "web/TrendQuery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <numeric>

namespace {

using namespace prx;

constexpr int kOrderKey = 1;

// The data module of the database with 1,000,000 cycle records of one order, open for the
// whole run (it hands out the readers' attachments).
store::TDM412* Module() {
    static std::unique_ptr<store::TDM412> dm = [] {
        std::unique_ptr<store::TDM412> m;
        if (!benchmarks::MakeMillionRecordsDatabase()) return m;
        m = std::make_unique<store::TDM412>(benchmarks::MillionRecordsConfig());
        if (!m->Open()) m.reset();
        return m;
    }();
    return dm.get();
}

std::unique_ptr<db::FbConnection> Attach() {
    store::TDM412* dm = Module();
    return dm ? dm->MakeAttachmentFactory()() : nullptr;
}

web::TrendRequest Request(int positions) {
    web::TrendRequest r;
    r.order_key = kOrderKey;
    r.quantity = "vf_ende";
    r.positions.resize(static_cast<size_t>(positions));
    std::iota(r.positions.begin(), r.positions.end(), 1);
    r.max_points = 2000;
    return r;
}

void BM_TrendExact_MillionRecords(benchmark::State& state) {
    auto connection = Attach();
    if (!connection) return state.SkipWithError("cannot open the database");
    const web::TrendRequest request = Request(static_cast<int>(state.range(0)));
    size_t most = 0;
    for (auto _ : state) {
        const web::TrendResult trend = web::ReadTrend(*connection, request);
        for (const auto& s : trend.series)
            most = std::max(most, s.cycles.size());
        benchmark::DoNotOptimize(trend);
    }
    state.counters["points_per_series_max"] = static_cast<double>(most);
    connection->Detach();
}
BENCHMARK(BM_TrendExact_MillionRecords)->Arg(1)->Arg(12)->Arg(36)->Unit(benchmark::kMillisecond);

size_t MostPoints(const web::TrendResult& trend) {
    size_t most = 0;
    for (const auto& s : trend.series)
        most = std::max(most, s.cycles.size());
    return most;
}

// A reader without a summary: the first trend the operator asks for of an order the reader
// did not prepare.
void BM_TrendCold_MillionRecords(benchmark::State& state) {
    if (!Module()) return state.SkipWithError("cannot open the database");
    const web::TrendRequest request = Request(static_cast<int>(state.range(0)));
    size_t most = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        // A new reader, attached, without a summary; its attaching is not the request's.
        state.PauseTiming();
        auto reader = std::make_unique<web::DataReader>(Module()->MakeAttachmentFactory(),
                                                        lifetime::ReferenceSettings{});
        web::TrendRequest none = request;
        none.order_key = kOrderKey + 1000; // an order without records: attaches only
        reader->Trend(none);
        state.ResumeTiming();
        const auto trend = reader->Trend(request);
        if (!trend) return state.SkipWithError("no trend");
        most = std::max(most, MostPoints(*trend));
        bytes = reader->Counts().summary_bytes;
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["points_per_series_max"] = static_cast<double>(most);
    state.counters["summary_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TrendCold_MillionRecords)
    ->Arg(1)
    ->Arg(12)
    ->Arg(36)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The reader has its summary (built when the order became known); every later request.
void BM_TrendWarm_MillionRecords(benchmark::State& state) {
    if (!Module()) return state.SkipWithError("cannot open the database");
    const web::TrendRequest request = Request(static_cast<int>(state.range(0)));
    web::DataReader reader(Module()->MakeAttachmentFactory(), {});
    reader.Prepare(kOrderKey, request.quantity);
    size_t most = 0;
    for (auto _ : state) {
        const auto trend = reader.Trend(request);
        if (!trend) return state.SkipWithError("no trend");
        most = std::max(most, MostPoints(*trend));
    }
    const auto counts = reader.Counts();
    if (counts.exact > 0) state.SkipWithError("answered without the summary");
    state.counters["points_per_series_max"] = static_cast<double>(most);
    state.counters["summary_bytes"] = static_cast<double>(counts.summary_bytes);
}
BENCHMARK(BM_TrendWarm_MillionRecords)->Arg(1)->Arg(12)->Arg(36)->Unit(benchmark::kMillisecond);

void BM_TrendAnswerWarm_MillionRecords_AllPositions(benchmark::State& state) {
    if (!Module()) return state.SkipWithError("cannot open the database");
    const web::TrendRequest request = Request(36);
    web::DataReader reader(Module()->MakeAttachmentFactory(), {});
    reader.Prepare(kOrderKey, request.quantity);
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray body = web::Compact(web::TrendJson(request, *reader.Trend(request)));
        bytes = static_cast<size_t>(body.size());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TrendAnswerWarm_MillionRecords_AllPositions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
