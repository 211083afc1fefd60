// The Weibull statistics against published maximum-likelihood fits, complete and
// censored, their Fisher-matrix bounds, the plotting positions and the lifetime models.

#include "lifetime/Weibull.h"
#include "lifetime/LifetimeAnalysis.h"
#include "lifetime/LifetimeModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace prx::lifetime {
namespace {

std::vector<LifeObservation> Failures(std::initializer_list<double> times) {
    std::vector<LifeObservation> units;
    for (double t : times)
        units.push_back({t, true});
    return units;
}

// Relative agreement to three significant digits.
void ExpectSig3(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, std::abs(expected) * 5e-4) << what;
}

// Complete data: six units failing at 16, 34, 53, 75, 93 and 120 h (Kececioglu's example
// in ReliaSoft's Life Data Analysis Reference, "Weibull Parameter Estimation", maximum
// likelihood example): β = 1.933, η = 73.526, Var(β) = 0.4211, Cov(β, η) = 3.272,
// Var(η) = 266.646.
TEST(WeibullFit, CompleteDataReproducesThePublishedFitAndCovariance) {
    const auto units = Failures({93, 34, 16, 120, 53, 75});
    const WeibullFit fit = FitWeibull(units);
    ASSERT_TRUE(fit.valid) << fit.reason.toStdString();
    EXPECT_EQ(fit.failures, 6);
    EXPECT_EQ(fit.suspensions, 0);
    ExpectSig3(fit.beta, 1.933, "beta");
    ExpectSig3(fit.eta, 73.526, "eta");
    ExpectSig3(fit.var_beta, 0.4211, "Var beta");
    ExpectSig3(fit.cov_beta_eta, 3.272, "Cov");
    ExpectSig3(fit.var_eta, 266.646, "Var eta");
}

// Right-censored data: ten failures at 54 … 386 h and ten units removed unfailed at
// 500 h (NIST/SEMATECH e-Handbook of Statistical Methods, 8.4.1.3 "Reliability analysis
// using Weibull data"): β = 1.7208, η = 606.5280.
std::vector<LifeObservation> NistCensored() {
    auto units = Failures({54, 187, 216, 240, 244, 335, 361, 373, 375, 386});
    for (int i = 0; i < 10; ++i)
        units.push_back({500, false});
    return units;
}

TEST(WeibullFit, CensoredDataReproducesThePublishedFit) {
    const auto units = NistCensored();
    const WeibullFit fit = FitWeibull(units);
    ASSERT_TRUE(fit.valid);
    EXPECT_EQ(fit.failures, 10);
    EXPECT_EQ(fit.suspensions, 10);
    ExpectSig3(fit.beta, 1.7208, "beta");
    ExpectSig3(fit.eta, 606.528, "eta");
}

// The 90 % two-sided Fisher-matrix bounds (log-transformed; kept beside the likelihood-ratio
// bounds the page states) and B10 with its bounds on
// ln t (delta method), for both data sets above. Expected values computed independently
// in Python/NumPy from the published covariance matrix (complete set) and from a separate
// implementation of the censored likelihood (censored set); z = 1.644854.
struct BoundsCase {
    const char* name;
    std::vector<LifeObservation> units;
    Bounds beta, eta, b10;
};

TEST(WeibullFit, BoundsAndB10MatchIndependentlyComputedValues) {
    const BoundsCase cases[] = {
        {"complete",
         Failures({16, 34, 53, 75, 93, 120}),
         {1.11252, 1.93268, 3.35747},
         {51.0261, 73.5261, 105.947},
         {9.98780, 22.9487, 52.7287}},
        {"censored",
         NistCensored(),
         {1.06481, 1.72080, 2.78091},
         {432.249, 606.528, 851.073},
         {93.4247, 164.022, 287.968}},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WeibullFit fit = FitWeibull(c.units, 0.90);
        ASSERT_TRUE(fit.valid);
        ExpectSig3(fit.fisher_beta.lower, c.beta.lower, "beta lower");
        ExpectSig3(fit.fisher_beta.upper, c.beta.upper, "beta upper");
        ExpectSig3(fit.fisher_eta.lower, c.eta.lower, "eta lower");
        ExpectSig3(fit.fisher_eta.upper, c.eta.upper, "eta upper");
        ExpectSig3(fit.fisher_b10.lower, c.b10.lower, "B10 lower");
        ExpectSig3(fit.fisher_b10.value, c.b10.value, "B10");
        ExpectSig3(fit.fisher_b10.upper, c.b10.upper, "B10 upper");
        ExpectSig3(fit.b10.value, c.b10.value, "B10 of the likelihood-ratio bounds");
        // The likelihood-ratio bounds lie around the same estimates.
        for (const Bounds* b : {&fit.beta_bounds, &fit.eta_bounds, &fit.b10, &fit.b50}) {
            EXPECT_LT(b->lower, b->value);
            EXPECT_GT(b->upper, b->value);
        }
        // B10 is the 10 % quantile of the fitted distribution.
        EXPECT_NEAR(1 - std::exp(-std::pow(fit.b10.value / fit.eta, fit.beta)), 0.10, 1e-12);
    }
}

