#pragma once
// The station's charts: the five trend charts of "Werteverlauf" over the cycle number, the
// four pre-run charts of "Vorlauf" over time and the calibration chart. The trend series
// draw the lists of the test's chart data directly; the pre-run and calibration series own
// their points. The chart settings decide what is shown and how; the operator's zoom is
// kept in step across the charts of a tab.
//
// Records arrive in bursts when the station catches up with the controller; the trend
// charts are repainted at most once per kRepaintMs (four times a second), and only while
// they can be seen, so catching up never starves polling. Drawing never lays out again by
// itself: a tab's margins are measured once after its ranges, labels, sizes or switches
// changed.

#include "charts/ChartSettings.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <vector>

class QCPAxis;
class QWidget;

namespace prx::charts::ui {

class ListSeries;
class StationPlot;
class ChartTab;

class StationCharts : public QObject {
    Q_OBJECT
public:
    static constexpr int kRepaintMs = 250;

    // Reads the chart settings, then creates every chart and series (all shown until the
    // first ApplyChartSettings). `data` and `order` are the current test's chart data and
    // header; both must outlive the charts.
    StationCharts(const model::TChartDaten& data, const model::TVersuchskopfDaten& order,
                  QObject* parent = nullptr);
    ~StationCharts() override;

    QWidget* TrendPage() const;
    QWidget* PreRunPage() const;
    StationPlot* Trend(int chart) const { return trend_[size_t(chart - 1)]; }
    // Chart 1, 2, 3 or 5; null for 4.
    StationPlot* PreRun(int chart) const { return pre_run_[size_t(chart - 1)]; }
    StationPlot* Calibration() const { return calibration_chart_; }
    bool IsTrendChart(const StationPlot* plot) const;
    bool IsPreRunChart(const StationPlot* plot) const;

    ChartSettings& Settings() { return settings_; }
    const ChartSettings& Settings() const { return settings_; }
    void SaveSettings() const { SaveChartSettings(settings_); }

    // Series by chart and creation order, and by their place in the data.
    ListSeries* TrendDevice(int position, size_t kind) const;
    ListSeries* PreRunDevice(int position, size_t kind) const;
    ListSeries* TrendString(int string, size_t kind) const;
    ListSeries* PreRunString(int string, size_t kind) const;
    ListSeries* TrendPlant(size_t kind) const { return trend_plant_[kind]; }
    ListSeries* PreRunPlant(size_t kind) const { return pre_run_plant_[kind]; }
    ListSeries* LimitLine() const { return limit_line_; }
    ListSeries* CalibrationCurve(int position) const;

    // All series bound to the chart data again and the charts redrawn now.
    void DrawTrendCharts();
    // A record was appended: one repaint within kRepaintMs, however many records come.
    void ScheduleTrendRepaint();
    int TrendRepaintCount() const { return trend_repaints_; }
    // How often a tab's margins were measured: once per change, never per drawing.
    int AlignmentCount() const { return alignments_; }

    // Pre-run feed: one point of a series, then the time axes follow the controller's clock.
    void AddPreRunPoint(ListSeries* series, double time, double value);
    void UpdatePreRunTimeAxes(double controller_time);
    void SchedulePreRunRepaint();

    void UpdateLimitLine();
    // With `ask` the operator is asked first ("&Nein" leaves everything as it is).
    void ClearPreRun(bool ask);
    void ClearCalibrationCurves();
    // The curves of the positions occupied now or at test start.
    void ShowCalibrationCurves();

    void ApplyChartSettings();
    void LayoutCharts();
    void SyncBottomAxes();
    // Copies the trend charts' axis settings onto the pre-run charts (they mirror them).
    void NormaliseAxes();

    // The axis dialog's view of one axis. A value axis edits the axis settings of its
    // chart number (trend and pre-run chart alike); a bottom axis edits the cycle or time
    // range its tab shares (automatic: not zoomed).
    AxisSettings AxisValues(StationPlot* plot, QCPAxis* axis) const;
    // Applies `values` to the axis in this order: range, label format, title, increment,
    // automatic flag, the range recomputed, the part of the chart height, the colour.
    void ApplyAxisValues(StationPlot* plot, QCPAxis* axis, const AxisSettings& values);
    // The increment the chart chooses for the labels of `axis` as it shows them now.
    double ComputedIncrement(QCPAxis* axis) const;
    // An axis without an increment of its own keeps the one the chart computed; returns
    // the increment the axis has now.
    double KeepComputedIncrement(StationPlot* plot, QCPAxis* axis);

    // Zoom kept in step across the charts of the tab of `plot`.
    void Zoom(StationPlot* plot, int left_px, int right_px);
    void UndoZoom(StationPlot* plot);

    StationPlot* CurrentChart() const { return current_chart_; }
    QCPAxis* CurrentAxis() const { return current_axis_; }
    void SetCurrentChart(StationPlot* plot) { current_chart_ = plot; }
    void SetCurrentAxis(QCPAxis* axis) { current_axis_ = axis; }

