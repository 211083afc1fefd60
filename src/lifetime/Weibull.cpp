#include "lifetime/Weibull.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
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
constexpr int kBootstrapBatches = 200;
constexpr quint64 kBootstrapSeed = 0x57454942554c4cULL;

// β of the maximum likelihood: bracket the root of the profile equation, then bisect
// (slower than Newton, but it cannot run away on the flat likelihoods of a few failures
// among many running devices).
std::optional<double> MaximumLikelihoodBeta(const ScaledUnits& s) {
    double lo = kMinBeta, hi = 1;
    while (ProfileEquation(s, hi) < 0 && hi < kMaxBeta)
        hi *= 2;
    if (ProfileEquation(s, hi) < 0) return std::nullopt;
    for (int i = 0; i < 200 && hi - lo > 1e-13 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (ProfileEquation(s, mid) < 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// χ²(1) quantile at `confidence`: the square of the normal quantile.
double Chi2One(double confidence) {
    const double z = NormalQuantile(0.5 + confidence / 2);
    return z * z;
}

// Log-likelihood of the scaled units with β and ln η fixed.
double LogLikelihood(const ScaledUnits& s, double beta, double log_eta) {
    double l = s.failures * (std::log(beta) - beta * log_eta) +
               (beta - 1) * s.mean_log_failure * s.failures;
    for (double u : s.u)
        l -= std::exp(beta * (std::log(u) - log_eta));
    return l;
}

// Profile log-likelihood of β (η at its best for that β).
double ProfileOfBeta(const ScaledUnits& s, double beta) {
    const double log_eta = std::log(SumPow(s, beta) / s.failures) / beta;
    return LogLikelihood(s, beta, log_eta);
}

// Profile log-likelihood of the quantile ln t_p = ln η + k / β, k = ln(−ln(1 − p)):
// the likelihood is concave in β for fixed t_p, so its maximum is the root of the
// derivative.
double ProfileOfQuantile(const ScaledUnits& s, double log_tp, double k) {
    const double r = s.failures;
    const double sum_log = s.mean_log_failure * r;
    const auto slope = [&](double beta) {
        double sum = 0;
        for (double u : s.u) {
            const double x = std::log(u) - log_tp;
            sum += std::exp(beta * x + k) * x;
        }
        return r / beta - r * log_tp + sum_log - sum;
    };
    double lo = std::log(kMinBeta), hi = std::log(kMaxBeta);
    for (int i = 0; i < 80; ++i) {
        const double mid = 0.5 * (lo + hi);
        (slope(std::exp(mid)) > 0 ? lo : hi) = mid;
    }
    const double beta = std::exp(0.5 * (lo + hi));
    return LogLikelihood(s, beta, log_tp - k / beta);
}

// The two values of x either side of `best` where `profile` has fallen by `drop` from its
// maximum there; ±infinity (in x) when it does not fall that far within `span`.
std::pair<double, double> LikelihoodInterval(const auto& profile, double best, double drop,
                                             double span) {
    const double top = profile(best);
    const auto side = [&](double direction) {
        double inside = best, outside = best + direction * span;
        if (top - profile(outside) < drop) return direction * INFINITY;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (inside + outside);
            (top - profile(mid) < drop ? inside : outside) = mid;
        }
        return 0.5 * (inside + outside);
    };
    return {side(-1), side(+1)};
}

Bounds LikelihoodQuantileBounds(const ScaledUnits& s, double beta, double eta_s, double p,
                                double drop) {
    const double k = std::log(-std::log1p(-p));
    const double log_tp = std::log(eta_s) + k / beta;
    const auto [lo, hi] =
        LikelihoodInterval([&](double x) { return ProfileOfQuantile(s, x, k); }, log_tp, drop, 30);
    return {std::exp(lo) * s.scale, std::exp(log_tp) * s.scale, std::exp(hi) * s.scale};
}

constexpr double kEtaProbability = 0.6321205588285577; // 1 − 1/e: η is that quantile

// How far the log-likelihood must fall for each bound to hold at `confidence` on a batch
// like this one: batches are drawn from the fit and watched like this one — the units
// that ran to the end until as many have failed as here, a unit stopped or removed
// earlier up to its own time — fitted again, and the likelihood ratio at the fit's values
// taken; the drop is its `confidence` quantile. On many failures this is about χ²(1)/2;
// on few, more (the bounds widen to what holds). Fixed seed: the same data give the same
// bounds.
struct Drops {
    double beta = 0, eta = 0, b10 = 0, b50 = 0;
};
Drops CalibratedDrops(const ScaledUnits& s, double beta, double eta_s, double confidence) {
    std::mt19937_64 random(kBootstrapSeed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double longest = *std::max_element(s.u.begin(), s.u.end());
    std::vector<double> watch(s.u.size());
    for (size_t i = 0; i < s.u.size(); ++i)
        watch[i] = s.failed[i] || s.u[i] >= longest * (1 - 1e-12) ? INFINITY : s.u[i];
    std::vector<double> w_beta, w_eta, w_b10, w_b50, lives(s.u.size()), failures;
    const double k10 = std::log(-std::log1p(-0.10)), k50 = std::log(-std::log1p(-0.50));
    const double log_eta = std::log(eta_s);
    for (int b = 0; b < kBootstrapBatches; ++b) {
        failures.clear();
        for (size_t i = 0; i < lives.size(); ++i) {
            lives[i] = eta_s * std::pow(-std::log(1 - uniform(random)), 1 / beta);
            if (lives[i] <= watch[i]) failures.push_back(lives[i]);
        }
        std::sort(failures.begin(), failures.end());
        const double end =
            failures.size() >= size_t(s.failures) ? failures[size_t(s.failures - 1)] : INFINITY;
        ScaledUnits d;
        std::set<double> failure_times;
        for (size_t i = 0; i < lives.size(); ++i) {
            const double until = std::min(watch[i], end);
            const bool failed = lives[i] <= until;
            d.u.push_back(std::max(1e-300, failed ? lives[i] : until));
            d.failed.push_back(failed);
            if (failed) {
                ++d.failures;
                d.mean_log_failure += std::log(d.u.back());
                failure_times.insert(d.u.back());
            }
        }
        if (d.failures < 2 || failure_times.size() < 2) continue;
        d.mean_log_failure /= d.failures;
        const std::optional<double> b_hat = MaximumLikelihoodBeta(d);
        if (!b_hat) continue;
        const double top = ProfileOfBeta(d, *b_hat);
        w_beta.push_back(top - ProfileOfBeta(d, beta));
        w_eta.push_back(top - ProfileOfQuantile(d, log_eta, 0));
        w_b10.push_back(top - ProfileOfQuantile(d, log_eta + k10 / beta, k10));
        w_b50.push_back(top - ProfileOfQuantile(d, log_eta + k50 / beta, k50));
    }
    const double fallback = Chi2One(confidence) / 2;
    const auto quantile = [&](std::vector<double>& w) {
        if (w.size() < kBootstrapBatches / 2) return fallback;
        const auto at = static_cast<std::ptrdiff_t>(confidence * double(w.size() - 1));
        std::nth_element(w.begin(), w.begin() + at, w.end());
        return std::max(fallback, w[static_cast<size_t>(at)]);
    };
    return {quantile(w_beta), quantile(w_eta), quantile(w_b10), quantile(w_b50)};
}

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

Bounds FisherQuantileBounds(const WeibullFit& fit, double p) {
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

Bounds QuantileBounds(const WeibullFit& fit, double p) {
    if (!fit.valid) return {};
    const double t = WeibullQuantile(fit.beta, fit.eta, p);
    if (!fit.bounds_valid) return {t, t, t};
    if (p == 0.5) return fit.b50;
    if (p == 0.1) return fit.b10;
    // Other quantiles: the widest drop the batch needed for any of its bounds.
    const ScaledUnits s = Scale(fit.units);
    return LikelihoodQuantileBounds(s, fit.beta, fit.eta / s.scale, p, fit.widest_drop);
}

WeibullFit FitWeibull(std::span<const LifeObservation> units, double confidence,
                      int least_failures_for_bounds) {
    WeibullFit fit;
    fit.confidence = confidence;
    const ScaledUnits s = Scale(units);
    fit.failures = s.failures;
    fit.suspensions = static_cast<int>(s.u.size()) - s.failures;
    std::set<double> failure_times;
    for (size_t i = 0; i < s.u.size(); ++i)
        if (s.failed[i]) failure_times.insert(s.u[i]);
    if (fit.failures < std::min(kLeastFailuresForFit, least_failures_for_bounds) ||
        failure_times.size() < 2) {
        fit.reason = QStringLiteral("Zu wenige Ausfälle für eine Weibull-Auswertung "
                                    "(mindestens %1, zwei davon zu verschiedenen Zyklen).")
                         .arg(kLeastFailuresForFit);
        return fit;
    }

    const std::optional<double> root = MaximumLikelihoodBeta(s);
    if (!root) {
        fit.reason = QStringLiteral("Die Weibull-Auswertung konvergiert nicht.");
        return fit;
    }
    const double beta = *root;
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
    fit.units.assign(units.begin(), units.end());

    const double z = NormalQuantile(0.5 + confidence / 2);
    fit.fisher_beta = LogBounds(fit.beta, fit.var_beta, z);
    fit.fisher_eta = LogBounds(fit.eta, fit.var_eta, z);
    fit.fisher_b10 = FisherQuantileBounds(fit, 0.10);

    fit.bounds_valid = fit.failures >= least_failures_for_bounds;
    if (!fit.bounds_valid) {
        fit.beta_bounds = {beta, beta, beta};
        fit.eta_bounds = {fit.eta, fit.eta, fit.eta};
        const double b10 = WeibullQuantile(beta, fit.eta, 0.10);
        fit.b10 = {b10, b10, b10};
        const double b50 = WeibullQuantile(beta, fit.eta, 0.50);
        fit.b50 = {b50, b50, b50};
        return fit;
    }
    const Drops drops = CalibratedDrops(s, beta, eta_s, confidence);
    fit.widest_drop = std::max({drops.beta, drops.eta, drops.b10, drops.b50});
    const auto [beta_low, beta_high] = LikelihoodInterval(
        [&](double x) { return ProfileOfBeta(s, std::exp(x)); }, std::log(beta), drops.beta, 12);
    fit.beta_bounds = {std::exp(beta_low), beta, std::exp(beta_high)};
    fit.eta_bounds = LikelihoodQuantileBounds(s, beta, eta_s, kEtaProbability, drops.eta);
    fit.b10 = LikelihoodQuantileBounds(s, beta, eta_s, 0.10, drops.b10);
    fit.b50 = LikelihoodQuantileBounds(s, beta, eta_s, 0.50, drops.b50);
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