TEST(WeibullFit, CycleCountsOfMillionsGiveTheSameShapeAndAScaledEta) {
    // Devices live millions of cycles: the fit must not overflow or lose precision there.
    const auto small = NistCensored();
    std::vector<LifeObservation> large;
    for (const LifeObservation& u : small)
        large.push_back({u.time * 1e5, u.failed});
    const WeibullFit a = FitWeibull(small);
    const WeibullFit b = FitWeibull(large);
    ASSERT_TRUE(a.valid && b.valid);
    EXPECT_NEAR(b.beta, a.beta, 1e-9 * a.beta);
    EXPECT_NEAR(b.eta, a.eta * 1e5, 1e-9 * b.eta);
    EXPECT_NEAR(b.b10.upper, a.b10.upper * 1e5, 1e-8 * b.b10.upper);
}

TEST(WeibullFit, TooFewFailuresGiveNoFitButAReason) {
    const std::vector<std::vector<LifeObservation>> cases = {
        {},
        {{1000, true}, {2000, false}, {3000, false}},
        {{1000, true}, {1000, true}, {1000, true}, {3000, false}}, // all at the same cycle
        {{0, true}, {1000, true}, {2000, true}},                   // a time of 0 is no observation
        // Two failures: a fit whose β is mostly noise (median 14 for a true 5).
        {{1000, true}, {2000, true}, {3000, false}, {3000, false}},
    };
    for (const auto& units : cases) {
        const WeibullFit fit = FitWeibull(units);
        EXPECT_FALSE(fit.valid);
        EXPECT_TRUE(fit.reason.contains(QStringLiteral("mindestens 3")))
            << fit.reason.toStdString();
    }
    EXPECT_TRUE(FitWeibull(Failures({1000, 2000, 2500})).valid);
}

// Batches of 12 lives of Weibull(5, 1 500 000) started together and looked at when the
// third has failed (the rest censored there), 150 seeded batches: the likelihood-ratio
// bounds of B50 and β hold their 90 % within ±5 %; the Fisher-matrix bounds of the same
// fits hold far less.
TEST(WeibullFit, BoundsOnThreeFailuresHoldWhatTheyState) {
    constexpr double kBeta = 5, kEta = 1.5e6;
    const double b50 = WeibullQuantile(kBeta, kEta, 0.5);
    std::mt19937_64 random(4711);
    std::weibull_distribution<double> draw(kBeta, kEta);
    constexpr int kBatches = 150;
    int b50_in = 0, beta_in = 0, fisher_in = 0;
    for (int b = 0; b < kBatches; ++b) {
        std::vector<double> lives(12);
        for (double& t : lives)
            t = draw(random);
        std::vector<double> sorted = lives;
        std::sort(sorted.begin(), sorted.end());
        std::vector<LifeObservation> units;
        for (double t : lives)
            units.push_back({std::min(t, sorted[2]), t <= sorted[2]});
        const WeibullFit fit = FitWeibull(units);
        ASSERT_TRUE(fit.valid && fit.bounds_valid);
        b50_in += fit.b50.lower <= b50 && b50 <= fit.b50.upper;
        beta_in += fit.beta_bounds.lower <= kBeta && kBeta <= fit.beta_bounds.upper;
        const Bounds fisher = FisherQuantileBounds(fit, 0.5);
        fisher_in += fisher.lower <= b50 && b50 <= fisher.upper;
    }
    RecordProperty("b50_coverage_pct", 100 * b50_in / kBatches);
    EXPECT_GE(b50_in, kBatches * 85 / 100);
    EXPECT_LE(b50_in, kBatches * 95 / 100);
    EXPECT_GE(beta_in, kBatches * 85 / 100);
    EXPECT_LE(beta_in, kBatches * 95 / 100);
    EXPECT_LT(fisher_in, kBatches * 75 / 100);
}

