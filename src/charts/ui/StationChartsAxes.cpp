// The axes of the station's charts: which tab a chart is on, the colours, the value and
// bottom axes and the ranges the charts follow when not zoomed. Nothing here calls back into
// the building and drawing of the charts (StationCharts.cpp): that side applies the
// settings and asks the axes to follow.
#include "charts/ui/StationCharts.h"

#include "charts/AxisDialogRules.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"

#include <algorithm>
#include <utility>

namespace prx::charts::ui {

namespace {

// Labels of a value axis at the operator's increment; a fixed increment grows by doubling
// when it would crowd the axis.
class StepTicker : public QCPAxisTicker {
public:
    // A step of zero, negative or NaN leaves the label spacing to the default ticker; any positive
    // step is the operator's increment.
    explicit StepTicker(double step) : step_(step) {}

protected:
    // Doubles the increment until at most 100 labels fall in the range, e.g. range 0..1000 with
    // step 2: 500, 250, 125 labels are too many, so 16 is used (62.5 labels).
    double getTickStep(const QCPRange& range) override {
        if (!(step_ > 0)) return QCPAxisTicker::getTickStep(range);
        double step = step_;
        while (range.size() / step > 100)
            step *= 2;
        return step;
    }

private:
    double step_;
};

// Only red, green and blue are carried over; the alpha of `c` is dropped.
veklib::ColorValue FromQColor(const QColor& c) {
    return veklib::RgbColor(c.red(), c.green(), c.blue());
}

// Gives the title, labels, axis line, ticks and both grids of one axis the same colour; the grid
// uses a dotted cosmetic pen (width 0), so it stays one pixel wide at any zoom.
void PaintAxis(QCPAxis* axis, const QColor& colour) {
    axis->setLabelColor(colour);
    axis->setTickLabelColor(colour);
    axis->setBasePen(QPen(colour));
    axis->setTickPen(QPen(colour));
    axis->setSubTickPen(QPen(colour));
    QPen grid(colour, 0, Qt::DotLine);
    axis->grid()->setPen(grid);
    axis->grid()->setSubGridPen(grid);
}

// The span covering several series' ranges.
struct RangeUnion {
    // Until the first Add, lo and hi mean nothing; callers check `any` before using them.
    bool any = false;
    double lo = 0, hi = 0;
    // The first range is taken as it is, later ones only widen the span.
    void Add(const QCPRange& r) {
        lo = any ? std::min(lo, r.lower) : r.lower;
        hi = any ? std::max(hi, r.upper) : r.upper;
        any = true;
    }
};

// Turns a span into a range the axis can show: reversed or NaN bounds give 0..1, a single value
// gets one unit either side (5..5 becomes 4..6).
QCPRange Padded(double lo, double hi) {
    if (!(lo <= hi)) return QCPRange(0, 1);
    if (lo == hi) return QCPRange(lo - 1, hi + 1);
    return QCPRange(lo, hi);
}

} // namespace

// Sets the bottom axis to the keys of the visible list series; the limit line and any other
// plottables are left out. Without any data the range stays as it was.
void StationCharts::RescaleBottom(StationPlot* plot) {
    RangeUnion keys;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        auto* s = qobject_cast<ListSeries*>(plot->plottable(i));
        if (s == nullptr || s == limit_line_ || !s->visible()) continue;
        bool found = false;
        const QCPRange r = s->getKeyRange(found);
        if (found) keys.Add(r);
    }
    if (keys.any) plot->Bottom()->setRange(Padded(keys.lo, keys.hi));
}

// Only axes whose settings are automatic follow their data; a fixed axis keeps the range ApplyAxis
// gave it. Every plottable on the axis counts here, not only list series.
void StationCharts::RescaleValueAxes(StationPlot* plot, const AxisSettings& left,
                                     const AxisSettings& right) {
    for (QCPAxis* axis : {plot->Left(), plot->Right()}) {
        const AxisSettings& a = axis == plot->Left() ? left : right;
        if (!a.automatic) continue;
        RangeUnion values;
        for (int i = 0; i < plot->plottableCount(); ++i) {
            QCPAbstractPlottable* s = plot->plottable(i);
            if (s->valueAxis() != axis || !s->visible()) continue;
            bool found = false;
            const QCPRange r = s->getValueRange(found);
            if (found) values.Add(r);
        }
        if (values.any) axis->setRange(Padded(values.lo, values.hi));
    }
    // An axis without a visible series shows no numbers of its own.
    for (QCPAxis* axis : {plot->Left(), plot->Right()}) {
        // Runs for fixed axes too, so switching a series off hides the numbers of an axis it was
        // the last one drawn on.
        bool used = false;
        for (int i = 0; i < plot->plottableCount() && !used; ++i)
            used = plot->plottable(i)->valueAxis() == axis && plot->plottable(i)->visible();
        axis->setTickLabels(used);
    }
}

// ---- which tab a chart is on ----

