// Layout of the station's chart tabs: the charts switched on, one above the other.
#include "charts/ui/StationCharts.h"

#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"

#include <algorithm>

namespace prx::charts::ui {

// ---- layout ----

void StationCharts::LayoutTab(ChartTab* tab, const std::vector<StationPlot*>& charts,
                              const std::vector<int>& numbers) {
    std::vector<StationPlot*> shown;
    for (size_t i = 0; i < charts.size(); ++i) {
        const bool on = settings_.show_chart[size_t(numbers[i] - 1)] || in_output_;
        if (on && !in_output_) shown.push_back(charts[i]);
        if (!in_output_) charts[i]->setVisible(on);
    }
    if (shown.empty() || in_output_) return;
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

void StationCharts::AlignTab(StationPlot* plot) {
    if (aligning_ || !(IsTrendChart(plot) || IsPreRunChart(plot))) return;
    aligning_ = true;
    const veklib::IniRect& extra =
        IsTrendChart(plot) ? settings_.trend_margins : settings_.pre_run_margins;
    std::vector<StationPlot*> shown;
    for (StationPlot* chart : TabCharts(plot))
        if (!chart->isHidden()) shown.push_back(chart);
    // What each chart's labels need now, from its current ranges and label texts, over
    // the bottom axis and every part.
    std::vector<QMargins> need;
    int left = 0;
    int right = 0;
    for (StationPlot* chart : shown) {
        chart->Frame()->setMinimumMargins(QMargins());
        need.push_back(chart->LabelMargins());
        left = std::max(left, need.back().left());
        right = std::max(right, need.back().right());
    }
    // The operator's margins come on top of that; the charts drawn later follow at once.
    for (size_t i = 0; i < shown.size(); ++i) {
        StationPlot* chart = shown[i];
        const QRect before = chart->Frame()->rect();
        chart->SetFrameMargins(QMargins(left + extra.left, need[i].top() + extra.top,
                                        right + extra.right, need[i].bottom() + extra.bottom));
        if (chart != plot && chart->Frame()->rect() != before)
            chart->replot(QCustomPlot::rpQueuedReplot);
    }
    aligning_ = false;
}

std::vector<StationPlot*> StationCharts::TabCharts(const StationPlot* plot) const {
    if (IsTrendChart(plot)) return {trend_.begin(), trend_.end()};
    if (IsPreRunChart(plot)) return {PreRun(1), PreRun(2), PreRun(3), PreRun(5)};
    return {};
}

} // namespace prx::charts::ui
