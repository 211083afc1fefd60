// Layout of the station's chart tabs: the charts switched on, one above the other.
#include "charts/ui/StationCharts.h"

#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"

#include <algorithm>

namespace prx::charts::ui {

// ---- layout ----

void StationCharts::LayoutTab(ChartTab* tab, const std::vector<StationPlot*>& charts,
                              const std::vector<int>& numbers) {
    // Only LayoutCharts calls this, never during a printout.
    std::vector<StationPlot*> shown;
    for (size_t i = 0; i < charts.size(); ++i) {
        const bool on = settings_.show_chart[size_t(numbers[i] - 1)];
        if (on) shown.push_back(charts[i]);
        // A chart switched on shows what happened while it was off.
        const bool switched_on = on && charts[i]->isHidden();
        charts[i]->setVisible(on);
        if (switched_on) charts[i]->replot(QCustomPlot::rpQueuedReplot);
    }
    // Sizes and which chart carries the bottom axis' labels may have changed.
    align_stale_[tab == trend_page_ ? 0 : 1] = true;
    if (shown.empty()) return;
    const int width = tab->width();
    const int height = tab->height();
    const int n = int(shown.size());
    const int h = std::max(1, height / n - 10);
    int top = 0;
    for (int i = 0; i < n; ++i) {
        StationPlot* plot = shown[size_t(i)];
        const bool last = i == n - 1;
        plot->setGeometry(0, top, width, last ? std::max(1, height - top) : h);
        plot->ShowBottomAxisText(last);
        QPen grid(Qt::gray, 0, Qt::DotLine);
        plot->Bottom()->grid()->setPen(grid);
        plot->Bottom()->grid()->setVisible(true);
        top += h;
    }
    // The tab the operator looks at decides which bottom axis the axis commands mean.
    if (tab->isVisible()) current_axis_ = shown.back()->Bottom();
}

void StationCharts::LayoutCharts() {
    if (in_output_) return;
    LayoutTab(trend_page_, {trend_.begin(), trend_.end()}, {1, 2, 3, 4, 5});
    LayoutTab(pre_run_page_, {PreRun(1), PreRun(2), PreRun(3), PreRun(5)}, {1, 2, 3, 5});
}

void StationCharts::MarkAlignmentStale(const StationPlot* plot) {
    if (IsTrendChart(plot))
        align_stale_[0] = true;
    else if (IsPreRunChart(plot))
        align_stale_[1] = true;
}

void StationCharts::AlignTab(StationPlot* plot) {
    if (aligning_ || !(IsTrendChart(plot) || IsPreRunChart(plot))) return;
    bool& stale = align_stale_[IsTrendChart(plot) ? 0 : 1];
    // Drawing alone changes nothing the margins depend on: a tab is aligned again only
    // after its ranges, labels, sizes or switches changed.
    if (!stale) return;
    aligning_ = true;
    stale = false;
    ++alignments_;
    const veklib::IniRect& extra =
        IsTrendChart(plot) ? settings_.trend_margins : settings_.pre_run_margins;
    std::vector<StationPlot*> shown;
    for (StationPlot* chart : TabCharts(plot))
        if (!chart->isHidden()) shown.push_back(chart);
    // What each chart's labels need now, from its current ranges and label texts, over
    // the bottom axis and every part. Measuring resets a chart's margins, so the ones it
    // was drawn with are kept first.
    std::vector<QMargins> drawn;
    std::vector<QMargins> need;
    int left = 0;
    int right = 0;
    for (StationPlot* chart : shown) {
        drawn.push_back(chart->Frame()->margins());
        chart->Frame()->setMinimumMargins(QMargins());
        need.push_back(chart->LabelMargins());
        left = std::max(left, need.back().left());
        right = std::max(right, need.back().right());
    }
    // The operator's margins come on top of that; another chart of the tab is drawn again
    // only when its margins really changed.
    for (size_t i = 0; i < shown.size(); ++i) {
        StationPlot* chart = shown[i];
        const QMargins margins(left + extra.left, need[i].top() + extra.top, right + extra.right,
                               need[i].bottom() + extra.bottom);
        chart->SetFrameMargins(margins);
        if (chart != plot && margins != drawn[i]) chart->replot(QCustomPlot::rpQueuedReplot);
    }
    aligning_ = false;
}

std::vector<StationPlot*> StationCharts::TabCharts(const StationPlot* plot) const {
    if (IsTrendChart(plot)) return {trend_.begin(), trend_.end()};
    if (IsPreRunChart(plot)) return {PreRun(1), PreRun(2), PreRun(3), PreRun(5)};
    return {};
}

} // namespace prx::charts::ui
