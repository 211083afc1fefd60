// The settings and axes of the station's charts: colours, series switches, value and
// bottom axes, and the ranges the charts follow when not zoomed.
#include "charts/ui/StationCharts.h"

#include "charts/AxisDialogRules.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"

#include <algorithm>
#include <utility>

namespace prx::charts::ui {

namespace {

// The labels of a value axis that takes only part of the chart height: the axis spans a
// wider range over the whole height, and its labels, ticks and grid lines stay within the
// part. A fixed increment grows by doubling when it would crowd the axis.
class PortionTicker : public QCPAxisTicker {
public:
    PortionTicker(AxisPortion portion, double step) : portion_(portion), step_(step) {}

    void generate(const QCPRange& range, const QLocale& locale, QChar format_char, int precision,
                  QVector<double>& ticks, QVector<double>* sub_ticks,
                  QVector<QString>* tick_labels) override {
        const ValueSpan part = PartSpan({range.lower, range.upper}, portion_);
        const QCPRange inner(part.lower, part.upper);
        QVector<double> all_ticks;
        QVector<double> all_sub;
        QVector<QString> all_labels;
        QCPAxisTicker::generate(inner, locale, format_char, precision, all_ticks,
                                sub_ticks != nullptr ? &all_sub : nullptr,
                                tick_labels != nullptr ? &all_labels : nullptr);
        const double slack = (inner.upper - inner.lower) * 1e-9;
        auto inside = [&](double v) {
            return v >= inner.lower - slack && v <= inner.upper + slack;
        };
        ticks.clear();
        if (tick_labels != nullptr) tick_labels->clear();
        for (qsizetype i = 0; i < all_ticks.size(); ++i) {
            if (!inside(all_ticks[i])) continue;
            ticks.append(all_ticks[i]);
            if (tick_labels != nullptr && i < all_labels.size()) tick_labels->append(all_labels[i]);
        }
        if (sub_ticks != nullptr) {
            sub_ticks->clear();
            for (double v : all_sub)
                if (inside(v)) sub_ticks->append(v);
        }
    }

protected:
    double getTickStep(const QCPRange& range) override {
        if (!(step_ > 0)) return QCPAxisTicker::getTickStep(range);
        double step = step_;
        while (range.size() / step > 100)
            step *= 2;
        return step;
    }

private:
    AxisPortion portion_;
    double step_;
};

AxisPortion PortionOf(const AxisSettings& a) {
    return AxisPortion{a.start, a.end};
}

QCPRange OverWholeHeight(const QCPRange& part, const AxisSettings& a) {
    const ValueSpan whole = WholeHeightSpan({part.lower, part.upper}, PortionOf(a));
    return QCPRange(whole.lower, whole.upper);
}

veklib::ColorValue FromQColor(const QColor& c) {
    return veklib::RgbColor(c.red(), c.green(), c.blue());
}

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
    bool any = false;
    double lo = 0, hi = 0;
    void Add(const QCPRange& r) {
        lo = any ? std::min(lo, r.lower) : r.lower;
        hi = any ? std::max(hi, r.upper) : r.upper;
        any = true;
    }
};

QCPRange Padded(double lo, double hi) {
    if (!(lo <= hi)) return QCPRange(0, 1);
    if (lo == hi) return QCPRange(lo - 1, hi + 1);
    return QCPRange(lo, hi);
}

} // namespace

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
        if (values.any) axis->setRange(OverWholeHeight(Padded(values.lo, values.hi), a));
    }
    // An axis without a visible series shows no numbers of its own.
    for (QCPAxis* axis : {plot->Left(), plot->Right()}) {
        bool used = false;
        for (int i = 0; i < plot->plottableCount() && !used; ++i)
            used = plot->plottable(i)->valueAxis() == axis && plot->plottable(i)->visible();
        axis->setTickLabels(used);
    }
}

// ---- settings ----

void StationCharts::ApplyColours() {
    auto paint = [](StationPlot* plot, veklib::ColorValue wall, veklib::ColorValue panel) {
        plot->axisRect()->setBackground(QBrush(ToQColor(wall)));
        plot->setBackground(QBrush(ToQColor(panel)));
    };
    paint(calibration_chart_, settings_.calibration_wall, settings_.calibration_panel);
    for (int c : kPreRunChartNumbers)
        paint(PreRun(c), settings_.pre_run_wall, settings_.pre_run_panel);
    for (StationPlot* plot : trend_)
        paint(plot, settings_.trend_wall, settings_.trend_panel);
}

