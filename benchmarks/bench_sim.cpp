// How fast the bench simulator wears out a whole batch: one recording cycle of 36 devices
// (physics, wear, measurement, records) and the whole life of 36 positions with
// Weibull(5, 2000) lives at rated current, as an end-of-life test at high speed runs it.

#include "sim/BenchModel.h"

#include <benchmark/benchmark.h>
#include <climits>

namespace {

using namespace prx::sim;

// Every position occupied (IGBT, MOSFET, diode strings), 150 A, 1 s load, 2 s pause.
void StartBatch(BenchModel& model) {
    OrderParameters order;
    order.key = 9;
    order.load_current_a = {150, 150, 150};
    order.load_s = {1, 1, 1};
    order.pause_s = {2, 2, 2};
    model.RegisterOrder(order);
    RunProfile profile;
    profile.key = 9;
    for (int k = 0; k < kPositions; ++k)
        profile.types[k] = StringOfPosition(k + 1);
    model.StartPreRun(profile);
    model.StartRecording(profile);
}

void BM_RecordingCycleOf36Devices(benchmark::State& state) {
    BenchConfig config;
    config.record_every = 20;
    config.life.eta = 1e9; // nothing fails while measuring
    BenchModel model(config);
    StartBatch(model);
    BenchRecord record;
    for (auto _ : state) {
        model.AdvanceTo(model.Now() + 3.0, 1);
        while (model.TakeRecord(record) == 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordingCycleOf36Devices);

void BM_WholeLifeOf36Positions(benchmark::State& state) {
    int64_t cycles = 0;
    for (auto _ : state) {
        BenchConfig config;
        config.record_every = 20;
        config.life.eta = 2000;
        config.life.beta = 5;
        BenchModel model(config);
        StartBatch(model);
        model.AdvanceTo(1e9, INT_MAX);
        cycles += model.CycleCount();
        benchmark::DoNotOptimize(model.PendingRecords());
    }
    state.counters["cycles"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeLifeOf36Positions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
