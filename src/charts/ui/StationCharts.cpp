#include "charts/ui/StationCharts.h"

#include "charts/AxisDialogRules.h"

#include "charts/ui/ChartEditor.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationPlot.h"
#include "veklib/ui/TFoEingabe.h"

#include <QApplication>
#include <QClipboard>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace prx::charts::ui {

// A tab of charts laid out by hand (one above the other, the last one filling the rest),
// so the layout follows the chart switches exactly.
class ChartTab : public QWidget {
public:
    std::function<void()> on_resize;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (on_resize) on_resize();
    }
};

namespace {

QColor ToQColor(veklib::ColorValue value) {
    return QColor(QRgb(veklib::ColorToRgb(value)));
}

QPen SeriesPen(veklib::ColorValue value, int width = 1) {
    QPen pen(ToQColor(value));
    pen.setWidth(width);
    pen.setCosmetic(true);
    return pen;
}

// Labels every quarter of an hour (or a multiple of it when crowded), as clock times.
class QuarterHourTicker : public QCPAxisTickerFixed {
public:
    QuarterHourTicker() {
        setTickStep(900);
        setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    }

protected:
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return QDateTime::fromSecsSinceEpoch(qint64(std::llround(tick)))
            .toString(QStringLiteral("HH:mm"));
    }
};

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

StationCharts::StationCharts(const model::TChartDaten& data, const model::TVersuchskopfDaten& order,
                             QObject* parent)
    : QObject(parent), data_(data), order_(order) {
    LoadChartSettings(settings_);
    CreateCharts();
    CreateSeries();
    trend_repaint_.setSingleShot(true);
    trend_repaint_.setInterval(kRepaintMs);
    connect(&trend_repaint_, &QTimer::timeout, this, &StationCharts::RepaintTrend);
    pre_run_repaint_.setSingleShot(true);
    pre_run_repaint_.setInterval(kRepaintMs);
    connect(&pre_run_repaint_, &QTimer::timeout, this, &StationCharts::RepaintPreRun);
    ask_ = [](const QString& text) { return veklib::ui::AskQuestion(text); };
    preview_ = [](StationPlot* plot, const QString& title) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog dialog(&printer, plot->window());
        dialog.setWindowTitle(title);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, plot, [plot](QPrinter* target) {
            QCPPainter painter(target);
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            const QRectF page = target->pageRect(QPrinter::DevicePixel);
            const double scale = page.width() / plot->width();
            painter.scale(scale, scale);
            plot->toPainter(&painter, plot->width(), plot->height());
        });
        dialog.exec();
    };
}

StationCharts::~StationCharts() {
    // The pages belong to the window that shows them; they go with it. Pages never shown
    // are ours.
    for (QWidget* page : {static_cast<QWidget*>(trend_page_), static_cast<QWidget*>(pre_run_page_),
                          static_cast<QWidget*>(calibration_chart_)})
        if (page != nullptr && page->parent() == nullptr) delete page;
}

QWidget* StationCharts::TrendPage() const {
    return trend_page_;
}

QWidget* StationCharts::PreRunPage() const {
    return pre_run_page_;
}

bool StationCharts::IsTrendChart(const StationPlot* plot) const {
    return plot != nullptr && std::find(trend_.begin(), trend_.end(), plot) != trend_.end();
}

bool StationCharts::IsPreRunChart(const StationPlot* plot) const {
    return plot != nullptr && std::find(pre_run_.begin(), pre_run_.end(), plot) != pre_run_.end();
}

// ---- creation ----

StationPlot* StationCharts::MakeChart(const QString& name, const QString& bottom_title) {
    auto* plot = new StationPlot(name);
    plot->SetBottomTitle(bottom_title);
    ConnectChart(plot);
    return plot;
}

void StationCharts::ConnectChart(StationPlot* plot) {
    connect(plot, &StationPlot::ZoomRequested, this, &StationCharts::Zoom);
    connect(plot, &StationPlot::ZoomUndoRequested, this, &StationCharts::UndoZoom);
    connect(plot, &StationPlot::BecameCurrent, this,
            [this](StationPlot* p) { current_chart_ = p; });
    connect(plot, &StationPlot::EditorRequested, this, &StationCharts::EditChart);
    connect(plot, &StationPlot::MenuRequested, this, [this](StationPlot* p, QPoint pos) {
        current_chart_ = p;
        emit MenuRequested(pos);
    });
    connect(plot, &StationPlot::AxisClicked, this,
            [this](StationPlot* p, QCPAxis* axis, QPoint pos) {
                current_chart_ = p;
                current_axis_ = axis;
                emit AxisSetupRequested(p, axis, pos);
            });
}