    // Printouts and clipboard copies of one chart with its title line.
    enum class Output { Copy, Preview };
    void OutputChart(StationPlot* plot, Output mode);
    // Opens the small chart editor (title and axis titles) for `plot`.
    void EditChart(StationPlot* plot);

    // How the operator is asked (tests answer for them); default: the question dialog.
    void SetQuestion(std::function<bool(const QString&)> ask) { ask_ = std::move(ask); }
    // How a print preview is shown (tests look at it without a modal loop); default: the
    // print preview dialog.
    void SetPreview(std::function<void(StationPlot*, const QString& title)> preview) {
        preview_ = std::move(preview);
    }

signals:
    // An axis was clicked: the axis dialog opens at `global_pos`.
    void AxisSetupRequested(prx::charts::ui::StationPlot* plot, QCPAxis* axis, QPoint global_pos);
    void MenuRequested(QPoint global_pos);
    void TrendRepainted();

private:
    void CreateCharts();
    void CreateSeries();
    StationPlot* MakeChart(const QString& name, const QString& bottom_title);
    ListSeries* MakeSeries(StationPlot* plot, const QString& title, AxisSide side);
    void ApplyAxis(StationPlot* plot, QCPAxis* axis, const AxisSettings& axis_settings);
    void ApplyBottomAxis(StationPlot* plot, QCPAxis* axis, const AxisSettings& values);
    // The settings of a value axis of a trend or pre-run chart; null for any other axis.
    AxisSettings* ValueAxisSettings(const StationPlot* plot, const QCPAxis* axis);
    const AxisSettings* ValueAxisSettings(const StationPlot* plot, const QCPAxis* axis) const;
    int ChartNumber(const StationPlot* plot) const;
    void ApplyColours();
    void RescaleValueAxes(StationPlot* plot, const AxisSettings& left, const AxisSettings& right);
    void RescaleBottom(StationPlot* plot);
    void RepaintTrend();
    void RepaintPreRun();
    std::vector<StationPlot*> TabCharts(const StationPlot* plot) const;
    void LayoutTab(ChartTab* tab, const std::vector<StationPlot*>& charts,
                   const std::vector<int>& numbers);
    // One layout pass over the charts shown on the tab of `plot`: every value axis gets the
    // room the widest labels of the tab need plus the operator's margins, so the stacked
    // charts keep one left and one right edge. Runs before any chart of a tab is drawn.
    void AlignTab(StationPlot* plot);
    void MarkAlignmentStale(const StationPlot* plot);
    // Replots the charts of `charts` that can be seen; false when a shown chart could not
    // be (its tab or the window hidden).
    static bool ReplotSeen(const std::array<StationPlot*, kTrendCharts>& charts);
    void ConnectChart(StationPlot* plot);
    bool IsTabZoomed(const StationPlot* plot) const;

    const model::TChartDaten& data_;
    const model::TVersuchskopfDaten& order_;
    ChartSettings settings_;

    ChartTab* trend_page_ = nullptr;
    ChartTab* pre_run_page_ = nullptr;
    std::array<StationPlot*, kTrendCharts> trend_{};
    std::array<StationPlot*, kTrendCharts> pre_run_{};
    StationPlot* calibration_chart_ = nullptr;

    model::PerPosition<std::array<ListSeries*, kDeviceSeries.size()>> trend_device_{};
    model::PerPosition<std::array<ListSeries*, kDeviceSeries.size()>> pre_run_device_{};
    model::PerString<std::array<ListSeries*, kStringSeries.size()>> trend_string_{};
    model::PerString<std::array<ListSeries*, kStringSeries.size()>> pre_run_string_{};
    std::array<ListSeries*, kPlantSeries.size()> trend_plant_{};
    std::array<ListSeries*, kPlantSeries.size()> pre_run_plant_{};
    model::PerPosition<ListSeries*> calibration_{};
    ListSeries* limit_line_ = nullptr;

    StationPlot* current_chart_ = nullptr;
    QCPAxis* current_axis_ = nullptr;
    bool trend_zoomed_ = false;
    bool pre_run_zoomed_ = false;
    bool pre_run_time_axes_ = false;
    TimeRange pre_run_time_range_; // while pre_run_time_axes_
    bool syncing_ = false;
    bool in_output_ = false;
    bool aligning_ = false;
    std::array<bool, 2> align_stale_{true, true}; // trend tab, pre-run tab
    int alignments_ = 0;
    bool trend_unseen_ = false;
    bool pre_run_unseen_ = false;

    QTimer trend_repaint_;
    QTimer pre_run_repaint_;
    int trend_repaints_ = 0;

    std::function<bool(const QString&)> ask_;
    std::function<void(StationPlot*, const QString&)> preview_;
};

} // namespace prx::charts::ui
