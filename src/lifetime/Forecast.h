#pragma once
// The end of life of a running position, forecast from its rises so far: the test
// engineer plans the next batch and the bench's free positions by it.
//
// Wear accelerates towards the end (a solder crack grows faster the longer it is, each
// lifted bond wire loads the others more) on top of a steady ageing, so each rise is fitted
// with r(n) = b · n + a · n / (C − n), a, b ≥ 0: a steady share and a crack growth that is
// linear while n is far from C and steep near it. The fit is least squares over the cycle
// records after settling, taken as the means of at most kForecastBuckets equal groups of
// records; a and b are solved for each C on a grid. The forecast is the cycle where the
// fitted rise reaches the criterion; its interval spans the crossings of every C whose
// residual sum stays within the 90 % profile bound, SSE(C) ≤ SSE_min · (1 + 2,71 / (m − 3)).
// The earlier of the VF and Rth forecasts is the position's.

#include "lifetime/EndOfLife.h"

#include <cmath>

namespace prx::lifetime {

inline constexpr int kForecastBuckets = 400;

struct LifeForecast {
    bool valid = false;
    double nf = kNoValue;
    double lower = kNoValue;
    double upper = kNoValue; // infinity when the records do not bound it
    double level = 0;        // of the interval lower … upper; 0: no interval
    LifeCriterion criterion = LifeCriterion::None;
};

// The forecast of one rise (in %) reaching `limit_pct`; `cycles` rising, same length.
LifeForecast ForecastCrossing(const std::vector<double>& cycles, const std::vector<double>& rises,
                              double limit_pct, double settling_cycles);

// The position's forecast: the earlier of VF and Rth.
LifeForecast ForecastEndOfLife(const RiseSeries& rises, const EndOfLifeRule& rule);

} // namespace prx::lifetime
