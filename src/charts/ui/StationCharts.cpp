/*
 * Builds and runs the station's chart set: several trend charts on one tab, their pre-run
 * counterparts (none for chart 4) on a second tab, and a calibration chart. Trend series draw the
 * record lists in data_ by pointer. Pre-run, calibration and limit-line series hold their own
 * points, filled through AddPreRunPoint, ShowCalibrationCurves and UpdateLimitLine. New data
 * reaches the screen through RepaintTrend and RepaintPreRun, called directly or merged through
 * single-shot timers by the Schedule methods. Charts on a tab that is not shown are skipped and
 * redrawn when the tab appears, and ApplyChartSettings pushes settings_ into visibility, pens,
 * layout and axes.
 */
#include "charts/ui/StationCharts.h"

#include "charts/ui/ListSeries.h"
#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"
#include "veklib/ui/TFoEingabe.h"

#include <algorithm>
#include <cmath>

namespace prx::charts::ui {

namespace {

// Labels every quarter of an hour (or a multiple of it when crowded), as clock times.
class QuarterHourTicker : public QCPAxisTickerFixed {
public:
    // Fixed step of 900 seconds; ssMultiples lets QCustomPlot use whole multiples of it when ticks
    // would crowd.
    QuarterHourTicker() {
        setTickStep(900);
        setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    }

protected:
    // The key is seconds since the epoch, shown as local clock time.
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        return QDateTime::fromSecsSinceEpoch(qint64(std::llround(tick)))
            .toString(QStringLiteral("HH:mm"));
    }
};

} // namespace

StationCharts::StationCharts(const model::TChartDaten& data, const model::TVersuchskopfDaten& order,
                             QObject* parent)
    : QObject(parent), data_(data), order_(order) {
    // Settings are loaded first because CreateSeries reads colours and the steps option from them.
    LoadChartSettings(settings_);
    CreateCharts();
    CreateSeries();
    // The operator's chart colours from the start, not only once an order is loaded.
    ApplyColours();
    // Single-shot timers merge repaint requests; see ScheduleTrendRepaint.
    trend_repaint_.setSingleShot(true);
    trend_repaint_.setInterval(kRepaintMs);
    connect(&trend_repaint_, &QTimer::timeout, this, &StationCharts::RepaintTrend);
    pre_run_repaint_.setSingleShot(true);
    pre_run_repaint_.setInterval(kRepaintMs);
    connect(&pre_run_repaint_, &QTimer::timeout, this, &StationCharts::RepaintPreRun);
    // The question dialog and the print preview are reached through these members; ClearPreRun
    // asks through ask_.
    ask_ = [](const QString& text) { return veklib::ui::AskQuestion(text); };
    preview_ = ShowPrintPreview;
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

// ---- creation ----

StationPlot* StationCharts::MakeChart(const QString& name, const QString& bottom_title) {
    auto* plot = new StationPlot(name);
    plot->SetBottomTitle(bottom_title);
    ConnectChart(plot);
    return plot;
}

void StationCharts::ConnectChart(StationPlot* plot) {
    connect(plot, &StationPlot::ZoomRequested, this, &StationCharts::Zoom);
    // The tab's margins are aligned before every replot of this chart.
    connect(plot, &QCustomPlot::beforeReplot, this, [this, plot] { AlignTab(plot); });
    // Another range can mean other label widths: the tab's margins are measured again
    // before its next drawing (a pan by the operator included).
    for (QCPAxis* axis : {plot->Bottom(), plot->Left(), plot->Right()})
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this, plot] { MarkAlignmentStale(plot); });
    connect(plot, &StationPlot::ZoomUndoRequested, this, &StationCharts::UndoZoom);
    // Keeps current_chart_ at the chart the operator last used.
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
                // The calibration chart's axes are fixed by the curves (0 to 200 °C, the
                // measured mV); the axis dialog is for the trend and pre-run charts.
                if (IsTrendChart(p) || IsPreRunChart(p)) emit AxisSetupRequested(p, axis, pos);
            });
}

