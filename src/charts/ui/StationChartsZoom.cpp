// Zoom, undo and the common bottom axis of a chart tab.
#include "charts/ui/StationCharts.h"

#include "charts/ui/StationPlot.h"

namespace prx::charts::ui {

// ---- zoom and the common bottom axis ----

void StationCharts::Zoom(StationPlot* plot, int left_px, int right_px) {
    if (syncing_ || plot == nullptr) return;
    syncing_ = true;
    // The same pixel columns on every chart of the tab: their bottom axes are in step, so
    // the same cycles.
    const double lower = plot->Bottom()->pixelToCoord(left_px);
    const double upper = plot->Bottom()->pixelToCoord(right_px);
    for (StationPlot* other : TabCharts(plot)) {
        other->Bottom()->setRange(lower, upper);
        other->replot(QCustomPlot::rpQueuedReplot);
    }
    if (IsTrendChart(plot)) {
        trend_zoomed_ = true;
        UpdateLimitLine();
    } else if (IsPreRunChart(plot)) {
        pre_run_zoomed_ = true;
    }
    current_chart_ = plot;
    syncing_ = false;
}

void StationCharts::UndoZoom(StationPlot* plot) {
    if (syncing_ || plot == nullptr) return;
    syncing_ = true;
    if (IsTrendChart(plot)) {
        trend_zoomed_ = false;
        RepaintTrend();
    } else if (IsPreRunChart(plot)) {
        pre_run_zoomed_ = false;
        RepaintPreRun();
    }
    syncing_ = false;
}

bool StationCharts::IsTabZoomed(const StationPlot* plot) const {
    return IsTrendChart(plot) ? trend_zoomed_ : IsPreRunChart(plot) && pre_run_zoomed_;
}

void StationCharts::SyncBottomAxes() {
    if (current_axis_ == nullptr || current_chart_ == nullptr ||
        current_axis_->orientation() != Qt::Horizontal)
        return;
    const QCPRange range = current_axis_->range();
    const bool automatic = !IsTabZoomed(current_chart_);
    for (StationPlot* plot : TabCharts(current_chart_)) {
        if (automatic)
            RescaleBottom(plot);
        else
            plot->Bottom()->setRange(range);
        plot->replot(QCustomPlot::rpQueuedReplot);
        if (plot == Trend(4)) UpdateLimitLine();
    }
}

} // namespace prx::charts::ui
