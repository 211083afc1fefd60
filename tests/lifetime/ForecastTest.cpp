// The end-of-life forecast of running positions: the wear curve's fit on exact curves, the
// evidence it needs, and how close it comes on seeded batches drawn and measured like the
// bench simulator's, fed through the station's own evaluation (its reference, both Rth
// channels, the batch's failed devices) as the page runs it. And a position the controller
// stopped for another error: censored, not worn out.

#include "../../benchmarks/SimulatedBatch.h"
#include "lifetime/LifetimeAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace prx::lifetime {
namespace {

// The wear curve of `q` reaching the limit at `nf`, as shares of the limit, one record
// every 1000 cycles up to `until`, with Gaussian noise of `noise` shares.
WearCurve Exact(double q, double nf, double until, double noise = 0, unsigned seed = 1) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> scatter(0, noise > 0 ? noise : 1);
    std::vector<double> cycles, rises;
    for (double n = 1000; n <= until; n += 1000) {
        cycles.push_back(n);
        rises.push_back(20 * (WearShape(n / nf, q) + (noise > 0 ? scatter(random) : 0)));
    }
    return CurveOf(cycles, rises, 20, 0, LifeCriterion::RthRise);
}

// A straight rise and cracks of growing steepness, seen up to 60 % of their lives: the fit
// with the right shape finds Nf; a shape far off misses it.
TEST(Forecast, TheCurvesScaleIsFoundWhereItReachesTheLimit) {
    for (const double q : {0.0, 1.0, 10.0, 50.0}) {
        SCOPED_TRACE(q);
        const WearCurve curve = Exact(q, 500000, 300000);
        ASSERT_TRUE(RisesSignificantly(curve));
        EXPECT_NEAR(FitScale(curve, q), 500000, 500);
    }
    EXPECT_GT(std::abs(FitScale(Exact(10, 500000, 300000), 0) / 500000 - 1), 0.2);
    // The batch's shape from failed devices of different lives.
    std::vector<FailedCurve> failed;
    for (const double nf : {400000.0, 500000.0, 650000.0})
        failed.push_back({Exact(10, nf, 0.97 * nf, 0.01, unsigned(nf)), nf});
    EXPECT_NEAR(std::log(BatchShape(failed, {})), std::log(10.0), 0.3);
}

// No forecast without evidence: a flat curve in noise does not rise significantly and has
// no scale; a clear rise does.
TEST(Forecast, AFlatCurveInNoiseRisesNotSignificantly) {
    int significant = 0;
    for (unsigned seed = 1; seed <= 100; ++seed)
        significant += RisesSignificantly(Exact(10, 1e12, 300000, 0.05, seed));
    // One-sided at 99 %: about one in a hundred by chance.
    EXPECT_LE(significant, 4);
    EXPECT_TRUE(RisesSignificantly(Exact(10, 500000, 300000, 0.05, 7)));
}

