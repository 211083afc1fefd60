#include "lifetime/Forecast.h"

#include <algorithm>
#include <limits>

namespace prx::lifetime {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// χ²(1) at 90 %: the profile bound of one parameter.
constexpr double kProfileChi2 = 2.706;
constexpr int kGridSteps = 240;
// C from just past the last record to this many times it; beyond, the rise is a line.
constexpr double kGridSpan = 1000;
// The share of the limit a rise must have reached before it is extrapolated.
constexpr double kLeastSharePerLimit = 0.1;

struct Point {
    double n = 0;
    double r = 0;
};

struct Candidate {
    double c = 0;
    double a = 0; // crack share
    double b = 0; // steady share, per cycle
    double sse = 0;
};

double SseOf(const std::vector<Point>& points, double c, double a, double b) {
    double sse = 0;
    for (const Point& p : points) {
        const double e = p.r - b * p.n - a * p.n / (c - p.n);
        sse += e * e;
    }
    return sse;
}

// Least squares of r = b n + a n / (C − n) for this C, with a, b ≥ 0.
Candidate FitAt(const std::vector<Point>& points, double c) {
    double xx = 0, xn = 0, nn = 0, xr = 0, nr = 0;
    for (const Point& p : points) {
        const double x = p.n / (c - p.n);
        xx += x * x;
        xn += x * p.n;
        nn += p.n * p.n;
        xr += x * p.r;
        nr += p.n * p.r;
    }
    Candidate best{c, 0, 0, SseOf(points, c, 0, 0)};
    const auto consider = [&](double a, double b) {
        if (a < 0 || b < 0) return;
        const double sse = SseOf(points, c, a, b);
        if (sse < best.sse) best = {c, a, b, sse};
    };
    const double det = xx * nn - xn * xn;
    if (std::abs(det) > 1e-12 * xx * nn)
        consider((xr * nn - nr * xn) / det, (nr * xx - xr * xn) / det);
    if (xx > 0) consider(xr / xx, 0);
    if (nn > 0) consider(0, nr / nn);
    return best;
}

// The first n < C where the fitted rise reaches `limit`.
double Crossing(const Candidate& k, double limit) {
    if (!(k.a > 0) && !(k.b > 0)) return kInfinity;
    if (!(k.b > 0)) return limit * k.c / (k.a + limit);
    if (!(k.a > 0)) return limit / k.b; // a straight rise has no pole
    // b n² − (b C + L + a) n + L C = 0, the smaller root.
    const double p = k.b * k.c + limit + k.a;
    const double disc = std::max(0.0, p * p - 4 * k.b * limit * k.c);
    return 2 * limit * k.c / (p + std::sqrt(disc));
}

} // namespace

LifeForecast ForecastCrossing(const std::vector<double>& cycles, const std::vector<double>& rises,
                              double limit_pct, double settling_cycles) {
    LifeForecast f;
    std::vector<Point> raw;
    const size_t n = std::min(cycles.size(), rises.size());
    for (size_t i = 0; i < n; ++i)
        if (cycles[i] > settling_cycles && !std::isnan(rises[i]))
            raw.push_back({cycles[i], rises[i]});
    if (raw.size() < 8) return f;
    // Groups of equal record count: the fit stays cheap on millions of records, and the
    // group means carry the noise down.
    std::vector<Point> points;
    const size_t groups = std::min<size_t>(raw.size(), kForecastBuckets);
    for (size_t g = 0; g < groups; ++g) {
        const size_t begin = g * raw.size() / groups, end = (g + 1) * raw.size() / groups;
        Point mean;
        for (size_t i = begin; i < end; ++i) {
            mean.n += raw[i].n;
            mean.r += raw[i].r;
        }
        const auto count = static_cast<double>(end - begin);
        points.push_back({mean.n / count, mean.r / count});
    }
    const double last = raw.back().n;
    std::vector<Candidate> grid;
    grid.reserve(kGridSteps + 1);
    for (int i = 0; i <= kGridSteps; ++i) {
        const double c = last * (1.0 + 1e-3 * std::pow(kGridSpan / 1e-3, double(i) / kGridSteps));
        grid.push_back(FitAt(points, c));
    }
    const auto best =
        std::min_element(grid.begin(), grid.end(), [](auto& x, auto& y) { return x.sse < y.sse; });
    if (!(best->a > 0) && !(best->b > 0)) return f;
    const double m = static_cast<double>(points.size());
    // A rise still lost in the noise, or a small fraction of the limit, forecasts nothing:
    // its curvature cannot be told yet, and a pole fitted to noise would end it at once.
    const double seen = best->b * last + best->a * last / (best->c - last);
    const double scatter = std::sqrt(best->sse / std::max(1.0, m - 3));
    if (seen < kLeastSharePerLimit * limit_pct || seen < 3 * scatter) return f;
    const double bound = best->sse * (1.0 + kProfileChi2 / std::max(1.0, m - 3));
    f.valid = true;
    f.nf = std::max(last, Crossing(*best, limit_pct));
    f.lower = f.upper = f.nf;
    f.level = 0.9;
    for (const Candidate& k : grid) {
        if (k.sse > bound) continue;
        const double t = std::max(last, Crossing(k, limit_pct));
        f.lower = std::min(f.lower, t);
        f.upper = std::max(f.upper, t);
    }
    // A bound the grid's far end still meets is no bound: the rise may as well be a line.
    if (grid.back().sse <= bound) f.upper = kInfinity;
    if (!std::isfinite(f.nf)) f.valid = false;
    return f;
}

LifeForecast ForecastEndOfLife(const RiseSeries& rises, const EndOfLifeRule& rule) {
    const double settling = rule.reference.settling_cycles;
    LifeForecast vf = ForecastCrossing(rises.cycle, rises.vf, rule.vf_rise_pct, settling);
    vf.criterion = LifeCriterion::VfRise;
    LifeForecast rth = ForecastCrossing(rises.cycle, rises.rth, rule.rth_rise_pct, settling);
    rth.criterion = LifeCriterion::RthRise;
    if (!vf.valid) return rth;
    if (!rth.valid) return vf;
    return rth.nf < vf.nf ? rth : vf;
}

} // namespace prx::lifetime
