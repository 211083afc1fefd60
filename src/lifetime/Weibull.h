#pragma once
// Two-parameter Weibull statistics of device lifetimes: the maximum-likelihood fit with
// right-censored units (devices still running), its confidence bounds, the B10 life and
// the plotting positions of a Weibull probability plot.
//
// F(t) = 1 − exp(−(t/η)^β). The fit solves the profile equation of β with a bracketed
// root search (the equation rises monotonically in β), then takes η in closed form. The
// bounds are Fisher-matrix bounds: the inverse of the observed information at the
// estimate gives the variances; β, η and every life quantile are bounded on the log scale
// (so the bounds stay positive), two-sided at the chosen confidence.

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

struct WeibullFit {
    bool valid = false;
    QString reason; // why there is no fit, for the operator
    int failures = 0;
    int suspensions = 0;
    double confidence = 0.90; // two-sided
    bool bounds_valid = false;
    double beta = 0;
    double eta = 0;
    // Variance-covariance matrix of (β, η) from the observed information.
    double var_beta = 0;
    double var_eta = 0;
    double cov_beta_eta = 0;
    Bounds beta_bounds;
    Bounds eta_bounds;
    Bounds b10; // time by which 10 % have failed
};

// A fit needs at least two failures at different times; units with a time ≤ 0 are left out.
WeibullFit FitWeibull(std::span<const LifeObservation> units, double confidence = 0.90);

// t with F(t) = p.
double WeibullQuantile(double beta, double eta, double p);
// The quantile of probability p with its Fisher-matrix bounds (on ln t).
Bounds QuantileBounds(const WeibullFit& fit, double p);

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
