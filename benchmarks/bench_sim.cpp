// How fast the bench simulator cycles a whole batch: position-cycles per second of one core
// for 36 devices at rated current, with and without the limits watched, with a record every
// 200th cycle (as the demo) and at every cycle (each cycle measured in full); and the whole
// life of 36 positions with Weibull(5, 2000) lives, as an end-of-life test at high speed
// runs it. The station's usual test watches the limits; the bench must make at least
// 20 000 position-cycles per second for --speed 6000 with 36 positions.

#include "sim/BenchModel.h"

#include <benchmark/benchmark.h>
#include <climits>

namespace {

using namespace prx::sim;

// Every position occupied (IGBT, MOSFET, diode strings), 150 A, 1 s load, 2 s pause.
void StartBatch(BenchModel& model, bool limits = false) {
    OrderParameters order;
    order.key = 9;
    order.load_current_a = {150, 150, 150};
    order.load_s = {1, 1, 1};
    order.pause_s = {2, 2, 2};
    order.limits_active = limits;
    order.vf_rise_limit_pct = 5;
    order.rth_rise_limit_pct = 20;
    model.RegisterOrder(order);
    RunProfile profile;
    profile.key = 9;
    for (int k = 0; k < kPositions; ++k)
        profile.types[k] = StringOfPosition(k + 1);
    model.StartPreRun(profile);
    model.StartRecording(profile);
}

// Arguments: limits watched (0/1), a record every N cycles.
void BM_PositionCycles(benchmark::State& state) {
    BenchConfig config;
    config.record_every = static_cast<int>(state.range(1));
    config.noise_pct = 0.3;
    config.life.eta = 1e9; // nothing fails while measuring
    BenchModel model(config);
    StartBatch(model, state.range(0) != 0);
    constexpr int kCyclesPerIteration = 200;
    BenchRecord record;
    for (auto _ : state) {
        model.AdvanceTo(model.Now() + 3.0 * kCyclesPerIteration, INT_MAX);
        while (model.TakeRecord(record) == 0) {
        }
    }
    state.SetItemsProcessed(state.iterations() * kCyclesPerIteration * kPositions);
    state.SetLabel(std::string(state.range(0) ? "limits on" : "limits off") + ", a record every " +
                   std::to_string(state.range(1)) + " cycles");
}
BENCHMARK(BM_PositionCycles)
    ->ArgNames({"limits", "record_every"})
    ->Args({1, 200})
    ->Args({0, 200})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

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
