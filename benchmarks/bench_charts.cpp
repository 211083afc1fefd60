// The charts' figures, offscreen:
// - replot of the five trend charts (every series of every position filled) on a
//   1600 × 1000 page, 30,000 points per series, each value axis over the whole height
//   and each chart's two quantities one above the other in halves;
// - the 36 × 6 series of Chart_1 at 1600 × 1000: our series over the chart data against
//   copying the same points into the chart library's own graphs and drawing every point;
// - one streaming record (append, mark for repaint) with 1,000 and 100,000 points per
//   series, and the throttled replot that follows at each length;
// - resident memory of a loaded order of 1,000,000 records against the bytes of its lists
//   (run it alone, --benchmark_filter=Memory: memory the earlier benchmarks freed stays
//   resident and would hide the growth).

#include "charts/ChartSettings.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

using namespace prx;

// One cycle record of position p at cycle `cycle`, with a slow drift and some noise.
void AppendCycle(model::TChartDaten& data, int position, int cycle) {
    model::TMessdatensatz r;
    r.bauteilnr = position;
    r.strang = model::StringOfPosition(position);
    r.ereignisnr = 4;
    r.zyklusnr = cycle;
    const double drift = cycle * 1e-5 + ((cycle * 7919 + position * 104729) % 1000) / 1e4;
    r.temp_max_a = 80 + drift * 10;
    r.temp_min_a = 30 + drift;
    r.temp_max_b = 82 + drift * 10;
    r.temp_min_b = 31 + drift;
    r.temp_maxkk = 60 + drift;
    r.temp_minkk = 25 + drift;
    r.vf_anfang = 1.4 + drift / 10;
    r.vf_ende = 1.5 + drift / 10;
    r.vm_anfang = 600 + drift;
    r.vm_ende = 580 + drift;
    r.tvm_anfang = 70 + drift;
    r.tvm_ende = 72 + drift;
    r.delta_tvm = 2 + drift;
    r.vg = 15000;
    r.rth_a = 0.3 + drift / 100;
    r.rth_b = 0.31 + drift / 100;
    r.durchfluss_bauteil = 2 + drift;
    r.durchfluss_strang = 8;
    r.vorlauftemperatur = 25;
    r.ruecklauftemperatur = 30;
    r.wassertemperatur = 20;
    r.summenstrom = 90;
    model::AppendRecord(data, r, 1.7e9 + cycle);
}

// `points` records for each of the 36 positions, cycle by cycle.
void Fill(model::TChartDaten& data, int points) {
    for (int cycle = 0; cycle < points; ++cycle)
        for (int p = 1; p <= model::kPositionCount; ++p)
            AppendCycle(data, p, cycle);
}

struct ChartSetup {
    model::TChartDaten data;
    model::TVersuchskopfDaten order;
    std::unique_ptr<charts::ui::StationCharts> charts;

    explicit ChartSetup(int points, bool halves = false) {
        Fill(data, points);
        model::TrimChartData(data);
        charts = std::make_unique<charts::ui::StationCharts>(data, order);
        charts::SwitchEverythingOn(charts->Settings());
        for (size_t a = 0; halves && a < charts->Settings().axes.size(); ++a) {
            charts->Settings().axes[a].start = a % 2 == 0 ? 0 : 50;
            charts->Settings().axes[a].end = a % 2 == 0 ? 50 : 100;
        }
        charts->TrendPage()->resize(1600, 1000);
        charts->ApplyChartSettings();
        charts->DrawTrendCharts();
    }
    void ReplotTrend() {
        for (int c = 1; c <= charts::kTrendCharts; ++c)
            charts->Trend(c)->replot();
    }
};