void StationCharts::ApplyChartSettings() {
    ApplyColours();
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t pi = model::PositionIndex(p);
        const QPen pen = SeriesPen(DeviceColor(settings_, p));
        for (size_t k = 0; k < kDeviceSeries.size(); ++k) {
            const DeviceSeriesKind& kind = kDeviceSeries[k];
            ListSeries* t = trend_device_[pi][k];
            t->setVisible(DeviceSeriesVisible(settings_, ChartKind::Trend, kind, p));
            t->setPen(pen);
            if (ListSeries* v = pre_run_device_[pi][k]) {
                v->setVisible(DeviceSeriesVisible(settings_, ChartKind::PreRun, kind, p));
                v->setPen(pen);
            }
        }
        calibration_[pi]->setVisible(CalibrationCurveVisible(settings_, p));
        calibration_[pi]->setPen(pen);
    }
    for (int st = 1; st <= model::kStringCount; ++st) {
        const size_t si = model::StringIndex(st);
        const QPen pen = SeriesPen(settings_.string_colors[si]);
        for (size_t k = 0; k < kStringSeries.size(); ++k) {
            const bool shown = StringSeriesVisible(settings_, kStringSeries[k], st);
            for (ListSeries* s : {trend_string_[si][k], pre_run_string_[si][k]}) {
                s->setVisible(shown);
                s->setPen(pen);
            }
        }
    }
    for (size_t k = 0; k < kPlantSeries.size(); ++k) {
        const PlantSeriesKind& kind = kPlantSeries[k];
        const QPen pen =
            SeriesPen(kind.which == PlantSeries::TotalCurrent ? settings_.total_current_color
                                                              : settings_.water_temperature_color);
        for (ListSeries* s : {trend_plant_[k], pre_run_plant_[k]}) {
            s->setVisible(PlantSeriesVisible(settings_, kind));
            s->setPen(pen);
        }
    }
    limit_line_->setVisible(LimitLineVisible(settings_));

    LayoutCharts();
    NormaliseAxes();
    RepaintTrend();
    RepaintPreRun();
    ShowCalibrationCurves();
}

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
    (void)plot;
    if (!a.automatic)
        axis->setRange(
            OverWholeHeight(Padded(std::min(a.low, a.high), std::max(a.low, a.high)), a));
    axis->setTicker(QSharedPointer<PortionTicker>::create(PortionOf(a), a.ticks));
    // "0" places are always shown, "#" places only when needed ("#,##0.###": 25 and 0,35).
    if (OptionalDecimals(a.format)) {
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

int StationCharts::ChartNumber(const StationPlot* plot) const {
    for (int c = 1; c <= kTrendCharts; ++c)
        if (plot != nullptr && (plot == Trend(c) || plot == PreRun(c))) return c;
    return 0;
}

const AxisSettings* StationCharts::ValueAxisSettings(const StationPlot* plot,
                                                     const QCPAxis* axis) const {
    const int c = ChartNumber(plot);
    if (c == 0 || axis == nullptr) return nullptr;
    if (axis == plot->Left()) return &settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)];
    if (axis == plot->Right()) return &settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)];
    return nullptr;
}

AxisSettings* StationCharts::ValueAxisSettings(const StationPlot* plot, const QCPAxis* axis) {
    return const_cast<AxisSettings*>(std::as_const(*this).ValueAxisSettings(plot, axis));
}

AxisSettings StationCharts::AxisValues(StationPlot* plot, QCPAxis* axis) const {
    AxisSettings values;
    if (plot == nullptr || axis == nullptr) return values;
    if (const AxisSettings* held = ValueAxisSettings(plot, axis)) {
        values = *held;
        // What the axis shows now: an automatic or panned axis has left the stored range.
        const ValueSpan part =
            PartSpan({axis->range().lower, axis->range().upper}, PortionOf(*held));
        values.low = part.lower;
        values.high = part.upper;
        return values;
    }
    values.low = axis->range().lower;
    values.high = axis->range().upper;
    values.automatic = !IsTabZoomed(plot);
    const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>();
    values.ticks = fixed ? fixed->tickStep() : 0;
    const int decimals = axis->numberPrecision();
    values.format = decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'))
                                 : QStringLiteral("#,##0");
    values.title = StripOneBracketPair(plot->BottomTitle());
    values.color = FromQColor(axis->labelColor());
    values.start = 0;
    values.end = 100;
    return values;
}

double StationCharts::ComputedIncrement(QCPAxis* axis) const {
    if (axis == nullptr) return 0;
    QVector<double> ticks;
    axis->ticker()->generate(axis->range(), axis->parentPlot()->locale(), QLatin1Char('f'), 2,
                             ticks, nullptr, nullptr);
    return ticks.size() >= 2 ? ticks[1] - ticks[0] : 0;
}

double StationCharts::KeepComputedIncrement(StationPlot* plot, QCPAxis* axis) {
    AxisSettings values = AxisValues(plot, axis);
    if (values.ticks > 0) return values.ticks;
    values.ticks = ComputedIncrement(axis);
    if (AxisSettings* held = ValueAxisSettings(plot, axis)) {
        held->ticks = values.ticks;
        // Only the labels change; the range the operator sees stays.
        const int c = ChartNumber(plot);
        const bool left = axis == plot->Left();
        for (StationPlot* p : {Trend(c), PreRun(c)})
            if (p != nullptr)
                (left ? p->Left() : p->Right())
                    ->setTicker(
                        QSharedPointer<PortionTicker>::create(PortionOf(*held), held->ticks));
    } else if (plot != nullptr && axis != nullptr && values.ticks > 0) {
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
            RescaleValueAxes(p, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                             settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
            p->replot(QCustomPlot::rpQueuedReplot);
        }
        return;
    }
    ApplyBottomAxis(plot, axis, values);
}

void StationCharts::ApplyBottomAxis(StationPlot* plot, QCPAxis* axis, const AxisSettings& values) {
    if (!values.automatic)
        axis->setRange(
            Padded(std::min(values.low, values.high), std::max(values.low, values.high)));
    axis->setNumberFormat(QStringLiteral("f"));
    axis->setNumberPrecision(FormatDecimals(values.format));
    plot->SetBottomTitle(ShownAxisTitle(values.title));
    // The clock ticker of the pre-run charts keeps its clock labels; only its step changes.
    if (const auto fixed = axis->ticker().dynamicCast<QCPAxisTickerFixed>()) {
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
    if (values.automatic) RescaleBottom(plot);
    PaintAxis(axis, ToQColor(values.color));
    axis->grid()->setVisible(true);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace prx::charts::ui