struct BatchCase {
    const char* name;
    int record_every;
    double noise_pct;
    int batches;
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class ForecastOnBatches : public ::testing::TestWithParam<BatchCase> {};

// Seeded batches of 12 IGBTs (Weibull β 5, η 1 500 000), measured with noise of
// 0,5 % of the value, each device's forecast taken from the batch's records as they stood
// at 50 and at 80 % of its life: at 80 %, at least 80 % of the devices within ±10 % of
// their drawn Nf; at 50 %, no forecast within 5 % of the current cycle; every stated
// interval with its level, and the fitted rise the one of the device's failing mode.
TEST_P(ForecastOnBatches, WithinTenPercentAtEightyPercentOfLifeAndNeverFailingNowAtHalf) {
    const BatchCase& c = GetParam();
    int devices = 0, within = 0, fails_now = 0, intervals = 0, covered = 0, right_mode = 0;
    for (int b = 0; b < c.batches; ++b) {
        study::BatchSettings settings;
        settings.seed = 3 + static_cast<quint64>(b);
        settings.record_every = c.record_every;
        settings.noise_pct = c.noise_pct;
        study::SimulatedBatch batch(settings);
        for (const study::Checkpoint& at : batch.CheckpointsAt({0.5, 0.8})) {
            batch.RunTo(at.cycle);
            const LifetimeSummary s = AnalyseLifetime(batch.Data(), batch.Order());
            const auto i = static_cast<size_t>(at.position - 1);
            ASSERT_EQ(s.positions[i].position, at.position);
            ASSERT_EQ(s.positions[i].state, LifeState::Running);
            const LifeForecast& f = s.forecasts[i];
            const double nf = batch.Nf(at.position);
            if (at.share == 0) { // half its life
                fails_now += f.valid && f.nf < 1.05 * double(at.cycle);
                continue;
            }
            ++devices;
            if (!f.valid) continue;
            within += std::abs(f.nf / nf - 1) <= 0.10;
            const bool vf_mode = batch.Life(at.position).Mode() == sim::FailureMode::Vf;
            right_mode += (f.criterion == LifeCriterion::VfRise) == vf_mode;
            if (f.level > 0) {
                EXPECT_DOUBLE_EQ(f.level, kForecastLevel);
                EXPECT_TRUE(ForecastText(f).contains(QStringLiteral("(90 %: ")));
                ++intervals;
                covered += f.lower <= nf && nf <= f.upper;
            } else {
                EXPECT_TRUE(f.reason.startsWith(QStringLiteral("Bereich ab")))
                    << f.reason.toStdString();
            }
        }
    }
    RecordProperty("within_10pct_at_80", 100 * within / devices);
    RecordProperty("intervals", intervals);
    RecordProperty("covered", covered);
    EXPECT_GE(within, devices * 8 / 10);
    EXPECT_GE(right_mode, devices * 9 / 10);
    EXPECT_EQ(fails_now, 0);
    EXPECT_GT(intervals, 0);
}

INSTANTIATE_TEST_SUITE_P(Records, ForecastOnBatches,
                         // Dense records take ten times as long: fewer batches.
                         ::testing::Values(BatchCase{"Every1000", 1000, 0.5, 3},
                                           BatchCase{"Every100", 100, 0.5, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device whose rise has reached its limit shortly before, not yet confirmed as its end of
// life: the other criterion (VF lifted by a hotter junction on a device failing by Rth)
// must not promise it a life beyond: it gets no forecast ("Grenze erreicht") or one close
// to its drawn Nf. Each device seen five records after its drawn Nf, before the running
// median confirms it.
TEST(ForecastOnBatches, ADeviceAtItsLimitGetsNoForecastBeyondIt) {
    int at_limit = 0;
    for (quint64 seed : {3u, 4u, 5u, 6u}) {
        study::BatchSettings settings;
        settings.seed = seed;
        settings.record_every = 1000;
        settings.noise_pct = 0.5;
        study::SimulatedBatch batch(settings);
        std::vector<std::pair<qint64, int>> checks;
        for (int p = 1; p <= batch.Devices(); ++p)
            checks.emplace_back(static_cast<qint64>(batch.Nf(p)) + 5000, p);
        std::sort(checks.begin(), checks.end());
        for (const auto& [cycle, position] : checks) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", T" << position);
            batch.RunTo(cycle);
            const LifetimeSummary s = AnalyseLifetime(batch.Data(), batch.Order());
            const auto i = static_cast<size_t>(position - 1);
            if (s.positions[i].state != LifeState::Running) continue;
            const LifeForecast& f = s.forecasts[i];
            ++at_limit;
            if (f.valid)
                EXPECT_LE(f.nf / batch.Nf(position), 1.05) << ForecastText(f).toStdString();
            else
                EXPECT_EQ(f.reason, QStringLiteral("Grenze erreicht, Bestätigung abwarten"));
        }
    }
    EXPECT_GE(at_limit, 8);
}

// Devices failing by VF stopped by the controller for another error (113, ΔI) just before
// their end, where VF end (without noise, self-heating included) stands 4,5 % over its
// value as new: each is "gestoppt (Fehler 113)" and censored at its stop in the Weibull
// fit, never ended by a rise; the other devices of the batch still end at their drawn Nf.
TEST(EndOfLifeOnBatches, AStopForAnotherErrorCensorsTheDevice) {
    for (const double noise : {0.5, 1.0}) {
        SCOPED_TRACE(noise);
        int stopped_devices = 0;
        for (quint64 seed : {11u, 12u, 13u}) {
            study::BatchSettings settings;
            settings.seed = seed;
            settings.noise_pct = noise;
            settings.record_every = 1000;
            study::SimulatedBatch batch(settings);
            settings.noise_pct = 0;
            const study::SimulatedBatch clean(settings); // the same devices and lives
            std::map<int, qint64> stops;
            for (int p = 1; p <= batch.Devices(); ++p) {
                const sim::DeviceLife& life = batch.Life(p);
                if (life.Mode() != sim::FailureMode::Vf) continue;
                const double new_vf = clean.Values(p, 10000).vf_ende;
                qint64 at = life.Nf() / 2;
                while (clean.Values(p, at).vf_ende < 1.045 * new_vf)
                    at += 1000;
                batch.StopAt(p, at, 113);
                stops[p] = at;
            }
            batch.RunTo(batch.EndCycle());
            const LifetimeSummary s = AnalyseLifetime(batch.Data(), batch.Order());
            for (size_t i = 0; i < s.positions.size(); ++i) {
                const PositionLife& life = s.positions[i];
                SCOPED_TRACE(life.position);
                if (!stops.contains(life.position)) {
                    ASSERT_TRUE(life.failed);
                    EXPECT_NEAR(life.nf / batch.Nf(life.position), 1, 0.02);
                    continue;
                }
                ++stopped_devices;
                EXPECT_FALSE(life.failed) << CriterionText(life.criterion).toStdString();
                EXPECT_EQ(life.state, LifeState::Stopped);
                EXPECT_EQ(StateText(life), QStringLiteral("gestoppt (Fehler 113)"));
                EXPECT_FALSE(s.units[i].failed);
                EXPECT_DOUBLE_EQ(s.units[i].time, double(stops[life.position]));
                EXPECT_FALSE(s.forecasts[i].valid);
            }
            EXPECT_EQ(s.stopped, static_cast<int>(stops.size()));
            EXPECT_EQ(s.fit.suspensions, static_cast<int>(stops.size()));
        }
        EXPECT_GE(stopped_devices, 12);
    }
}

} // namespace
} // namespace prx::lifetime