bool StationCharts::IsTrendChart(const StationPlot* plot) const {
    // Null is neither a trend nor a pre-run chart, even though the arrays may still hold null
    // entries.
    return plot != nullptr && std::find(trend_.begin(), trend_.end(), plot) != trend_.end();
}

bool StationCharts::IsPreRunChart(const StationPlot* plot) const {
    return plot != nullptr && std::find(pre_run_.begin(), pre_run_.end(), plot) != pre_run_.end();
}

// ---- settings ----

void StationCharts::ApplyColours() {
    // The wall is the plotting area inside the axes, the panel the whole widget around it.
    auto paint = [](StationPlot* plot, veklib::ColorValue wall, veklib::ColorValue panel) {
        plot->axisRect()->setBackground(QBrush(ToQColor(wall)));
        plot->setBackground(QBrush(ToQColor(panel)));
    };
    paint(calibration_chart_, settings_.calibration_wall, settings_.calibration_panel);
    // Only the pre-run chart numbers are walked, as PreRun(4) is null.
    for (int c : kPreRunChartNumbers)
        paint(PreRun(c), settings_.pre_run_wall, settings_.pre_run_panel);
    for (StationPlot* plot : trend_)
        paint(plot, settings_.trend_wall, settings_.trend_panel);
}

// Settings are looked up by AxisNumber(c, side) minus one; the missing pre-run chart 4 is skipped,
// so trend chart 4 alone gets its axes.
void StationCharts::NormaliseAxes() {
    for (int c = 1; c <= kTrendCharts; ++c) {
        for (AxisSide side : {AxisSide::Left, AxisSide::Right}) {
            const AxisSettings& a = settings_.axes[size_t(AxisNumber(c, side) - 1)];
            for (StationPlot* plot : {Trend(c), PreRun(c)}) {
                if (plot == nullptr) continue;
                ApplyAxis(plot, side == AxisSide::Left ? plot->Left() : plot->Right(), a);
            }
        }
    }
}

void StationCharts::ApplyAxis(StationPlot* plot, QCPAxis* axis, const AxisSettings& a) {
    // A fixed range accepts low and high in either order; an automatic axis keeps its range until
    // RescaleValueAxes runs.
    if (!a.automatic) axis->setRange(Padded(std::min(a.low, a.high), std::max(a.low, a.high)));
    axis->setTicker(QSharedPointer<StepTicker>::create(a.ticks));
    // Several quantities one above another: the axis, its curves and its grid keep to
    // their share of the chart height.
    const AxisPortion part = UsablePortion(AxisPortion{a.start, a.end});
    // The settings hold the portion in percent; the plot takes fractions of its height.
    plot->SetAxisPart(axis, part.start / 100.0, part.end / 100.0);
    // "0" places are always shown, "#" places only when needed ("#,##0.###": 25 and 0,35).
    if (OptionalDecimals(a.format)) {
        // Optional places: "g" with six significant digits drops trailing zeros, so 25 shows no
        // decimals.
        axis->setNumberFormat(QStringLiteral("g"));
        axis->setNumberPrecision(6);
    } else {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(FormatDecimals(a.format));
    }
    axis->setLabel(ShownAxisTitle(a.title));
    PaintAxis(axis, ToQColor(a.color));
    axis->grid()->setVisible(true);
}

// Trend chart c and pre-run chart c share number c; the calibration chart, null and unknown plots
// give 0.
int StationCharts::ChartNumber(const StationPlot* plot) const {
    for (int c = 1; c <= kTrendCharts; ++c)
        if (plot != nullptr && (plot == Trend(c) || plot == PreRun(c))) return c;
    return 0;
}

const AxisSettings* StationCharts::ValueAxisSettings(const StationPlot* plot,
                                                     const QCPAxis* axis) const {
    const int c = ChartNumber(plot);
    // Only the left and right axes have stored settings; a bottom axis gives null.
    if (c == 0 || axis == nullptr) return nullptr;
    if (axis == plot->Left()) return &settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)];
    if (axis == plot->Right()) return &settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)];
    return nullptr;
}

AxisSettings* StationCharts::ValueAxisSettings(const StationPlot* plot, const QCPAxis* axis) {
    // Shares the lookup of the const version; the result points into settings_, which this object
    // owns.
    return const_cast<AxisSettings*>(std::as_const(*this).ValueAxisSettings(plot, axis));
}

// A value axis is reported from its stored settings with the range it shows now; any other axis is
// described only from what the axis itself shows.
AxisSettings StationCharts::AxisValues(StationPlot* plot, QCPAxis* axis) const {
    AxisSettings values;
    if (plot == nullptr || axis == nullptr) return values;
    if (const AxisSettings* held = ValueAxisSettings(plot, axis)) {
        values = *held;
        // What the axis shows now: an automatic or panned axis has left the stored range.
        values.low = axis->range().lower;
        values.high = axis->range().upper;
        return values;
    }
    values.low = axis->range().lower;
    values.high = axis->range().upper;
    // A bottom axis counts as automatic while its tab is not zoomed.
    values.automatic = !IsTabZoomed(plot);
    const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>();
    // Only a fixed ticker has an increment to report; a clock or default ticker gives 0.
    values.ticks = fixed ? fixed->tickStep() : 0;
    const int decimals = axis->numberPrecision();
    // The label precision becomes a format, e.g. precision 2 gives "#,##0.00", precision 0
    // "#,##0".
    values.format = decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'))
                                 : QStringLiteral("#,##0");
    values.title = StripOneBracketPair(plot->BottomTitle());
    values.color = FromQColor(axis->labelColor());
    // A bottom axis always spans the whole chart height.
    values.start = 0;
    values.end = 100;
    return values;
}

