#pragma once
// The end of life of a running position, forecast from its rises so far and from what
// the batch has shown: the test engineer plans the next batch and the bench's free
// positions by it.
//
// The devices of one order wear alike: their rises, scaled to the limit and to their own
// Nf, follow one curve s(u) = u / (1 + q · (1 − u)), u = n / Nf, s(1) = 1 — a straight
// rise (q = 0) or a crack that grows ever faster (q > 0, steep near u = 1 + 1/q). The
// batch's q is fitted to every curve of the batch at once: the failed devices' (whose Nf
// is known) up to shortly before their end, and the running ones'. A running device's Nf
// is then the one scale that fits its own records best, with a free offset that takes up
// the noise of its reference; VF and Rth (the mean of A and B) are forecast each on their
// own, and the earlier counts.
//
// Evidence first: a rise gets a forecast only when it rises significantly (one-sided, at
// kTrendLevel) and the fitted scale lies beyond the last record; a device whose rise
// stands at its limit is being confirmed, not forecast. The interval is a prediction
// interval at kForecastLevel of the device's end of life: as wide as the same forecast
// missed the batch's failed devices of the same criterion, cut off at the same share of
// their lives (Student's t on the log scale; at least kIntervalFailures of them, fewer and
// no interval is stated, since the records' own scatter promises far more than a device
// keeps), and wider by the end-of-life rule's measured accuracy (the failed devices' Nf
// are the station's, not the true ones). The forecast is corrected by their mean miss.

#include "lifetime/EndOfLife.h"

#include <QString>
#include <cmath>
#include <vector>

namespace prx::lifetime {

inline constexpr int kForecastBuckets = 100;
inline constexpr double kTrendLevel = 0.99;
inline constexpr double kForecastLevel = 0.90;
inline constexpr int kIntervalFailures = 2;

struct LifeForecast {
    bool valid = false;
    double nf = kNoValue;
    double lower = kNoValue;
    double upper = kNoValue;
    double level = 0; // of the interval lower … upper; 0: no interval
    LifeCriterion criterion = LifeCriterion::None;
    // Failed devices of the batch whose misses widened the interval (0: the records'
    // scatter and the batch's shape alone).
    int calibration_failures = 0;
    // Why there is no forecast or no interval, for the operator; empty otherwise.
    QString reason;
};

// The batch's rises, as the forecast takes them: cycles after settling, rises in shares of
// the limit (1 = the limit), as means of at most kForecastBuckets groups of records, with
// the scatter of one record.
struct WearCurve {
    std::vector<double> cycle;
    std::vector<double> share;
    std::vector<double> weight; // records per group
    double scatter = 0;         // of one record, in shares of the limit
    double last_cycle = 0;
    LifeCriterion criterion = LifeCriterion::None;
};
WearCurve CurveOf(const std::vector<double>& cycles, const std::vector<double>& rises,
                  double limit_pct, double settling_cycles, LifeCriterion criterion,
                  double up_to_cycle = INFINITY);

// The common wear curve s(u; q).
double WearShape(double u, double q);

// The scale (Nf) that fits `curve` best for the batch's q: cycles, or NaN when the curve
// does not bound it. `offset` (optional) receives the fitted offset.
double FitScale(const WearCurve& curve, double q, double* offset = nullptr);

// One-sided test of a rising trend at kTrendLevel.
bool RisesSignificantly(const WearCurve& curve);

// The batch's q, from the failed devices' curves (with their Nf) and the running ones.
struct FailedCurve {
    WearCurve curve;
    double nf = 0;
};
double BatchShape(const std::vector<FailedCurve>& failed, const std::vector<WearCurve>& running);

// The forecasts of every position of a test (same order as `lives`); valid only for
// running positions with evidence.
std::vector<LifeForecast> ForecastBatch(const std::vector<RiseSeries>& rises,
                                        const std::vector<PositionLife>& lives,
                                        const EndOfLifeRule& rule);

} // namespace prx::lifetime