void StationCharts::CreateCharts() {
    trend_page_ = new ChartTab;
    pre_run_page_ = new ChartTab;
    // Any resize of either tab lays out all charts again.
    trend_page_->on_resize = [this] { LayoutCharts(); };
    pre_run_page_->on_resize = [this] { LayoutCharts(); };
    // Charts are drawn only while they can be seen; a tab shown again catches up at once.
    trend_page_->on_show = [this] {
        if (trend_unseen_) RepaintTrend();
    };
    pre_run_page_->on_show = [this] {
        if (pre_run_unseen_) RepaintPreRun();
    };
    for (int c = 1; c <= kTrendCharts; ++c) {
        StationPlot* trend =
            MakeChart(QStringLiteral("Chart_%1").arg(c), QStringLiteral("[Zyklus]"));
        trend->Bottom()->setNumberPrecision(0);
        trend->SetOwnMargins(false);
        trend->setParent(trend_page_);
        trend_[size_t(c - 1)] = trend;
        // Chart 4 gets no pre-run chart. Among the pre-run charts, chart 5's axis is titled as
        // clock time and the others as time.
        if (c == 4) continue;
        StationPlot* pre_run =
            MakeChart(QStringLiteral("Chart_V%1").arg(c),
                      c == 5 ? QStringLiteral("[Uhrzeit]") : QStringLiteral("[Zeit]"));
        // Pre-run keys are clock times in seconds, labelled by the quarter-hour ticker.
        pre_run->Bottom()->setTicker(QSharedPointer<QCPAxisTicker>(new QuarterHourTicker));
        pre_run->SetOwnMargins(false);
        pre_run->setParent(pre_run_page_);
        pre_run_[size_t(c - 1)] = pre_run;
    }
    calibration_chart_ = MakeChart(QStringLiteral("Eichkurven"), QStringLiteral("[°C]"));
    // The calibration chart's key axis is fixed at 0 to 200, and only its left value axis is used.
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
            // Trend device series draw the channel's cycle list as keys and the list chosen by the
            // member pointer kind.list as values, without copying either.
            s->SetLists(&data_.kanaele[pi].zyklus, &(data_.kanaele[pi].*kind.list));
            s->setPen(SeriesPen(DeviceColor(settings_, p)));
            trend_device_[pi][k] = s;
        }
    }
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t pi = model::PositionIndex(p);
        for (size_t k = 0; k < kDeviceSeries.size(); ++k) {
            const DeviceSeriesKind& kind = kDeviceSeries[k];
            // Kinds whose chart has no pre-run counterpart get no pre-run series, and code that
            // walks pre_run_device_ tests its entries for null.
            if (PreRun(kind.chart) == nullptr) continue;
            ListSeries* s = MakeSeries(PreRun(kind.chart), DeviceSeriesTitle(kind, p), kind.side);
            s->setPen(SeriesPen(DeviceColor(settings_, p)));
            pre_run_device_[pi][k] = s;
        }
    }
    for (int p = 1; p <= model::kPositionCount; ++p) {
        auto* s = new ListSeries(calibration_chart_->Bottom(), calibration_chart_->Left());
        s->setName(CalibrationSeriesTitle(p));
        // Calibration points are shown as 2-pixel markers, which also keeps these series out of
        // the column drawing.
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
            // The pre-run twin keeps its own lists.
            ListSeries* v = MakeSeries(PreRun(kind.chart), title, kind.side);
            v->setPen(SeriesPen(settings_.string_colors[si]));
            pre_run_string_[si][k] = v;
        }
    }
    for (size_t k = 0; k < kPlantSeries.size(); ++k) {
        const PlantSeriesKind& kind = kPlantSeries[k];
        const QString title = QString::fromUtf16(kind.title);
        // A plant series takes one of two colours, depending on whether it shows total current.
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
    // The limit line is always straight, red and 2 pixels wide, on the left axis of trend chart 4.
    // Its two points at 0,0 are replaced by UpdateLimitLine on each trend repaint while it is
    // visible.
    limit_line_ = MakeSeries(Trend(4), QString::fromUtf16(kLimitLineTitle), AxisSide::Left);
    limit_line_->SetSteps(false);
    limit_line_->setPen(SeriesPen(veklib::RgbColor(255, 0, 0), 2));
    limit_line_->SetPoints({0, 0}, {0, 0});
}

void StationCharts::ApplyChartSettings() {
    // Pens and visibility come first, then layout and axes, then the repaints, with the
    // calibration curves last.
    ApplyColours();
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t pi = model::PositionIndex(p);
        const QPen pen = SeriesPen(DeviceColor(settings_, p));
        for (size_t k = 0; k < kDeviceSeries.size(); ++k) {
            const DeviceSeriesKind& kind = kDeviceSeries[k];
            ListSeries* t = trend_device_[pi][k];
            t->setVisible(DeviceSeriesVisible(settings_, ChartKind::Trend, kind, p));
            t->setPen(pen);
            // Null where the kind has no pre-run chart.
            if (ListSeries* v = pre_run_device_[pi][k]) {
                v->setVisible(DeviceSeriesVisible(settings_, ChartKind::PreRun, kind, p));
                v->setPen(pen);
            }
        }
        // A position's calibration curve shares its device colour.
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
    // A running timer is not restarted, so a burst of calls gives one repaint kRepaintMs after the
    // first call, not after the last.
    if (!trend_repaint_.isActive()) trend_repaint_.start();
}