// Lets the axis' ticker place ticks for the current range and returns the gap between the first
// two; with fewer than two ticks the result is 0.
double StationCharts::ComputedIncrement(QCPAxis* axis) const {
    if (axis == nullptr) return 0;
    QVector<double> ticks;
    // Number format and precision only matter for label texts, which are not asked for here.
    axis->ticker()->generate(axis->range(), axis->parentPlot()->locale(), QLatin1Char('f'), 2,
                             ticks, nullptr, nullptr);
    return ticks.size() >= 2 ? ticks[1] - ticks[0] : 0;
}

double StationCharts::KeepComputedIncrement(StationPlot* plot, QCPAxis* axis) {
    AxisSettings values = AxisValues(plot, axis);
    // An increment already set is kept and returned unchanged.
    if (values.ticks > 0) return values.ticks;
    values.ticks = ComputedIncrement(axis);
    if (AxisSettings* held = ValueAxisSettings(plot, axis)) {
        // The computed step becomes the stored increment, so it is saved with the settings and
        // applied to both the trend chart and its pre-run twin.
        held->ticks = values.ticks;
        // Only the labels change; the range the operator sees stays.
        const int c = ChartNumber(plot);
        const bool left = axis == plot->Left();
        for (StationPlot* p : {Trend(c), PreRun(c)})
            if (p != nullptr)
                (left ? p->Left() : p->Right())
                    ->setTicker(QSharedPointer<StepTicker>::create(held->ticks));
    } else if (plot != nullptr && axis != nullptr && values.ticks > 0) {
        // A bottom axis has no stored settings; it gets a fixed ticker, which may use multiples of
        // the step when the labels would crowd. A computed 0 changes nothing.
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(values.ticks);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        axis->setTicker(ticker);
    }
    return values.ticks;
}

void StationCharts::ApplyAxisValues(StationPlot* plot, QCPAxis* axis, const AxisSettings& values) {
    if (plot == nullptr || axis == nullptr) return;
    if (AxisSettings* held = ValueAxisSettings(plot, axis)) {
        // The trend chart and its pre-run twin show the same axis.
        *held = values;
        const int c = ChartNumber(plot);
        const AxisSide side = axis == plot->Left() ? AxisSide::Left : AxisSide::Right;
        for (StationPlot* p : {Trend(c), PreRun(c)}) {
            if (p == nullptr) continue;
            ApplyAxis(p, side == AxisSide::Left ? p->Left() : p->Right(), values);
            // Both sides are rescaled because the other axis' label visibility depends on which
            // series are on which axis.
            RescaleValueAxes(p, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                             settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
            // Queued, so several changes in one event cycle draw once.
            p->replot(QCustomPlot::rpQueuedReplot);
        }
        return;
    }
    // Any axis without stored settings is handled as the bottom axis of its tab.
    ApplyBottomAxis(plot, axis, values);
}

void StationCharts::ApplyBottomAxis(StationPlot* plot, QCPAxis* axis, const AxisSettings& values) {
    // A fixed range is set only when not automatic; an automatic axis is rescaled to its data
    // further down.
    if (!values.automatic)
        axis->setRange(
            Padded(std::min(values.low, values.high), std::max(values.low, values.high)));
    axis->setNumberFormat(QStringLiteral("f"));
    axis->setNumberPrecision(FormatDecimals(values.format));
    plot->SetBottomTitle(ShownAxisTitle(values.title));
    // The clock ticker of the pre-run charts keeps its clock labels; only its step changes.
    if (const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>()) {
        // An existing fixed ticker keeps its label style, and an increment of 0 leaves its step as
        // it is.
        if (values.ticks > 0) fixed->setTickStep(values.ticks);
    } else if (values.ticks > 0) {
        auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
        ticker->setTickStep(values.ticks);
        ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
        axis->setTicker(ticker);
    }
    // Automatic: the tab follows its data again; otherwise it keeps this range like a zoom.
    if (IsTrendChart(plot))
        trend_zoomed_ = !values.automatic;
    else if (IsPreRunChart(plot))
        pre_run_zoomed_ = !values.automatic;
    // Rescaling comes after the zoom flag is cleared, so the range covers the data the visible
    // series hold now.
    if (values.automatic) RescaleBottom(plot);
    PaintAxis(axis, ToQColor(values.color));
    axis->grid()->setVisible(true);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace prx::charts::ui
