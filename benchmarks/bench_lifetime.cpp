// The lifetime evaluation's figures, offscreen:
// - the whole evaluation (end of life of 36 positions, Weibull fit, models) over the chart
//   data of a test with 360,000 and 2,600,000 records (a month at one record a second);
//   the page runs it at most every two seconds while it is shown;
// - the PDF test report of the month-long test (charts thinned per position), its size.

#include "lifetime/LifetimeAnalysis.h"
#include "lifetime/ui/LifetimeReport.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace prx;

// `records` cycle records spread over 36 positions; half the positions wear out (VF) at
// cycles spread over the test, the rest run on.
std::unique_ptr<model::TChartDaten> MakeTest(int records, model::TVersuchskopfDaten& order) {
    auto data = std::make_unique<model::TChartDaten>();
    const int cycles = records / model::kPositionCount;
    order.versuchsnr = QStringLiteral("BENCH-1");
    order.bauteilart = 2;
    order.lastdauer = {2, 2, 2};
    for (int p = 1; p <= model::kPositionCount; ++p) {
        order.belegung[model::PositionIndex(p)] = true;
        const int wear_at = p % 2 == 0 ? cycles / 40 * p : cycles + 1;
        for (int c = 1; c <= cycles; ++c) {
            model::TDeviceValues v;
            v.vf_ende = (c >= wear_at ? 2150 : 2000) + (c * 7919 % 13);
            v.rth_a = 0.1 + (c % 7) * 1e-4;
            v.rth_b = 0.08;
            v.tvm_anfang = 45;
            v.tvm_ende = 125;
            v.delta_tvm = 80;
            v.temp_max_a = 100;
            v.temp_min_a = 40;
            model::AppendDeviceValues(data->kanaele[model::PositionIndex(p)],
                                      model::kCycleDataEvent, 0, c, 1.7e9 + c, v);
        }
    }
    model::TrimChartData(*data);
    return data;
}

void BM_AnalyseLifetime(benchmark::State& state) {
    model::TVersuchskopfDaten order;
    const auto data = MakeTest(static_cast<int>(state.range(0)), order);
    for (auto _ : state) {
        const lifetime::LifetimeSummary s = lifetime::AnalyseLifetime(*data, order);
        benchmark::DoNotOptimize(s.fit.beta);
    }
    state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AnalyseLifetime)->Arg(360000)->Arg(2600000)->Unit(benchmark::kMillisecond);

void BM_ReportOfAMonthLongTest(benchmark::State& state) {
    model::TVersuchskopfDaten order;
    const auto data = MakeTest(2600000, order);
    const lifetime::LifetimeSummary s = lifetime::AnalyseLifetime(*data, order);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BENCH1_Bericht.pdf"));
    for (auto _ : state) {
        const lifetime::ui::ReportResult result =
            lifetime::ui::WriteLifetimeReport(path, order, *data, s);
        if (!result.written) state.SkipWithError(result.error.toUtf8().constData());
    }
    state.counters["pdf_kB"] = static_cast<double>(QFileInfo(path).size()) / 1e3;
}
BENCHMARK(BM_ReportOfAMonthLongTest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