void StationCharts::CreateCharts() {
    trend_page_ = new ChartTab;
    pre_run_page_ = new ChartTab;
    trend_page_->on_resize = [this] { LayoutCharts(); };
    pre_run_page_->on_resize = [this] { LayoutCharts(); };
    for (int c = 1; c <= kTrendCharts; ++c) {
        StationPlot* trend =
            MakeChart(QStringLiteral("Chart_%1").arg(c), QStringLiteral("[Zyklus]"));
        trend->Bottom()->setNumberPrecision(0);
        trend->setParent(trend_page_);
        trend_[size_t(c - 1)] = trend;
        if (c == 4) continue;
        StationPlot* pre_run =
            MakeChart(QStringLiteral("Chart_V%1").arg(c),
                      c == 5 ? QStringLiteral("[Uhrzeit]") : QStringLiteral("[Zeit]"));
        pre_run->Bottom()->setTicker(QSharedPointer<QCPAxisTicker>(new QuarterHourTicker));
        pre_run->setParent(pre_run_page_);
        pre_run_[size_t(c - 1)] = pre_run;
    }
    // The value axes of a tab line up, so the curves of stacked charts share their x pixels.
    trend_margins_ = new QCPMarginGroup(Trend(1));
    pre_run_margins_ = new QCPMarginGroup(PreRun(1));
    for (int c = 1; c <= kTrendCharts; ++c) {
        Trend(c)->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, trend_margins_);
        if (StationPlot* v = PreRun(c))
            v->axisRect()->setMarginGroup(QCP::msLeft | QCP::msRight, pre_run_margins_);
    }
    calibration_chart_ = MakeChart(QStringLiteral("Eichkurven"), QStringLiteral("[°C]"));
    calibration_chart_->Bottom()->setRange(0, 200);
    calibration_chart_->Bottom()->setNumberPrecision(1);
    calibration_chart_->Left()->setLabel(QStringLiteral("[mV]"));
    calibration_chart_->Right()->setVisible(false);
}

ListSeries* StationCharts::MakeSeries(StationPlot* plot, const QString& title, AxisSide side) {
    auto* series =
        new ListSeries(plot->Bottom(), side == AxisSide::Left ? plot->Left() : plot->Right());
    series->setName(title);
    series->SetSteps(settings_.use_stairs);
    return series;
}

void StationCharts::CreateSeries() {
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t pi = model::PositionIndex(p);
        for (size_t k = 0; k < kDeviceSeries.size(); ++k) {
            const DeviceSeriesKind& kind = kDeviceSeries[k];
            ListSeries* s = MakeSeries(Trend(kind.chart), DeviceSeriesTitle(kind, p), kind.side);
            s->SetLists(&data_.kanaele[pi].zyklus, &(data_.kanaele[pi].*kind.list));
            s->setPen(SeriesPen(DeviceColor(settings_, p)));
            trend_device_[pi][k] = s;
        }
    }
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t pi = model::PositionIndex(p);
        for (size_t k = 0; k < kDeviceSeries.size(); ++k) {
            const DeviceSeriesKind& kind = kDeviceSeries[k];
            if (PreRun(kind.chart) == nullptr) continue;
            ListSeries* s = MakeSeries(PreRun(kind.chart), DeviceSeriesTitle(kind, p), kind.side);
            s->setPen(SeriesPen(DeviceColor(settings_, p)));
            pre_run_device_[pi][k] = s;
        }
    }
    for (int p = 1; p <= model::kPositionCount; ++p) {
        auto* s = new ListSeries(calibration_chart_->Bottom(), calibration_chart_->Left());
        s->setName(CalibrationSeriesTitle(p));
        s->SetMarkerSize(2);
        s->setPen(SeriesPen(DeviceColor(settings_, p)));
        calibration_[model::PositionIndex(p)] = s;
    }
    for (int st = 1; st <= model::kStringCount; ++st) {
        const size_t si = model::StringIndex(st);
        for (size_t k = 0; k < kStringSeries.size(); ++k) {
            const StringSeriesKind& kind = kStringSeries[k];
            const QString title = StringSeriesTitle(kind, st);
            ListSeries* s = MakeSeries(Trend(kind.chart), title, kind.side);
            s->SetLists(&data_.straenge[si].zyklus, &(data_.straenge[si].*kind.list));
            s->setPen(SeriesPen(settings_.string_colors[si]));
            trend_string_[si][k] = s;
            ListSeries* v = MakeSeries(PreRun(kind.chart), title, kind.side);
            v->setPen(SeriesPen(settings_.string_colors[si]));
            pre_run_string_[si][k] = v;
        }
    }
    for (size_t k = 0; k < kPlantSeries.size(); ++k) {
        const PlantSeriesKind& kind = kPlantSeries[k];
        const QString title = QString::fromUtf16(kind.title);
        const veklib::ColorValue colour = kind.which == PlantSeries::TotalCurrent
                                              ? settings_.total_current_color
                                              : settings_.water_temperature_color;
        ListSeries* s = MakeSeries(Trend(kind.chart), title, kind.side);
        s->SetLists(&data_.anlage.zyklus, &(data_.anlage.*kind.list));
        s->setPen(SeriesPen(colour));
        trend_plant_[k] = s;
        ListSeries* v = MakeSeries(PreRun(kind.chart), title, kind.side);
        v->setPen(SeriesPen(colour));
        pre_run_plant_[k] = v;
    }
    limit_line_ = MakeSeries(Trend(4), QString::fromUtf16(kLimitLineTitle), AxisSide::Left);
    limit_line_->SetSteps(false);
    limit_line_->setPen(SeriesPen(veklib::RgbColor(255, 0, 0), 2));
    limit_line_->SetPoints({0, 0}, {0, 0});
}

