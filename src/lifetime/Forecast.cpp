#include "lifetime/Forecast.h"

#include "lifetime/Weibull.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace prx::lifetime {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Grid of the batch's q: 0 (straight) and kShapeSteps values from kShapeLow to kShapeHigh.
constexpr int kShapeSteps = 24;
constexpr double kShapeLow = 0.01;
constexpr double kShapeHigh = 300;
// Grid of a device's scale, as v = last cycle / Nf, from kScaleLow to just below the pole.
constexpr int kScaleSteps = 32;
constexpr double kScaleLow = 1e-3;
// A failed device's curve is fitted up to this share of its Nf: its very end (the last
// bond wires lifting, the confirmation) is no longer the common curve.
constexpr double kFailedCurveEnd = 0.97;
// The scatter of one record is never taken below this share of the limit: a curve without
// noise would otherwise outweigh every other.
constexpr double kLeastScatter = 1e-3;
constexpr int kLeastGroups = 8;
// The end-of-life rule's accuracy, one standard deviation in shares of the life, as
// measured on simulated batches (90 % of the Nf within ±1 % of the life).
constexpr double kNfAccuracy = 0.01 / 1.645;

double GoldenMinimum(double lo, double hi, const auto& f, int steps = 30) {
    const double g = (std::sqrt(5.0) - 1) / 2;
    double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
    double fa = f(a), fb = f(b);
    for (int i = 0; i < steps; ++i) {
        if (fa < fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - g * (hi - lo);
            fa = f(a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + g * (hi - lo);
            fb = f(b);
        }
    }
    return fa < fb ? a : b;
}

double ShapeAt(int step) {
    if (step <= 0) return 0;
    return kShapeLow * std::pow(kShapeHigh / kShapeLow, double(step - 1) / (kShapeSteps - 1));
}

// Weighted squared misfit of the curve against s(n / nf; q) plus the best offset, in units
// of the curve's scatter.
double Misfit(const WearCurve& c, double nf, double q, double* offset = nullptr) {
    double sw = 0, sd = 0;
    for (size_t i = 0; i < c.cycle.size(); ++i) {
        sw += c.weight[i];
        sd += c.weight[i] * (c.share[i] - WearShape(c.cycle[i] / nf, q));
    }
    const double delta = sw > 0 ? sd / sw : 0;
    double sse = 0;
    for (size_t i = 0; i < c.cycle.size(); ++i) {
        const double e = c.share[i] - delta - WearShape(c.cycle[i] / nf, q);
        sse += c.weight[i] * e * e;
    }
    if (offset) *offset = delta;
    return sse / (c.scatter * c.scatter);
}

// Student's t quantile, by bisection on the regularised incomplete beta function's
// continued fraction (dof ≥ 1).
double StudentQuantile(double p, int dof) {
    const auto cdf = [dof](double t) {
        const double x = dof / (dof + t * t);
        // I_x(a, b) with a = dof/2, b = 1/2 by Lentz's continued fraction.
        const double a = dof / 2.0, b = 0.5;
        const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                      a * std::log(x) + b * std::log1p(-x)) /
                             a;
        double f = 1, c = 1, d = 0;
        for (int i = 0; i <= 300; ++i) {
            const int m = i / 2;
            double numerator;
            if (i == 0)
                numerator = 1;
            else if (i % 2 == 0)
                numerator = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
            else
                numerator = -((a + m) * (a + b + m) * x) / ((a + 2 * m) * (a + 2 * m + 1));
            d = 1 + numerator * d;
            d = std::abs(d) < 1e-30 ? 1e-30 : d;
            d = 1 / d;
            c = 1 + numerator / c;
            c = std::abs(c) < 1e-30 ? 1e-30 : c;
            const double cd = c * d;
            f *= cd;
            if (std::abs(1 - cd) < 1e-14) break;
        }
        const double tail = front * (f - 1) / 2; // P(T > |t|)
        return t >= 0 ? 1 - tail : tail;
    };
    double lo = 0, hi = 1e3;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (cdf(mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

LifeCriterion FailingCurveOf(LifeCriterion criterion) {
    switch (criterion) {
    case LifeCriterion::VfRise:
    case LifeCriterion::VfStop:
    case LifeCriterion::VfAndRthRise:
        return LifeCriterion::VfRise;
    case LifeCriterion::RthRise:
    case LifeCriterion::RthStop:
        return LifeCriterion::RthRise;
    case LifeCriterion::None:
        break;
    }
    return LifeCriterion::None;
}

struct Curves {
    WearCurve vf, rth;
    const WearCurve& Of(LifeCriterion criterion) const {
        return criterion == LifeCriterion::VfRise ? vf : rth;
    }
};

Curves CurvesOf(const RiseSeries& rises, const EndOfLifeRule& rule, double up_to) {
    const double settling = rule.reference.settling_cycles;
    return {
        CurveOf(rises.cycle, rises.vf, rule.vf_rise_pct, settling, LifeCriterion::VfRise, up_to),
        CurveOf(rises.cycle, rises.rth, rule.rth_rise_pct, settling, LifeCriterion::RthRise,
                up_to)};
}

// A curve cut off at `cycle`, for the failed devices seen as they stood earlier.
WearCurve CutAt(const WearCurve& c, double cycle) {
    WearCurve cut;
    cut.scatter = c.scatter;
    cut.criterion = c.criterion;
    for (size_t i = 0; i < c.cycle.size() && c.cycle[i] <= cycle; ++i) {
        cut.cycle.push_back(c.cycle[i]);
        cut.share.push_back(c.share[i]);
        cut.weight.push_back(c.weight[i]);
        cut.last_cycle = c.cycle[i];
    }
    return cut;
}

// The batch's misfit over every curve at q.
double BatchMisfit(const std::vector<FailedCurve>& failed, const std::vector<WearCurve>& running,
                   double q) {
    double sum = 0;
    for (const FailedCurve& f : failed)
        sum += Misfit(f.curve, f.nf, q);
    for (const WearCurve& c : running) {
        const double nf = FitScale(c, q);
        if (std::isfinite(nf)) sum += Misfit(c, nf, q);
    }
    return sum;
}

} // namespace

double WearShape(double u, double q) {
    const double d = 1 + q * (1 - u);
    return d > 0 ? u / d : kInfinity;
}

WearCurve CurveOf(const std::vector<double>& cycles, const std::vector<double>& rises,
                  double limit_pct, double settling_cycles, LifeCriterion criterion,
                  double up_to_cycle) {
    WearCurve c;
    c.criterion = criterion;
    std::vector<double> n, r;
    const size_t count = std::min(cycles.size(), rises.size());
    for (size_t i = 0; i < count; ++i) {
        if (cycles[i] > up_to_cycle) break;
        if (cycles[i] <= settling_cycles || std::isnan(rises[i])) continue;
        n.push_back(cycles[i]);
        r.push_back(rises[i] / limit_pct);
    }
    if (n.size() < 2 * kLeastGroups) return c;
    // The scatter of one record from the differences of neighbours (a trend cancels out),
    // robustly: the median absolute difference.
    std::vector<double> diffs;
    diffs.reserve(r.size());
    for (size_t i = 1; i < r.size(); ++i)
        diffs.push_back(std::abs(r[i] - r[i - 1]));
    std::nth_element(diffs.begin(), diffs.begin() + std::ptrdiff_t(diffs.size() / 2), diffs.end());
    c.scatter = std::max(kLeastScatter, diffs[diffs.size() / 2] / (0.6745 * std::sqrt(2.0)));
    const size_t groups = std::min<size_t>(n.size(), kForecastBuckets);
    for (size_t g = 0; g < groups; ++g) {
        const size_t begin = g * n.size() / groups, end = (g + 1) * n.size() / groups;
        double sn = 0, sr = 0;
        for (size_t i = begin; i < end; ++i) {
            sn += n[i];
            sr += r[i];
        }
        const auto w = static_cast<double>(end - begin);
        c.cycle.push_back(sn / w);
        c.share.push_back(sr / w);
        c.weight.push_back(w);
    }
    c.last_cycle = n.back();
    return c;
}

double FitScale(const WearCurve& c, double q, double* offset) {
    if (c.cycle.size() < kLeastGroups || !(c.last_cycle > 0)) return kNoValue;
    // v = last cycle / Nf; the pole of the shape must lie beyond the last record.
    const double v_high = (q > 0 ? 1 + 1 / q : 1e6) * (1 - 1e-6);
    const double v_top = std::min(v_high, 1e3);
    const auto misfit = [&](double log_v) { return Misfit(c, c.last_cycle / std::exp(log_v), q); };
    double best = std::log(kScaleLow), best_sse = misfit(best);
    const double lo = std::log(kScaleLow), hi = std::log(v_top);
    for (int i = 1; i <= kScaleSteps; ++i) {
        const double x = lo + (hi - lo) * i / kScaleSteps;
        const double sse = misfit(x);
        if (sse < best_sse) {
            best_sse = sse;
            best = x;
        }
    }
    const double step = (hi - lo) / kScaleSteps;
    const double x = GoldenMinimum(std::max(lo, best - step), std::min(hi, best + step), misfit);
    const double v = std::exp(misfit(x) < best_sse ? x : best);
    // At the grid's low end the curve is flat: nothing bounds its Nf.
    if (v <= kScaleLow * 1.0001) return kNoValue;
    const double nf = c.last_cycle / v;
    if (offset) Misfit(c, nf, q, offset);
    return nf;
}

bool RisesSignificantly(const WearCurve& c) {
    const size_t m = c.cycle.size();
    if (m < kLeastGroups) return false;
    double sw = 0, sn = 0, sr = 0;
    for (size_t i = 0; i < m; ++i) {
        sw += c.weight[i];
        sn += c.weight[i] * c.cycle[i];
        sr += c.weight[i] * c.share[i];
    }
    const double mn = sn / sw, mr = sr / sw;
    double snn = 0, snr = 0;
    for (size_t i = 0; i < m; ++i) {
        snn += c.weight[i] * (c.cycle[i] - mn) * (c.cycle[i] - mn);
        snr += c.weight[i] * (c.cycle[i] - mn) * (c.share[i] - mr);
    }
    if (!(snn > 0)) return false;
    const double slope = snr / snn;
    // The group means scatter by the records' scatter over √(records in the group); a
    // curved rise adds to the residuals, so the scatter is the larger of the two.
    double sse = 0;
    for (size_t i = 0; i < m; ++i) {
        const double e = c.share[i] - mr - slope * (c.cycle[i] - mn);
        sse += c.weight[i] * e * e;
    }
    const double scatter = std::max(c.scatter, std::sqrt(sse / double(m - 2)));
    const double t = slope / (scatter / std::sqrt(snn));
    return t > NormalQuantile(kTrendLevel);
}

double BatchShape(const std::vector<FailedCurve>& failed, const std::vector<WearCurve>& running) {
    const auto total = [&](double q) { return BatchMisfit(failed, running, q); };
    int best = 0;
    double best_total = total(0);
    for (int step = 1; step <= kShapeSteps; ++step) {
        const double t = total(ShapeAt(step));
        if (t < best_total) {
            best_total = t;
            best = step;
        }
    }
    if (best == 0) return 0;
    const auto log_total = [&](double x) { return total(std::exp(x)); };
    const double lo = std::log(ShapeAt(std::max(1, best - 1)));
    const double hi = std::log(ShapeAt(std::min(kShapeSteps, best + 1)));
    const double x = GoldenMinimum(lo, hi, log_total, 16);
    return log_total(x) < best_total ? std::exp(x) : ShapeAt(best);
}

namespace {

// The mean share of the limit over the last tenth of a curve: how far the rise has come.
double LatestShare(const WearCurve& c) {
    const size_t m = c.cycle.size();
    if (m == 0) return -kInfinity;
    const size_t from = m - std::max<size_t>(1, m / 10);
    double sw = 0, ss = 0;
    for (size_t i = from; i < m; ++i) {
        sw += c.weight[i];
        ss += c.weight[i] * c.share[i];
    }
    return ss / sw;
}

// What the batch shows of one criterion's wear: its shape and how well that is known, and
// the failed devices' curves.
struct CriterionShape {
    std::vector<FailedCurve> failed;
    std::vector<WearCurve> running;
    double q = 0;
};

// The interval of a forecast: as wide as the same forecast, cut off at the same share of
// life, missed the batch's failed devices of the criterion (a prediction interval from
// their misses on the log scale, Student's t); the forecast is corrected by their mean miss.
void SetInterval(LifeForecast& f, const WearCurve& curve, const CriterionShape& shape, double now) {
    const double stage = now / f.nf;
    std::vector<double> misses;
    bool unbounded = false;
    for (const FailedCurve& g : shape.failed) {
        const WearCurve cut = CutAt(g.curve, stage * g.nf);
        const double nf = RisesSignificantly(cut) ? FitScale(cut, shape.q) : kNoValue;
        if (!std::isfinite(nf)) {
            // Not yet forecast at that stage: its miss is unbounded.
            unbounded = true;
            continue;
        }
        misses.push_back(std::log(nf / g.nf));
    }
    const auto k = static_cast<int>(misses.size());
    f.calibration_failures = k;
    // The records' scatter alone promises far more than a device keeps: each one's curve
    // reaches its limit a little early or late. Without failed devices to show how much,
    // no interval is stated.
    if (k < kIntervalFailures) {
        f.reason = QStringLiteral("Bereich ab %1 Ausfällen durch %2")
                       .arg(kIntervalFailures)
                       .arg(curve.criterion == LifeCriterion::VfRise ? QStringLiteral("VF")
                                                                     : QStringLiteral("Rth"));
        return;
    }
    double mean = 0;
    for (double m : misses)
        mean += m / k;
    double var = 0;
    for (double m : misses)
        var += (m - mean) * (m - mean) / (k - 1);
    // The failed devices' Nf are the station's: the true end of life lies beside each by
    // the rule's own accuracy, which their misses cannot show; it widens the interval.
    const double miss_spread =
        StudentQuantile(0.5 + kForecastLevel / 2, k - 1) * std::sqrt(var * (1.0 + 1.0 / k));
    const double rule_spread = NormalQuantile(0.5 + kForecastLevel / 2) * kNfAccuracy;
    const double spread = std::hypot(miss_spread, rule_spread);
    f.nf = std::max(now, f.nf * std::exp(-mean));
    f.lower = std::max(now, f.nf * std::exp(-spread));
    f.upper = unbounded ? kInfinity : f.nf * std::exp(spread);
    f.level = kForecastLevel;
}

} // namespace

std::vector<LifeForecast> ForecastBatch(const std::vector<RiseSeries>& rises,
                                        const std::vector<PositionLife>& lives,
                                        const EndOfLifeRule& rule) {
    std::vector<LifeForecast> forecasts(lives.size());
    // The batch's curves of each criterion: a failed device's failing rise up to shortly
    // before its Nf; a running device's rise that has come further towards its limit, when
    // it rises significantly (the other one, a VF lifted by a hotter junction for one, does
    // not show the shape of its own wear).
    CriterionShape shapes[2];
    const auto index = [](LifeCriterion c) { return c == LifeCriterion::VfRise ? 0 : 1; };
    std::vector<Curves> own(lives.size());
    for (size_t i = 0; i < lives.size() && i < rises.size(); ++i) {
        const PositionLife& life = lives[i];
        if (life.failed) {
            const LifeCriterion criterion = FailingCurveOf(life.criterion);
            const Curves c = CurvesOf(rises[i], rule, kFailedCurveEnd * life.nf);
            FailedCurve f{c.Of(criterion), static_cast<double>(life.nf)};
            if (f.curve.cycle.size() >= kLeastGroups)
                shapes[index(criterion)].failed.push_back(std::move(f));
        } else if (life.state == LifeState::Running) {
            own[i] = CurvesOf(rises[i], rule, INFINITY);
            const WearCurve& leading =
                LatestShare(own[i].vf) >= LatestShare(own[i].rth) ? own[i].vf : own[i].rth;
            if (RisesSignificantly(leading))
                shapes[index(leading.criterion)].running.push_back(leading);
        }
    }
    for (CriterionShape& shape : shapes) {
        shape.q = BatchShape(shape.failed, shape.running);
    }
    // A criterion the batch shows nothing of yet takes the other's shape.
    for (int c = 0; c < 2; ++c)
        if (shapes[c].failed.empty() && shapes[c].running.empty()) shapes[c].q = shapes[1 - c].q;

    for (size_t i = 0; i < lives.size(); ++i) {
        const PositionLife& life = lives[i];
        LifeForecast& f = forecasts[i];
        if (life.state != LifeState::Running) continue;
        const double now = life.last_cycle;
        // The earlier of the rises that rise significantly and whose fitted Nf lies ahead.
        bool any_trend = false, at_limit = false;
        for (const WearCurve* c : {&own[i].vf, &own[i].rth}) {
            if (!RisesSignificantly(*c)) continue;
            any_trend = true;
            const double nf = FitScale(*c, shapes[index(c->criterion)].q);
            if (!std::isfinite(nf)) continue;
            if (nf <= now) {
                at_limit = true;
                continue;
            }
            if (!f.valid || nf < f.nf) {
                f.valid = true;
                f.nf = nf;
                f.criterion = c->criterion;
            }
        }
        // A rise at its limit is an end of life being confirmed: the other criterion (a VF
        // lifted by the hotter junction of a device failing by Rth) promises nothing beyond.
        if (at_limit) f = LifeForecast{};
        if (!f.valid) {
            f.reason = at_limit    ? QStringLiteral("Grenze erreicht, Bestätigung abwarten")
                       : any_trend ? QStringLiteral("Anstieg noch ohne Richtung auf die Grenze")
                                   : QStringLiteral("kein signifikanter Anstieg (%1 %)")
                                         .arg(qRound(kTrendLevel * 100));
            continue;
        }
        SetInterval(f, own[i].Of(f.criterion), shapes[index(f.criterion)], now);
    }
    return forecasts;
}

} // namespace prx::lifetime