void StationCharts::RepaintTrend() {
    // A pending timed repaint is dropped, since this one covers it.
    trend_repaint_.stop();
    for (int c = 1; c <= kTrendCharts; ++c) {
        StationPlot* plot = Trend(c);
        // A zoom by the operator keeps its key range; otherwise the key axis follows the data.
        if (!trend_zoomed_) RescaleBottom(plot);
        // settings_.axes is indexed by the 1-based axis number of each chart side, hence the − 1.
        RescaleValueAxes(plot, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                         settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
    }
    // Runs after the key axes are rescaled, so the limit line spans the new range.
    UpdateLimitLine();
    // Remembered for the tab's on_show hook, which repaints when a chart was skipped.
    trend_unseen_ = !ReplotSeen(trend_);
    ++trend_repaints_;
    emit TrendRepainted();
}

void StationCharts::RepaintPreRun() {
    pre_run_repaint_.stop();
    for (int c : kPreRunChartNumbers) {
        StationPlot* plot = PreRun(c);
        // Not zoomed (or the zoom undone): the clock range of the pre-run, or the data.
        if (!pre_run_zoomed_ && pre_run_time_axes_)
            plot->Bottom()->setRange(pre_run_time_range_.lower, pre_run_time_range_.upper);
        else if (!pre_run_zoomed_)
            RescaleBottom(plot);
        RescaleValueAxes(plot, settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)],
                         settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)]);
    }
    pre_run_unseen_ = !ReplotSeen(pre_run_);
}

bool StationCharts::ReplotSeen(const std::array<StationPlot*, kTrendCharts>& charts) {
    // A chart on a tab nobody looks at costs nothing; its tab redraws it when shown.
    bool all = true;
    for (StationPlot* plot : charts) {
        // Charts hidden on purpose do not count as unseen; charts whose tab is not shown do.
        if (plot == nullptr || plot->isHidden()) continue;
        // A queued replot merges several requests in one event-loop pass into one drawing.
        if (plot->isVisible())
            plot->replot(QCustomPlot::rpQueuedReplot);
        else
            all = false;
    }
    return all;
}

void StationCharts::SchedulePreRunRepaint() {
    if (!pre_run_repaint_.isActive()) pre_run_repaint_.start();
}

// ---- pre-run ----

void StationCharts::AddPreRunPoint(ListSeries* series, double time, double value) {
    // A null series drops the point. No repaint is triggered here.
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
            // The first key of each list is taken as its earliest time.
            const double t = s->Keys()->front();
            first = any ? std::min(first, t) : t;
            any = true;
        }
    }
    // With no pre-run point yet, the axes and the stored window stay unchanged.
    if (!any) return;
    // The window is computed from the earliest pre-run time and the controller time.
    const TimeRange range = PreRunTimeRange(first, controller_time);
    pre_run_time_axes_ = true;
    pre_run_time_range_ = range;
    // The window is stored even while zoomed, so undoing the zoom returns to it through
    // RepaintPreRun.
    if (pre_run_zoomed_) return;
    for (int c : kPreRunChartNumbers)
        PreRun(c)->Bottom()->setRange(range.lower, range.upper);
}

void StationCharts::ClearPreRun(bool ask) {
    // With ask set, a refusal by the operator leaves everything untouched.
    if (ask && !ask_(QStringLiteral("Vorlauf wirklich löschen ?"))) return;
    for (auto& per_position : pre_run_device_)
        for (ListSeries* s : per_position)
            if (s != nullptr) s->Clear();
    for (auto& per_string : pre_run_string_)
        for (ListSeries* s : per_string)
            s->Clear();
    for (ListSeries* s : pre_run_plant_)
        s->Clear();
    // With no points there is no window, so RepaintPreRun falls back to the data range.
    pre_run_time_axes_ = false;
    RepaintPreRun();
}

// ---- limit line, calibration ----

void StationCharts::UpdateLimitLine() {
    // A hidden limit line is not updated. ApplyChartSettings repaints the trend right after making
    // it visible, which gives it current points.
    if (!limit_line_->visible()) return;
    const QCPRange range = Trend(4)->Bottom()->range();
    // The level is in percent: vfanstieg_proz_ot = 15 gives a line at 115 across chart 4's current
    // key range.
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
        // A position with neither belegung_aktuell nor belegung set, or with no points, shows no
        // curve.
        if (!(order_.belegung_aktuell[i] || order_.belegung[i]) || curve.count <= 0) {
            s->Clear();
            continue;
        }
        // A count above kMaxCalibrationPoints is cut to it, and only the first n entries of both
        // arrays are copied into the series' own lists.
        const auto n = size_t(std::min(curve.count, model::kMaxCalibrationPoints));
        s->SetPoints(
            model::ChartValues(curve.temperatures.begin(), curve.temperatures.begin() + long(n)),
            model::ChartValues(curve.voltages.begin(), curve.voltages.begin() + long(n)));
    }
    // Uses default AxisSettings on both sides; the key axis stays at its fixed 0 to 200.
    RescaleValueAxes(calibration_chart_, AxisSettings{}, AxisSettings{});
    calibration_chart_->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace prx::charts::ui
