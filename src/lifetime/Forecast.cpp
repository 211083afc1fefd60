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

struct Point {
    double n = 0;
    double r = 0;
};

struct Candidate {
    double c = 0;
    double a = 0;
    double sse = 0;
};

Candidate FitAt(const std::vector<Point>& points, double c) {
    double sxx = 0, sxr = 0;
    for (const Point& p : points) {
        const double x = p.n / (c - p.n);
        sxx += x * x;
        sxr += x * p.r;
    }
    Candidate k{c, sxx > 0 ? sxr / sxx : 0, 0};
    for (const Point& p : points) {
        const double e = p.r - k.a * p.n / (c - p.n);
        k.sse += e * e;
    }
    return k;
}

double Crossing(const Candidate& k, double limit) {
    if (!(k.a > 0)) return kInfinity;
    return limit * k.c / (k.a + limit);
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
    if (!(best->a > 0)) return f;
    const double m = static_cast<double>(points.size());
    const double bound = best->sse * (1.0 + kProfileChi2 / std::max(1.0, m - 2));
    f.valid = true;
    f.nf = std::max(last, Crossing(*best, limit_pct));
    f.lower = f.upper = f.nf;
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
