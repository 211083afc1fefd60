#include "lifetime/Weibull.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace prx::lifetime {

namespace {

// The units with a usable time, times divided by the longest one so that u^β neither
// overflows nor loses the short times for any β the search tries.
struct ScaledUnits {
    std::vector<double> u;
    std::vector<bool> failed;
    double scale = 1;
    int failures = 0;
    double mean_log_failure = 0;
};

ScaledUnits Scale(std::span<const LifeObservation> units) {
    ScaledUnits s;
    for (const LifeObservation& unit : units)
        if (unit.time > 0 && std::isfinite(unit.time)) s.scale = std::max(s.scale, unit.time);
    for (const LifeObservation& unit : units) {
        if (!(unit.time > 0) || !std::isfinite(unit.time)) continue;
        s.u.push_back(unit.time / s.scale);
        s.failed.push_back(unit.failed);
        if (unit.failed) {
            ++s.failures;
            s.mean_log_failure += std::log(unit.time / s.scale);
        }
    }
    if (s.failures > 0) s.mean_log_failure /= s.failures;
    return s;
}

// The profile likelihood equation of β; rises monotonically from −∞, its root is the
// estimate.
double ProfileEquation(const ScaledUnits& s, double beta) {
    double sum = 0, sum_log = 0;
    for (double u : s.u) {
        const double p = std::pow(u, beta);
        sum += p;
        sum_log += p * std::log(u);
    }
    return sum_log / sum - 1.0 / beta - s.mean_log_failure;
}

double SumPow(const ScaledUnits& s, double beta) {
    double sum = 0;
    for (double u : s.u)
        sum += std::pow(u, beta);
    return sum;
}

Bounds LogBounds(double value, double variance, double z) {
    const double spread = std::exp(z * std::sqrt(std::max(variance, 0.0)) / value);
    return {value / spread, value, value * spread};
}

constexpr double kMinBeta = 1e-3;
constexpr double kMaxBeta = 1e3;

} // namespace

double NormalQuantile(double p) {
    // Bisection on Φ, which erfc gives to full precision in both tails.
    double lo = -40, hi = 40;
    for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
        const double mid = 0.5 * (lo + hi);
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double WeibullQuantile(double beta, double eta, double p) {
    return eta * std::pow(-std::log1p(-p), 1.0 / beta);
}

double WeibullPlotY(double probability) {
    return std::log(-std::log1p(-probability));
}

Bounds QuantileBounds(const WeibullFit& fit, double p) {
    if (!fit.valid) return {};
    const double k = std::log(-std::log1p(-p));
    const double t = fit.eta * std::exp(k / fit.beta);
    // ln t = ln η + k/β: its variance by the delta method.
    const double d_eta = 1.0 / fit.eta;
    const double d_beta = -k / (fit.beta * fit.beta);
    const double variance = d_eta * d_eta * fit.var_eta + d_beta * d_beta * fit.var_beta +
                            2 * d_eta * d_beta * fit.cov_beta_eta;
    const double z = NormalQuantile(0.5 + fit.confidence / 2);
    const double spread = std::exp(z * std::sqrt(std::max(variance, 0.0)));
    return {t / spread, t, t * spread};
}

WeibullFit FitWeibull(std::span<const LifeObservation> units, double confidence) {
    WeibullFit fit;
    fit.confidence = confidence;
    const ScaledUnits s = Scale(units);
    fit.failures = s.failures;
    fit.suspensions = static_cast<int>(s.u.size()) - s.failures;
    std::set<double> failure_times;
    for (size_t i = 0; i < s.u.size(); ++i)
        if (s.failed[i]) failure_times.insert(s.u[i]);
    if (failure_times.size() < 2) {
        fit.reason = QStringLiteral("Zu wenige Ausfälle für eine Weibull-Auswertung "
                                    "(mindestens zwei zu verschiedenen Zyklen).");
        return fit;
    }

    // Bracket the root, then bisect: slower than Newton but it cannot run away on the
    // flat likelihoods of a few failures among many running devices.
    double lo = kMinBeta, hi = 1;
    while (ProfileEquation(s, hi) < 0 && hi < kMaxBeta)
        hi *= 2;
    if (ProfileEquation(s, hi) < 0) {
        fit.reason = QStringLiteral("Die Weibull-Auswertung konvergiert nicht.");
        return fit;
    }
    for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (ProfileEquation(s, mid) < 0 ? lo : hi) = mid;
    }
    const double beta = 0.5 * (lo + hi);
    const double r = s.failures;
    const double eta_s = std::pow(SumPow(s, beta) / r, 1.0 / beta);

    // Observed information (negative Hessian of the log-likelihood) at the estimate.
    double sz = 0, szl = 0, szll = 0;
    for (double u : s.u) {
        const double l = std::log(u / eta_s);
        const double z = std::pow(u / eta_s, beta);
        sz += z;
        szl += z * l;
        szll += z * l * l;
    }
    const double h_bb = -r / (beta * beta) - szll;
    const double h_ee = r * beta / (eta_s * eta_s) - beta * (beta + 1) / (eta_s * eta_s) * sz;
    const double h_be = -r / eta_s + sz / eta_s + beta / eta_s * szl;
    const double f_bb = -h_bb, f_ee = -h_ee, f_be = -h_be;
    const double det = f_bb * f_ee - f_be * f_be;
    if (!(det > 0) || !std::isfinite(det)) {
        fit.reason = QStringLiteral("Die Weibull-Auswertung ist nicht bestimmt.");
        return fit;
    }
    fit.beta = beta;
    fit.eta = eta_s * s.scale;
    fit.var_beta = f_ee / det;
    fit.var_eta = f_bb / det * s.scale * s.scale;
    fit.cov_beta_eta = -f_be / det * s.scale;
    fit.valid = true;
    fit.bounds_valid = true;

    const double z = NormalQuantile(0.5 + confidence / 2);
    fit.beta_bounds = LogBounds(fit.beta, fit.var_beta, z);
    fit.eta_bounds = LogBounds(fit.eta, fit.var_eta, z);
    fit.b10 = QuantileBounds(fit, 0.10);
    return fit;
}

std::vector<PlotPosition> MedianRanks(std::span<const LifeObservation> units) {
    std::vector<LifeObservation> sorted;
    for (const LifeObservation& unit : units)
        if (unit.time > 0 && std::isfinite(unit.time)) sorted.push_back(unit);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LifeObservation& a, const LifeObservation& b) {
                         if (a.time != b.time) return a.time < b.time;
                         return a.failed && !b.failed;
                     });
    const double n = static_cast<double>(sorted.size());
    std::vector<PlotPosition> points;
    double rank = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (!sorted[i].failed) continue;
        const double reverse_rank = n - static_cast<double>(i);
        rank += (n + 1 - rank) / (1 + reverse_rank);
        points.push_back({sorted[i].time, (rank - 0.3) / (n + 0.4)});
    }
    return points;
}

} // namespace prx::lifetime
