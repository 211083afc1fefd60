// Device physics and ageing of the simulated bench: forward voltages of real devices, lives
// drawn from a Weibull distribution, wear that meets the end-of-life criteria at the drawn
// cycle and not before, and the controller's stop at the end of life.

#include "sim/DeviceLife.h"
#include "sim/BenchModel.h"
#include "sim/DeviceModel.h"

#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <vector>

namespace prx::sim {
namespace {

constexpr double kVfCriterion = 0.05;
constexpr double kRthCriterion = 0.20;

// ---------------------------------------------------------------------------------------
// Physics

struct KindCase {
    const char* name;
    DeviceKind kind;
    double vf_low, vf_high; // mV at 150 A between 25 and 125 °C
    double tempco_current;  // A at which the sign of dVF/dT is checked
    int tempco_sign;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class ForwardVoltageTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ForwardVoltageTest, IsThatOfARealDeviceOfItsKind) {
    const KindCase& c = GetParam();
    SimRandom random(17);
    for (int i = 0; i < 50; ++i) { // a batch, each device scattered
        const DeviceModel device(DeviceModel::Draw(c.kind, random));
        for (double t : {25.0, 75.0, 125.0}) {
            EXPECT_GE(device.VfAt(150, t), c.vf_low) << t << " °C";
            EXPECT_LE(device.VfAt(150, t), c.vf_high) << t << " °C";
        }
        const double i0 = c.tempco_current;
        const double tempco = (device.VfAt(i0, 125) - device.VfAt(i0, 25)) / 100.0;
        EXPECT_EQ(tempco > 0 ? 1 : -1, c.tempco_sign) << tempco << " mV/K at " << i0 << " A";
        if (c.kind == DeviceKind::Mosfet) {
            // No knee: VF = Rds(on) * I, Rds(on) rising 0.4-0.8 %/K.
            for (double t : {25.0, 125.0})
                EXPECT_NEAR(device.VfAt(50, t) / 50, device.VfAt(150, t) / 150, 1e-9);
            const double per_kelvin = (device.VfAt(150, 125) / device.VfAt(150, 25) - 1) / 100;
            EXPECT_GE(per_kelvin, 0.004);
            EXPECT_LE(per_kelvin, 0.008);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForwardVoltageTest,
    ::testing::Values(
        // IGBT: VCE(sat) 1.5-3 V at rated current, rising with temperature there.
        KindCase{"Igbt", DeviceKind::Igbt, 1500, 3000, 150, +1},
        // Diode: 1-2 V, falling with temperature at low current.
        KindCase{"Diode", DeviceKind::Diode, 1000, 2000, 30, -1},
        KindCase{"Mosfet", DeviceKind::Mosfet, 1000, 3000, 150, +1}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle at rated current: the device heats by a swing a power-cycling test runs at and
// its forward voltage at the end of the load pulse stays that of a device, not a runaway.
TEST(PhysicsTest, ACycleAtRatedCurrentGivesARealisticSwingAndVoltage) {
    for (DeviceKind kind : {DeviceKind::Igbt, DeviceKind::Mosfet, DeviceKind::Diode}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const DeviceModel device(DeviceModel::Nominal(kind));
        const CycleResult r = device.Cycle({150, 1, 2, 35, 100});
        EXPECT_GT(r.Swing(), 60);
        EXPECT_LT(r.Swing(), 120);
        EXPECT_GT(r.vf_end, kind == DeviceKind::Igbt ? 1500 : 1000);
        EXPECT_LT(r.vf_end, kind == DeviceKind::Igbt ? 3000 : 2500);
    }
    // Far beyond its rating the junction burns through instead of the model running away.
    const CycleResult overload =
        DeviceModel(DeviceModel::Nominal(DeviceKind::Mosfet)).Cycle({1000, 5, 1, 35, 100});
    EXPECT_LE(overload.tj_max, DeviceModel::kMaxJunctionC);
    EXPECT_TRUE(std::isfinite(overload.vf_end));
}

// ---------------------------------------------------------------------------------------
// Lives

LifeSettings Settings(double beta, double eta, quint64 seed) {
    LifeSettings s;
    s.beta = beta;
    s.eta = eta;
    s.seed = seed;
    return s;
}

TEST(DeviceLifeTest, TheSameSeedGivesTheSameLives) {
    const LifeSettings settings = Settings(5, 2000, 3);
    int other_seed_differs = 0;
    for (int position = 1; position <= kPositions; ++position) {
        const DeviceLife a = DeviceLife::Draw(settings, position);
        const DeviceLife b = DeviceLife::Draw(settings, position);
        EXPECT_EQ(a.Nf(), b.Nf());
        EXPECT_EQ(a.Mode(), b.Mode());
        for (qint64 n : {a.Nf() / 2, a.Nf() - 1, a.Nf()}) {
            EXPECT_EQ(a.VfRise(n), b.VfRise(n));
            EXPECT_EQ(a.RthRise(n), b.RthRise(n));
        }
        other_seed_differs += DeviceLife::Draw(Settings(5, 2000, 4), position).Nf() != a.Nf();
    }
    EXPECT_GE(other_seed_differs, 34);
    EXPECT_NE(DeviceLife::Draw(settings, 1).Nf(), DeviceLife::Draw(settings, 2).Nf());
    EXPECT_FALSE(DeviceLife::Draw(LifeSettings{false, 5, 2000, 3}, 1).Ages());
}

// The drawn Nf of many positions and seeds follow Weibull(beta, eta): the sample median
// and the shape and scale estimated from the moments of ln Nf (mean ln eta - gamma/beta,
// variance pi^2 / (6 beta^2)).
TEST(DeviceLifeTest, LivesFollowTheWeibullDistribution) {
    for (const auto& [beta, eta] : {std::pair{5.0, 2000.0}, std::pair{2.0, 1e6}}) {
        SCOPED_TRACE(beta);
        std::vector<double> lives;
        double vf_modes = 0;
        for (quint64 seed = 1; seed <= 100; ++seed) {
            for (int position = 1; position <= kPositions; ++position) {
                const DeviceLife life = DeviceLife::Draw(Settings(beta, eta, seed), position);
                lives.push_back(static_cast<double>(life.Nf()));
                vf_modes += life.Mode() == FailureMode::Vf;
            }
        }
        const double n = static_cast<double>(lives.size());
        std::sort(lives.begin(), lives.end());
        const double median = lives[lives.size() / 2];
        EXPECT_NEAR(median / (eta * std::pow(std::log(2.0), 1 / beta)), 1.0, 0.03);
        double mean = 0, square = 0;
        for (double x : lives) {
            mean += std::log(x) / n;
            square += std::log(x) * std::log(x) / n;
        }
        const double sigma = std::sqrt(square - mean * mean);
        const double beta_hat = std::numbers::pi / (std::sqrt(6.0) * sigma);
        const double eta_hat = std::exp(mean + std::numbers::egamma / beta_hat);
        EXPECT_NEAR(beta_hat / beta, 1.0, 0.08);
        EXPECT_NEAR(eta_hat / eta, 1.0, 0.03);
        EXPECT_NEAR(vf_modes / n, 0.5, 0.05) << "bond wires and solder fail about equally";
    }
}

// Rth climbs without steps and ever faster and crosses its criterion at Nf; VF climbs with
// the cracking heels and in steps, one per lifted wire, each sooner after the one before,
// and meets its criterion in the cascade at Nf. The other criterion stays well below. The
// device runs on past Nf until the controller stops it.
TEST(DeviceLifeTest, WearSpeedsUpTowardsTheEndOfLife) {
    int vf_lives = 0, rth_lives = 0;
    for (int position = 1; position <= kPositions; ++position) {
        for (quint64 seed : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "position " << position << " seed " << seed);
            const DeviceLife life = DeviceLife::Draw(Settings(5, 5000, seed), position);
            const qint64 nf = life.Nf();
            std::vector<qint64> lift_cycles;
            for (qint64 n = 1; n < nf; ++n) {
                EXPECT_GE(life.VfRise(n), life.VfRise(n - 1));
                EXPECT_GE(life.RthRise(n), life.RthRise(n - 1));
                if (life.WiresLifted(n) > life.WiresLifted(n - 1)) lift_cycles.push_back(n);
            }
            const double x_late = life.RthRise(nf * 95 / 100) - life.RthRise(nf * 90 / 100);
            const double x_early = life.RthRise(nf * 55 / 100) - life.RthRise(nf * 50 / 100);
            EXPECT_GT(x_late, 3 * x_early) << "the crack grows faster the longer it is";
            if (life.Mode() == FailureMode::Vf) {
                ++vf_lives;
                ASSERT_GE(lift_cycles.size(), 2u);
                for (size_t j = 2; j < lift_cycles.size(); ++j) {
                    EXPECT_LT(lift_cycles[j] - lift_cycles[j - 1],
                              lift_cycles[j - 1] - lift_cycles[j - 2] + nf / 50)
                        << "lift " << j + 1;
                }
                EXPECT_LT(life.VfRise(nf - 1), 0.91 * kVfCriterion);
                EXPECT_GE(life.VfRise(nf), kVfCriterion - 1e-12);
                EXPECT_LT(life.RthRise(nf), 0.05);
            } else {
                ++rth_lives;
                EXPECT_TRUE(lift_cycles.empty());
                EXPECT_LT(life.RthRise(nf - 1), kRthCriterion);
                EXPECT_NEAR(life.RthRise(nf), kRthCriterion, 1e-9);
                EXPECT_GT(life.RthRise(nf * 9 / 10), 0.3 * kRthCriterion) << "gradually";
                EXPECT_LT(life.VfRise(nf), 0.005);
            }
            EXPECT_FALSE(life.EndOfLife(nf));
            EXPECT_FALSE(life.EndOfLife(life.StopCycle() - 1));
            EXPECT_TRUE(life.EndOfLife(life.StopCycle()));
            EXPECT_NEAR(static_cast<double>(life.StopCycle()), 1.04 * nf, 1.0);
        }
    }
    EXPECT_GT(vf_lives, 20);
    EXPECT_GT(rth_lives, 20);
}

// ---------------------------------------------------------------------------------------
// Whole lives on the bench

struct BatchCase {
    const char* name;
    std::array<int, kStrings> types;      // device type digit per string
    std::array<double, kStrings> current; // A
    double load_s, pause_s;
    bool calibrated; // calibration curves sent: the controller reads Tj exactly
    quint64 seed;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

struct BatchRun {
    std::map<int, std::vector<BenchRecord>> records; // measurement records by position
    std::vector<int> plain_events;                   // events without a position
    std::array<DeviceLife, kPositions> lives{};
};

constexpr int kRecordEvery = 20;
constexpr double kEta = 2000;

// Every position of the bench occupied, recording until every device has worn out.
BatchRun RunBatchToTheEnd(const BatchCase& c) {
    BenchConfig config;
    config.seed = c.seed;
    config.life = Settings(5, kEta, c.seed);
    config.record_every = kRecordEvery;
    BenchModel model(config);
    constexpr int kKey = 31;
    OrderParameters order;
    order.key = kKey;
    order.load_current_a = c.current;
    order.load_s = {c.load_s, c.load_s, c.load_s};
    order.pause_s = {c.pause_s, c.pause_s, c.pause_s};
    EXPECT_EQ(model.RegisterOrder(order), 0);
    GateSettings gates;
    gates.key = kKey;
    RunProfile profile;
    profile.key = kKey;
    for (int k = 0; k < kPositions; ++k) {
        profile.types[k] = c.types[StringOfPosition(k + 1) - 1];
        profile.channels[k] = k + 1;
        gates.gate_mv[k] = 15000;
    }
    EXPECT_EQ(model.SetGates(gates), 0);
    if (c.calibrated) {
        // The curve of each device as a calibration run would measure it.
        EXPECT_EQ(model.StartPreRun(profile), 0);
        for (int position = 1; position <= kPositions; ++position) {
            CurveCommand curve;
            curve.key = kKey;
            curve.position = position;
            for (double t : {25.0, 75.0, 125.0, 175.0})
                curve.points.push_back({t, model.Device(position).VmAt(t, 100)});
            EXPECT_EQ(model.SetCurve(curve), 0);
        }
    }
    EXPECT_EQ(model.StartPreRun(profile), 0);
    EXPECT_EQ(model.StartRecording(profile), 0);
    model.AdvanceTo(1e9, INT_MAX);
    EXPECT_EQ(model.Mode(), OperatingMode::Idle) << "every device worn out";

    BatchRun run;
    for (int position = 1; position <= kPositions; ++position)
        run.lives[position - 1] = model.Life(position);
    BenchRecord record;
    while (model.TakeRecord(record) == 0) {
        if (record.has_measurement) {
            run.records[record.position].push_back(record);
        } else {
            run.plain_events.push_back(record.event);
        }
    }
    return run;
}

// An order at rated current, 1 s load and 2 s pause, recording on `types` (position ->
// type digit).
void StartRatedOrder(BenchModel& model, OrderParameters order, const std::map<int, int>& types) {
    order.key = 5;
    order.load_current_a = {150, 150, 150};
    order.load_s = {1, 1, 1};
    order.pause_s = {2, 2, 2};
    RunProfile profile;
    profile.key = order.key;
    for (const auto& [position, type] : types)
        profile.types[position - 1] = type;
    EXPECT_EQ(model.RegisterOrder(order), 0);
    EXPECT_EQ(model.StartPreRun(profile), 0);
    EXPECT_EQ(model.StartRecording(profile), 0);
}

// The run of a rated order until the bench stops; the records the bench holds then.
std::vector<BenchRecord> RunRatedOrder(BenchModel& model, OrderParameters order,
                                       const std::map<int, int>& types) {
    StartRatedOrder(model, order, types);
    model.AdvanceTo(1e9, INT_MAX);
    std::vector<BenchRecord> records;
    BenchRecord record;
    while (model.TakeRecord(record) == 0)
        records.push_back(record);
    return records;
}

class BatchLifeTest : public ::testing::TestWithParam<BatchCase> {};

// What a test engineer evaluates: each position's first cycle record is its reference; a
// record meets the end-of-life criterion when VF end has risen by 5 % or RTH A or B by
// 20 % over it. Every position meets the criterion of its drawn failure mode at its drawn
// Nf, in the controller's error record that stops it, and in no record before; the other
// criterion is not met.
TEST_P(BatchLifeTest, EveryDeviceMeetsItsCriterionAtItsDrawnLifeAndNotBefore) {
    const BatchCase& c = GetParam();
    const BatchRun run = RunBatchToTheEnd(c);
    ASSERT_EQ(run.records.size(), static_cast<size_t>(kPositions));
    ASSERT_FALSE(run.plain_events.empty());
    EXPECT_EQ(run.plain_events.back(), event_number::kStopOnError);
    double highest_vf_before = 0, highest_rth_before = 0;
    for (const auto& [position, records] : run.records) {
        SCOPED_TRACE(testing::Message() << "position " << position);
        const DeviceLife& life = run.lives[position - 1];
        const bool mosfet = c.types[StringOfPosition(position) - 1] == 3;
        ASSERT_GE(records.size(), 2u);
        const DeviceValues& reference = records.front().device;
        ASSERT_EQ(records.front().event, event_number::kCycle);
        ASSERT_EQ(records.front().cycle, 1);

        // The stop: the last record of the position, past Nf, with the error of its mode.
        const BenchRecord& last = records.back();
        EXPECT_EQ(last.cycle, life.StopCycle());
        EXPECT_EQ(last.event,
                  life.Mode() == FailureMode::Vf ? error_number::kVfOverflow : error_number::kRth);
        EXPECT_EQ(last.device.state_code, state_code::kFailed);

        qint64 detected = 0;
        for (const BenchRecord& r : records) {
            const double vf_rise = r.device.vf_end / reference.vf_end - 1;
            const double rth_rise =
                std::max(r.device.rth_a / reference.rth_a, r.device.rth_b / reference.rth_b) - 1;
            const bool vf_met = vf_rise >= kVfCriterion;
            const bool rth_met = rth_rise >= kRthCriterion;
            // A gradual crossing read through an uncalibrated junction temperature lands
            // a little off Nf; 2 % of the life either side.
            if (r.cycle < life.Nf() * 98 / 100) {
                EXPECT_EQ(r.event, event_number::kCycle);
                EXPECT_FALSE(vf_met || rth_met)
                    << "cycle " << r.cycle << " of " << life.Nf() << ": VF +" << vf_rise * 100
                    << " %, Rth +" << rth_rise * 100 << " %";
                highest_vf_before = std::max(highest_vf_before, vf_rise);
                highest_rth_before = std::max(highest_rth_before, rth_rise);
            } else if (r.cycle < life.Nf() * 102 / 100) {
                // Around the crossing.
            } else if (life.Mode() == FailureMode::Vf) {
                EXPECT_TRUE(vf_met) << "VF +" << vf_rise * 100 << " %";
                EXPECT_FALSE(rth_met) << "Rth +" << rth_rise * 100 << " %";
            } else if (mosfet) {
                // Its on-voltage, following the hotter junction, may come first.
                EXPECT_TRUE(vf_met || rth_met)
                    << "VF +" << vf_rise * 100 << " %, Rth +" << rth_rise * 100 << " %";
            } else {
                EXPECT_TRUE(rth_met) << "Rth +" << rth_rise * 100 << " %";
                EXPECT_FALSE(vf_met) << "VF +" << vf_rise * 100 << " %";
            }
            if (detected == 0 && (vf_met || rth_met)) detected = r.cycle;
        }
        EXPECT_GE(detected, life.Nf() * 98 / 100 - kRecordEvery);
        EXPECT_LE(detected, life.Nf() * 102 / 100 + kRecordEvery);
    }
    RecordProperty("highest_vf_rise_before_nf_permille",
                   static_cast<int>(highest_vf_before * 1000));
    RecordProperty("highest_rth_rise_before_nf_permille",
                   static_cast<int>(highest_rth_before * 1000));
}

INSTANTIATE_TEST_SUITE_P(
    Batches, BatchLifeTest,
    ::testing::Values(
        // IGBTs, MOSFETs and diodes at rated current: swings of about 85-95 K.
        BatchCase{"RatedCurrent", {2, 3, 1}, {150, 150, 150}, 1.0, 2.0, false, 5},
        // Smaller and larger swings: about 60 K and 110 K.
        BatchCase{"SmallSwing", {2, 2, 1}, {120, 120, 135}, 1.0, 2.0, false, 6},
        BatchCase{"LargeSwing", {2, 1, 1}, {150, 150, 150}, 2.0, 2.0, false, 7},
        // With calibration curves even a small swing shows its end of life exactly.
        BatchCase{"CalibratedLowCurrent", {2, 3, 1}, {60, 100, 60}, 1.0, 2.0, true, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// The bench cycles on when the station starts the test again: a restarted controller
// (new devices of the same batch, the station's counters) takes each position out at its
// drawn Nf just the same.
TEST(BatchLifeTest, ARestartedTestContinuesTheWear) {
    BenchConfig config;
    config.life = Settings(5, 600, 12);
    config.record_every = 10;
    BenchModel model(config);
    OrderParameters order;
    order.cycles_so_far = 300;
    order.record_count = 40;
    std::map<int, int> types;
    for (int position = 1; position <= kPositionsPerString; ++position)
        types[position] = 2;
    std::map<int, BenchRecord> stops;
    for (const BenchRecord& record : RunRatedOrder(model, order, types)) {
        if (record.event == error_number::kVfOverflow || record.event == error_number::kRth)
            stops[record.position] = record;
    }
    ASSERT_EQ(stops.size(), static_cast<size_t>(kPositionsPerString));
    for (const auto& [position, stop] : stops) {
        const DeviceLife& life = model.Life(position);
        EXPECT_EQ(stop.cycle, std::max<qint64>(life.StopCycle(), 301)) << position;
    }
}

// --noise scatters VF end and the thermal resistances by its share of the value; without
// it only the sensors' own small noise remains.
TEST(BatchLifeTest, NoiseOptionScattersVfAndRthByItsShareOfTheValue) {
    for (const double noise : {0.0, 1.0}) {
        SCOPED_TRACE(noise);
        BenchConfig config;
        config.life.ageing = false;
        config.noise_pct = noise;
        config.record_every = 1;
        BenchModel model(config);
        OrderParameters order;
        order.total_cycles = 600;
        std::vector<double> vf, rth;
        for (const BenchRecord& r : RunRatedOrder(model, order, {{1, 2}})) {
            if (r.event != event_number::kCycle || r.position != 1) continue;
            vf.push_back(r.device.vf_end);
            rth.push_back(r.device.rth_a);
        }
        ASSERT_GT(vf.size(), 500u);
        const auto relative_sd = [](const std::vector<double>& v) {
            double mean = 0, square = 0;
            for (double x : v)
                mean += x / v.size();
            for (double x : v)
                square += (x - mean) * (x - mean) / (v.size() - 1);
            return std::sqrt(square) / mean * 100;
        };
        if (noise > 0) {
            EXPECT_NEAR(relative_sd(vf), noise, 0.15 * noise);
            EXPECT_NEAR(relative_sd(rth), noise, 0.3 * noise);
        } else {
            EXPECT_LT(relative_sd(vf), 0.1);
        }
    }
}

// What a study of whole lives asks of the bench without running every cycle: the values of
// a record at any cycle are exactly those the running bench records there.
TEST(BatchLifeTest, RecordedValuesAreThoseOfTheRunningBench) {
    BenchConfig config;
    config.life = Settings(5, 3000, 4);
    config.noise_pct = 0.5;
    config.record_every = 50;
    BenchModel model(config);
    OrderParameters order;
    order.total_cycles = 2500;
    int compared = 0;
    for (const BenchRecord& r : RunRatedOrder(model, order, {{1, 2}, {5, 2}, {30, 1}})) {
        if (!r.has_measurement) continue;
        const DeviceValues v = model.RecordedValues(r.position, r.cycle);
        EXPECT_EQ(v.vf_end, r.device.vf_end) << r.position << " at " << r.cycle;
        EXPECT_EQ(v.rth_a, r.device.rth_a) << r.position << " at " << r.cycle;
        EXPECT_EQ(v.rth_b, r.device.rth_b) << r.position << " at " << r.cycle;
        EXPECT_EQ(v.tvm_end, r.device.tvm_end) << r.position << " at " << r.cycle;
        ++compared;
    }
    EXPECT_GT(compared, 100);
}

// A stop for another error (113, ΔI) from outside: at the next cycle the position's error
// record with its measurements is its last one; the others run on; nothing to stop when no
// recording runs or the position does not cycle.
TEST(BatchLifeTest, AStopForAnotherErrorTakesOnePositionOut) {
    BenchConfig config;
    config.life.ageing = false;
    config.record_every = 10;
    BenchModel model(config);
    EXPECT_EQ(model.StopPosition(1, 113), error_number::kWrongMode);
    StartRatedOrder(model, {}, {{1, 2}, {2, 2}});
    model.AdvanceTo(model.Now() + 3 * 25);
    EXPECT_EQ(model.StopPosition(3, 113), error_number::kNoProfile);
    ASSERT_EQ(model.StopPosition(2, 113), 0);
    const int stop_cycle = model.CycleCount() + 1;
    model.AdvanceTo(model.Now() + 3 * 40);
    std::map<int, std::vector<BenchRecord>> by_position;
    BenchRecord record;
    while (model.TakeRecord(record) == 0)
        if (record.has_measurement) by_position[record.position].push_back(record);
    ASSERT_FALSE(by_position[2].empty());
    const BenchRecord& last = by_position[2].back();
    EXPECT_EQ(last.event, 113);
    EXPECT_EQ(last.cycle, stop_cycle);
    EXPECT_GT(last.device.vf_end, 0);
    EXPECT_TRUE(model.Failed(2));
    EXPECT_FALSE(model.Failed(1));
    EXPECT_GT(by_position[1].back().cycle, stop_cycle);
    EXPECT_EQ(model.StopPosition(2, 113), error_number::kNoProfile);
}

TEST(BatchLifeTest, WithoutAgeingNothingWearsOrStops) {
    BenchConfig config;
    config.life.ageing = false;
    config.record_every = 500;
    BenchModel model(config);
    OrderParameters order;
    order.total_cycles = 5000;
    std::map<int, std::vector<BenchRecord>> by_position;
    for (const BenchRecord& record : RunRatedOrder(model, order, {{1, 1}, {21, 3}})) {
        if (record.has_measurement) by_position[record.position].push_back(record);
    }
    ASSERT_EQ(by_position.size(), 2u);
    for (const auto& [position, records] : by_position) {
        ASSERT_EQ(records.size(), 11u) << position; // cycle 1 and every 500th
        for (const BenchRecord& r : records) {
            EXPECT_EQ(r.event, event_number::kCycle);
            EXPECT_NEAR(r.device.vf_end / records.front().device.vf_end, 1.0, 0.002);
            EXPECT_NEAR(r.device.rth_a / records.front().device.rth_a, 1.0, 0.02);
        }
    }
}

} // namespace
} // namespace prx::sim
