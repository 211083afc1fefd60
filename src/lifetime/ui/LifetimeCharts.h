#pragma once
// The charts of the lifetime evaluation, drawn into any QCustomPlot so the page and the
// test report show the same: the Weibull probability plot of the failures with the fitted
// line and the model predictions, and the VF-rise and Rth charts of the positions.

#include "lifetime/LifetimeAnalysis.h"
#include "model/TChartDaten.h"

class QCustomPlot;

namespace prx::lifetime::ui {

// Log cycles across, the Weibull scale ln(−ln(1 − F)) up with its ticks in percent. The
// failures at their median ranks, the maximum-likelihood line, and each computable model
// prediction as an upright line at its Nf, named with its model.
void DrawWeibullPlot(QCustomPlot& plot, const LifetimeSummary& summary);

enum class RiseChart {
    VfRise, // VF end in % of the reference (100 = unchanged), with the end-of-life level
    Rth,    // RTH_A (solid) and RTH_B (dashed) in % of their references, with the level
};

// One curve per position of the summary (two for Rth) over the cycle number. A long test is thinned
// to the first, lowest, highest and last value of `max_points` buckets per position, so a report of
// millions of records stays small and still shows every excursion.
void DrawRiseChart(QCustomPlot& plot, const model::TChartDaten& data,
                   const LifetimeSummary& summary, RiseChart kind, int max_points = 1500);

} // namespace prx::lifetime::ui
