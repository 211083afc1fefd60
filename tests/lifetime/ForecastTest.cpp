// The end-of-life forecast of running positions: its fit on exact curves, and how close
// it comes to the true Nf on a batch of devices whose solder cracks at their own pace,
// measured with realistic noise, forecast at 50, 80 and 90 % of their lives.

#include "lifetime/Forecast.h"
#include "sim/DeviceLife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

namespace prx::lifetime {
namespace {

// A rise of the hyperbolic family crossing 20 % at 100 000 cycles is found where it
// crosses, and a straight rise (the family's limit) as well.
TEST(Forecast, ExactCurvesCrossWhereTheyReachTheLimit) {
    std::vector<double> cycles, hyperbolic, straight;
    for (double n = 1000; n <= 80000; n += 1000) {
        cycles.push_back(n);
        // a · n / (C − n) with C = 110 000 and a chosen to reach 20 % at 100 000.
        hyperbolic.push_back(20.0 * 10000 / 100000 * n / (110000 - n));
        straight.push_back(20.0 * n / 100000);
    }
    for (const auto* rises : {&hyperbolic, &straight}) {
        const LifeForecast f = ForecastCrossing(cycles, *rises, 20, 0);
        ASSERT_TRUE(f.valid);
        EXPECT_NEAR(f.nf, 100000, 1500);
        EXPECT_LE(f.lower, f.nf);
        EXPECT_GE(f.upper, f.nf);
    }
    // No rise: no forecast.
    const LifeForecast flat =
        ForecastCrossing(cycles, std::vector<double>(cycles.size(), 0), 20, 0);
    EXPECT_FALSE(flat.valid);
}

// A batch worn out as the bench simulator wears it (its device lives: Weibull β 5,
// η 1 500 000, VF or Rth mode, bond-wire lifts and crack growth), one record every 1000
// cycles, VF and Rth with measurement noise of 0,5 % of the value, forecast at 50, 80 and
// 90 % of each device's life. The goal: at 80 % of the life, at least 80 % of the
// forecasts lie within ±10 % of the true Nf.
TEST(Forecast, SimulatedBatchWithNoiseAtFiftyEightyAndNinetyPercentOfLife) {
    sim::LifeSettings settings;
    settings.beta = 5;
    settings.eta = 1.5e6;
    settings.seed = 2026;
    std::mt19937_64 random(2026);
    std::normal_distribution<double> noise(0, 0.005);
    constexpr int kDevices = 36 * 2;
    constexpr qint64 kEvery = 1000;
    const EndOfLifeRule rule;
    const double fractions[] = {0.5, 0.8, 0.9};
    int within[3] = {0, 0, 0};
    std::vector<double> errors_at_80;
    for (int d = 0; d < kDevices; ++d) {
        settings.seed = 2026 + d / 36;
        const sim::DeviceLife life = sim::DeviceLife::Draw(settings, 1 + d % 36);
        const auto nf = static_cast<double>(life.Nf());
        RiseSeries all;
        for (qint64 n = kEvery; n < life.Nf(); n += kEvery) {
            all.cycle.push_back(static_cast<double>(n));
            all.vf.push_back(((1 + life.VfRise(n)) * (1 + noise(random)) - 1) * 100);
            all.rth.push_back(((1 + life.RthRise(n)) * (1 + noise(random)) - 1) * 100);
        }
        for (int f = 0; f < 3; ++f) {
            RiseSeries sofar = all;
            const auto keep = static_cast<size_t>(fractions[f] * nf / kEvery);
            sofar.cycle.resize(keep);
            sofar.vf.resize(keep);
            sofar.rth.resize(keep);
            const LifeForecast forecast = ForecastEndOfLife(sofar, rule);
            const double error = forecast.valid ? forecast.nf / nf - 1 : 1.0;
            if (std::abs(error) <= 0.10) ++within[f];
            if (f == 1) errors_at_80.push_back(error * 100);
        }
    }
    std::sort(errors_at_80.begin(), errors_at_80.end());
    std::cout << "forecast error at 80 % of life: median " << errors_at_80[kDevices / 2] << " %\n";
    for (int f = 0; f < 3; ++f) {
        const double share = 100.0 * within[f] / kDevices;
        std::cout << "forecast at " << fractions[f] * 100 << " % of life: " << share
                  << " % of devices within ±10 % of Nf\n";
        RecordProperty("within_10pct_at_" + std::to_string(int(fractions[f] * 100)),
                       std::to_string(share));
    }
    EXPECT_GE(within[1], kDevices * 8 / 10);
    EXPECT_GE(within[2], within[1] - 3) << "later forecasts are not worse";
}

} // namespace
} // namespace prx::lifetime