ListSeries* StationCharts::TrendDevice(int position, size_t kind) const {
    return trend_device_[model::PositionIndex(position)][kind];
}

ListSeries* StationCharts::PreRunDevice(int position, size_t kind) const {
    return pre_run_device_[model::PositionIndex(position)][kind];
}

ListSeries* StationCharts::TrendString(int string, size_t kind) const {
    return trend_string_[model::StringIndex(string)][kind];
}

ListSeries* StationCharts::PreRunString(int string, size_t kind) const {
    return pre_run_string_[model::StringIndex(string)][kind];
}

ListSeries* StationCharts::CalibrationCurve(int position) const {
    return calibration_[model::PositionIndex(position)];
}

// ---- drawing ----

void StationCharts::DrawTrendCharts() {
    for (StationPlot* plot : trend_)
        for (int i = 0; i < plot->plottableCount(); ++i)
            if (auto* s = qobject_cast<ListSeries*>(plot->plottable(i)); s != limit_line_)
                s->DataChanged();
    RepaintTrend();
}

void StationCharts::ScheduleTrendRepaint() {
    if (!trend_repaint_.isActive()) trend_repaint_.start();
}

void StationCharts::RepaintTrend() {
    trend_repaint_.stop();
    for (int c = 1; c <= kTrendCharts; ++c) {
        StationPlot* plot = Trend(c);
        if (!trend_zoomed_) RescaleBottom(plot);
        RescaleValueAxes(plot, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                         settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
    }
    UpdateLimitLine();
    for (StationPlot* plot : trend_)
        if (plot->isVisible() || plot->parentWidget() == nullptr || !plot->isHidden())
            plot->replot(QCustomPlot::rpQueuedReplot);
    ++trend_repaints_;
    emit TrendRepainted();
}

void StationCharts::RepaintPreRun() {
    pre_run_repaint_.stop();
    for (int c : kPreRunChartNumbers) {
        StationPlot* plot = PreRun(c);
        if (!pre_run_zoomed_ && !pre_run_time_axes_) RescaleBottom(plot);
        RescaleValueAxes(plot, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                         settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void StationCharts::SchedulePreRunRepaint() {
    if (!pre_run_repaint_.isActive()) pre_run_repaint_.start();
}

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

// ---- pre-run ----

void StationCharts::AddPreRunPoint(ListSeries* series, double time, double value) {
    if (series != nullptr) series->AddPoint(time, value);
}

void StationCharts::UpdatePreRunTimeAxes(double controller_time) {
    double first = 0;
    bool any = false;
    for (int c : kPreRunChartNumbers) {
        StationPlot* plot = PreRun(c);
        for (int i = 0; i < plot->plottableCount(); ++i) {
            auto* s = qobject_cast<ListSeries*>(plot->plottable(i));
            if (s == nullptr || s->PointCount() == 0) continue;
            const double t = s->Keys()->front();
            first = any ? std::min(first, t) : t;
            any = true;
        }
    }
    if (!any) return;
    const TimeRange range = PreRunTimeRange(first, controller_time);
    pre_run_time_axes_ = true;
    if (pre_run_zoomed_) return;
    for (int c : kPreRunChartNumbers)
        PreRun(c)->Bottom()->setRange(range.lower, range.upper);
}

void StationCharts::ClearPreRun(bool ask) {
    if (ask && !ask_(QStringLiteral("Vorlauf wirklich löschen ?"))) return;
    for (auto& per_position : pre_run_device_)
        for (ListSeries* s : per_position)
            if (s != nullptr) s->Clear();
    for (auto& per_string : pre_run_string_)
        for (ListSeries* s : per_string)
            s->Clear();
    for (ListSeries* s : pre_run_plant_)
        s->Clear();
    pre_run_time_axes_ = false;
    RepaintPreRun();
}

// ---- limit line, calibration ----

void StationCharts::UpdateLimitLine() {
    if (!limit_line_->visible()) return;
    const QCPRange range = Trend(4)->Bottom()->range();
    const double level = order_.vfanstieg_proz_ot + 100;
    limit_line_->SetPoints({range.lower, range.upper}, {level, level});
}

void StationCharts::ClearCalibrationCurves() {
    for (ListSeries* s : calibration_)
        s->Clear();
    calibration_chart_->replot(QCustomPlot::rpQueuedReplot);
}

void StationCharts::ShowCalibrationCurves() {
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        const model::TEichkurve& curve = order_.eichkurven[i];
        ListSeries* s = calibration_[i];
        if (!(order_.belegung_aktuell[i] || order_.belegung[i]) || curve.count <= 0) {
            s->Clear();
            continue;
        }
        const auto n = size_t(std::min(curve.count, model::kMaxCalibrationPoints));
        s->SetPoints(
            model::ChartValues(curve.temperatures.begin(), curve.temperatures.begin() + long(n)),
            model::ChartValues(curve.voltages.begin(), curve.voltages.begin() + long(n)));
    }
    RescaleValueAxes(calibration_chart_, AxisSettings{}, AxisSettings{});
    calibration_chart_->replot(QCustomPlot::rpQueuedReplot);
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
    for (int c = 1; c <= kTrendCharts; ++c) {
        const veklib::IniRect& s = settings_.trend_margins;
        Trend(c)->axisRect()->setMinimumMargins(QMargins(s.left, s.top, s.right, s.bottom));
        if (StationPlot* v = PreRun(c)) {
            const veklib::IniRect& m = settings_.pre_run_margins;
            v->axisRect()->setMinimumMargins(QMargins(m.left, m.top, m.right, m.bottom));
        }
    }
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

std::vector<StationPlot*> StationCharts::TabCharts(const StationPlot* plot) const {
    if (IsTrendChart(plot)) return {trend_.begin(), trend_.end()};
    if (IsPreRunChart(plot)) return {PreRun(1), PreRun(2), PreRun(3), PreRun(5)};
    return {};
}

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

// ---- output ----

void StationCharts::OutputChart(StationPlot* plot, Output mode) {
    if (plot == nullptr) return;
    const QString number = order_.versuchsnr;
    const QString preview_title = QStringLiteral("Druckvorschau ") + number;
    if (plot == calibration_chart_) {
        plot->SetTitleLine(QStringLiteral("Eichkurve ") + number);
        plot->replot();
        if (mode == Output::Copy)
            QApplication::clipboard()->setPixmap(plot->toPixmap());
        else
            preview_(plot, preview_title);
        plot->SetTitleLine(QString());
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    const std::vector<StationPlot*> tab = TabCharts(plot);
    if (tab.empty()) return;
    in_output_ = true;
    const QRect normal = plot->geometry();
    for (StationPlot* other : tab)
        other->setVisible(other == plot);
    if (QWidget* page = plot->parentWidget()) plot->setGeometry(page->rect());
    plot->SetTitleLine(IsPreRunChart(plot) ? QStringLiteral("Vorlauf ") + number : number);
    const bool shown = plot->BottomAxisTextShown();
    plot->ShowBottomAxisText(true);
    plot->replot();
    if (mode == Output::Copy)
        QApplication::clipboard()->setPixmap(plot->toPixmap());
    else
        preview_(plot, preview_title);
    plot->SetTitleLine(QString());
    plot->ShowBottomAxisText(shown);
    plot->setGeometry(normal);
    in_output_ = false;
    ApplyChartSettings();
}

void StationCharts::EditChart(StationPlot* plot) {
    if (plot == nullptr) return;
    ChartEditor editor(plot, plot->window());
    if (editor.exec() != QDialog::Accepted) return;
    // The axis titles the operator typed become the settings of that axis, so the next
    // apply keeps them.
    for (int c = 1; c <= kTrendCharts; ++c) {
        if (plot != Trend(c) && plot != PreRun(c)) continue;
        settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)].title =
            StripOneBracketPair(editor.LeftTitle());
        settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)].title =
            StripOneBracketPair(editor.RightTitle());
    }
    editor.ApplyTo(plot);
    current_chart_ = plot;
    current_axis_ = plot->Bottom();
    SyncBottomAxes();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace prx::charts::ui