void BM_ReplotFiveTrendCharts(benchmark::State& state) {
    ChartSetup setup(static_cast<int>(state.range(0)), state.range(1) != 0);
    setup.ReplotTrend();
    size_t points = 0;
    for (int c = 1; c <= charts::kTrendCharts; ++c)
        for (int i = 0; i < setup.charts->Trend(c)->plottableCount(); ++i)
            if (auto* s =
                    qobject_cast<charts::ui::ListSeries*>(setup.charts->Trend(c)->plottable(i)))
                points += s->PointCount();
    for (auto _ : state)
        setup.ReplotTrend();
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ReplotFiveTrendCharts)
    ->ArgNames({"points", "halves"})
    ->Args({30000, 0})
    ->Args({30000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

// Chart_1 alone, 1600 × 1000: 216 device series + strings + plant.
void BM_Chart1_ListSeries(benchmark::State& state) {
    ChartSetup setup(30000);
    charts::ui::StationPlot* chart = setup.charts->Trend(1);
    setup.charts->Settings().show_chart = {true, false, false, false, false};
    setup.charts->ApplyChartSettings();
    chart->replot();
    for (auto _ : state)
        chart->replot();
    state.counters["width"] = chart->width();
    state.counters["height"] = chart->height();
}
BENCHMARK(BM_Chart1_ListSeries)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Chart1_CopyIntoGraphsDrawEveryPoint(benchmark::State& state) {
    model::TChartDaten data;
    Fill(data, 30000);
    for (auto _ : state) {
        QCustomPlot plot;
        plot.resize(1600, 1000);
        plot.setNotAntialiasedElements(QCP::aeAll);
        for (size_t pi = 0; pi < data.kanaele.size(); ++pi) {
            const model::TKanaldaten& k = data.kanaele[pi];
            for (const auto* list : {&k.temp_max_a, &k.temp_min_a, &k.temp_max_b, &k.temp_min_b,
                                     &k.temp_maxkk, &k.temp_minkk}) {
                QCPGraph* g = plot.addGraph();
                g->setAdaptiveSampling(false);
                g->setLineStyle(QCPGraph::lsStepLeft);
                g->setData(QVector<double>(k.zyklus.begin(), k.zyklus.end()),
                           QVector<double>(list->begin(), list->end()), true);
            }
        }
        plot.rescaleAxes();
        plot.replot();
    }
}
BENCHMARK(BM_Chart1_CopyIntoGraphsDrawEveryPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

// One record arriving: appended to the lists, the series' ranges brought up to date, a
// repaint scheduled (the repaint itself runs at most every 100 ms; measured below).
void BM_StreamingRecord(benchmark::State& state) {
    ChartSetup setup(static_cast<int>(state.range(0)));
    int cycle = static_cast<int>(state.range(0));
    // A loaded order's lists are trimmed; the first record after the load grows each list
    // once (a copy of the history, once per order). The steady state is measured.
    for (int p = 1; p <= model::kPositionCount; ++p)
        AppendCycle(setup.data, p, cycle);
    ++cycle;
    int position = 1;
    for (auto _ : state) {
        AppendCycle(setup.data, position, cycle);
        for (int c = 1; c <= charts::kTrendCharts; ++c) {
            charts::ui::StationPlot* plot = setup.charts->Trend(c);
            for (int i = 0; i < plot->plottableCount(); ++i)
                if (auto* s = qobject_cast<charts::ui::ListSeries*>(plot->plottable(i)))
                    s->DataChanged();
        }
        setup.charts->ScheduleTrendRepaint();
        if (++position > model::kPositionCount) {
            position = 1;
            ++cycle;
        }
    }
}
BENCHMARK(BM_StreamingRecord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ThrottledReplotAfterRecords(benchmark::State& state) {
    ChartSetup setup(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        setup.charts->DrawTrendCharts();
        setup.ReplotTrend();
    }
}
BENCHMARK(BM_ThrottledReplotAfterRecords)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

void BM_MemoryOfLoadedOrder(benchmark::State& state) {
    for (auto _ : state) {
        auto data = std::make_unique<model::TChartDaten>();
        model::TVersuchskopfDaten order;
        charts::ui::StationCharts charts(*data, order);
        charts::SwitchEverythingOn(charts.Settings());
        charts.TrendPage()->resize(1600, 1000);
        charts.ApplyChartSettings();
        for (int c = 1; c <= charts::kTrendCharts; ++c)
            charts.Trend(c)->replot();
        const long before = ResidentKiB();
        // 1,000,000 records spread over the 36 positions, as the order loading reads them.
        for (int i = 0; i < 1'000'000; ++i)
            AppendCycle(*data, i % 36 + 1, i / 36);
        model::TrimChartData(*data);
        charts.DrawTrendCharts();
        for (int c = 1; c <= charts::kTrendCharts; ++c)
            charts.Trend(c)->replot();
        const long after = ResidentKiB();
        const double list_bytes = static_cast<double>(model::ChartDataBytes(*data));
        state.counters["list_MB"] = list_bytes / 1e6;
        state.counters["rss_growth_MB"] = (after - before) * 1024.0 / 1e6;
        state.counters["ratio"] = (after - before) * 1024.0 / list_bytes;
    }
}
BENCHMARK(BM_MemoryOfLoadedOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
