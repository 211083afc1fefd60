#pragma once
// Two-parameter Weibull statistics of device lifetimes: the maximum-likelihood fit with
// right-censored units (devices still running, or stopped for another reason), its
// confidence bounds, the B10 life and the plotting positions of a Weibull probability plot.
//
// F(t) = 1 − exp(−(t/η)^β). The fit solves the profile equation of β with a bracketed
// root search (the equation rises monotonically in β), then takes η in closed form.
// The bounds shown are likelihood-ratio bounds: every value whose profile log-likelihood
// lies within a drop of the maximum. On many failures that drop is χ²(1)/2; on the few
// failures of one batch it is taken from batches drawn from the fit itself, watched as
// long as this one (a parametric bootstrap of the likelihood ratio), so the bounds hold
// what they state there too. Below kLeastFailuresForBounds failures no bound is stated, and
// below kLeastFailuresForFit no fit at all (two failures of a true β 5 give a median β of
// 14). The Fisher-matrix bounds (the inverse of the observed information, on the log
// scale) are kept for comparison: on few failures they hold far less than they state.

#include <QString>
#include <span>
#include <vector>

namespace prx::lifetime {

// One unit: the time (cycles) at which it failed, or up to which it ran without failing.
struct LifeObservation {
    double time = 0;
    bool failed = false;
};

struct Bounds {
    double lower = 0;
    double value = 0;
    double upper = 0;
};

// Failures a fit needs (at different times), and failures its bounds need to cover what
// they state (measured on simulated batches: benchmarks/bench_lifetime_study).
inline constexpr int kLeastFailuresForFit = 3;
inline constexpr int kLeastFailuresForBounds = 3;

struct WeibullFit {
    bool valid = false;
    QString reason; // why there is no fit, for the operator
    int failures = 0;
    int suspensions = 0;
    double confidence = 0.90;  // two-sided
    bool bounds_valid = false; // enough failures for the likelihood-ratio bounds
    double beta = 0;
    double eta = 0;
    // Variance-covariance matrix of (β, η) from the observed information.
    double var_beta = 0;
    double var_eta = 0;
    double cov_beta_eta = 0;
    // Likelihood-ratio bounds (when bounds_valid; else only the values are set).
    Bounds beta_bounds;
    Bounds eta_bounds;
    Bounds b10; // time by which 10 % have failed
    Bounds b50; // time by which half have failed
    // The fall of the log-likelihood the widest of these bounds needed.
    double widest_drop = 0;
    // Fisher-matrix bounds of the same.
    Bounds fisher_beta, fisher_eta, fisher_b10;
    // The units of the fit, for the bounds of further quantiles.
    std::vector<LifeObservation> units;
};

// A fit needs kLeastFailuresForFit failures, two of them at different times; units with a
// time ≤ 0 are left out.
// `least_failures_for_bounds` other than kLeastFailuresForBounds is for studies of the bounds.
WeibullFit FitWeibull(std::span<const LifeObservation> units, double confidence = 0.90,
                      int least_failures_for_bounds = kLeastFailuresForBounds);

// t with F(t) = p.
double WeibullQuantile(double beta, double eta, double p);
// The quantile of probability p with its likelihood-ratio bounds (lower and upper equal to
// the value when the fit has too few failures for bounds).
Bounds QuantileBounds(const WeibullFit& fit, double p);
// The same with Fisher-matrix bounds (on ln t, by the delta method).
Bounds FisherQuantileBounds(const WeibullFit& fit, double p);

// z with Φ(z) = p of the standard normal distribution, 0 < p < 1.
double NormalQuantile(double p);

// A failure on the probability plot: its time and its median rank. Censored units move
// the ranks of the failures after them (Johnson's adjusted ranks) and are not drawn
// themselves; the median rank is Bernard's (i − 0.3)/(n + 0.4) with the adjusted rank i.
// At equal times failures come before censored units.
struct PlotPosition {
    double time = 0;
    double probability = 0; // 0..1
};
std::vector<PlotPosition> MedianRanks(std::span<const LifeObservation> units);

// The ordinate of the Weibull plot: ln(−ln(1 − F)); the fitted line is straight there.
double WeibullPlotY(double probability);

} // namespace prx::lifetime