TEST(MedianRanks, BernardForCompleteDataAndJohnsonAdjustedRanksAroundSuspensions) {
    // Complete: (i − 0.3)/(n + 0.4).
    const auto complete = MedianRanks(Failures({30, 10, 20}));
    ASSERT_EQ(complete.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(complete[i].time, 10.0 * double(i + 1));
        EXPECT_NEAR(complete[i].probability, (double(i) + 1 - 0.3) / 3.4, 1e-12);
    }
    // 10 F, 20 S, 30 F, 40 F: adjusted ranks 1, 1 + 4/3, 7/3 + (5 − 7/3)/2 = 11/3.
    const std::vector<LifeObservation> censored = {{40, true}, {20, false}, {10, true}, {30, true}};
    const auto points = MedianRanks(censored);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[0].probability, (1 - 0.3) / 4.4, 1e-12);
    EXPECT_NEAR(points[1].probability, (7.0 / 3 - 0.3) / 4.4, 1e-12);
    EXPECT_NEAR(points[2].probability, (11.0 / 3 - 0.3) / 4.4, 1e-12);
    // A failure and a suspension at the same cycle: the failure ranks first.
    const auto tied = MedianRanks(std::vector<LifeObservation>{{10, false}, {10, true}});
    ASSERT_EQ(tied.size(), 1u);
    EXPECT_NEAR(tied[0].probability, (1 - 0.3) / 2.4, 1e-12);
}

TEST(NormalQuantile, KnownQuantiles) {
    EXPECT_NEAR(NormalQuantile(0.95), 1.6448536269514722, 1e-9);
    EXPECT_NEAR(NormalQuantile(0.975), 1.959963984540054, 1e-9);
    EXPECT_NEAR(NormalQuantile(0.5), 0.0, 1e-12);
}

// LESIT and CIPS 2008 with their published constants; values evaluated independently in
// Python (kelvin = °C + 273.15 for LESIT, + 273 as CIPS 2008 publishes it).
TEST(LifetimeModels, PublishedConstantsGiveTheIndependentlyEvaluatedLives) {
    ExpectSig3(LesitCycles(80, 100), 17096.1, "LESIT 80 K, 100 °C");
    ExpectSig3(LesitCycles(50, 75), 725220, "LESIT 50 K, 75 °C");
    ExpectSig3(Cips2008Cycles(80, 40, 2, 10, 1200, 400), 234283, "CIPS 2008");
    // A larger swing always shortens the life.
    EXPECT_LT(LesitCycles(100, 100), LesitCycles(80, 100));
}

TEST(LifetimeModels, PredictionsNameWhatIsMissing) {
    const ModelPrediction lesit = PredictLesit(60.0, 90.0);
    EXPECT_TRUE(lesit.computable);
    EXPECT_EQ(lesit.name, QStringLiteral("LESIT"));
    EXPECT_TRUE(lesit.parameters.contains(QStringLiteral("302500")));
    EXPECT_FALSE(PredictLesit(std::nullopt, 90.0).computable);

    Cips2008Inputs in;
    in.delta_tj = 80;
    in.tj_min_celsius = 40;
    in.load_time_s = 2;
    const ModelPrediction partial = PredictCips2008(in);
    EXPECT_FALSE(partial.computable);
    EXPECT_EQ(partial.missing,
              QStringLiteral("Strom je Bonddraht, Spannungsklasse, Bonddrahtdurchmesser"));
    in.current_per_wire_a = 10;
    in.voltage_class_v = 1200;
    in.wire_diameter_um = 400;
    const ModelPrediction full = PredictCips2008(in);
    ASSERT_TRUE(full.computable);
    ExpectSig3(full.cycles, 234283, "CIPS 2008");
}

// A prediction whose inputs lie outside the data of its model says so; one inside does not.
TEST(LifetimeModels, PredictionsOutsideTheModelsDataAreMarked) {
    EXPECT_TRUE(PredictLesit(60.0, 70.0).out_of_range.isEmpty());
    const ModelPrediction hot = PredictLesit(95.0, 90.0);
    EXPECT_EQ(hot.out_of_range,
              QStringLiteral("ΔTj = 95,0 K (Daten 30–80 K), Tm = 90,0 °C (Daten 60–80 °C)"));
    EXPECT_TRUE(PredictionText(hot).contains(QStringLiteral("außerhalb des Modellbereichs")));
    Cips2008Inputs in{80.0, 40.0, 0.5, 10.0, 1200.0, 400.0};
    EXPECT_EQ(PredictCips2008(in).out_of_range, QStringLiteral("ton = 0,5 s (Daten 1–15 s)"));
    in.load_time_s = 2;
    EXPECT_TRUE(PredictCips2008(in).out_of_range.isEmpty());
    EXPECT_FALSE(PredictionText(PredictCips2008(in)).contains(QStringLiteral("außerhalb")));
}

} // namespace
} // namespace prx::lifetime
