// The lab view's trend of a month-long test: 1,000,000 cycle records of 36 positions, the
// trend of one quantity decimated to at most 2,000 points per position (target: < 300 ms),
// for one position, twelve and all 36, on the reader's own attachment; and the whole
// answer as the browser gets it (JSON) for all 36.
//
// The million-row database is the one the measurement table's benchmark reads.

#include "MillionRecords.h"
#include "store/TDM412.h"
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

// The reader's attachment to 1,000,000 cycle records of one order.
std::unique_ptr<db::FbConnection> Attach() {
    if (!benchmarks::MakeMillionRecordsDatabase()) return nullptr;
    store::TDM412 dm(benchmarks::MillionRecordsConfig());
    if (!dm.Open()) return nullptr;
    auto connection = dm.MakeAttachmentFactory()();
    dm.Close();
    return connection;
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

void BM_Trend_MillionRecords(benchmark::State& state) {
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
BENCHMARK(BM_Trend_MillionRecords)->Arg(1)->Arg(12)->Arg(36)->Unit(benchmark::kMillisecond);

void BM_TrendAnswer_MillionRecords_AllPositions(benchmark::State& state) {
    auto connection = Attach();
    if (!connection) return state.SkipWithError("cannot open the database");
    const web::TrendRequest request = Request(36);
    size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray body =
            web::Compact(web::TrendJson(request, web::ReadTrend(*connection, request)));
        bytes = static_cast<size_t>(body.size());
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
    connection->Detach();
}
BENCHMARK(BM_TrendAnswer_MillionRecords_AllPositions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
