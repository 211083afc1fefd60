#pragma once
// The charts in the main window: the core's signals reach them (a loaded order, new
// records, pre-run samples, calibration points, the panel's diode rule), and the chart
// menu `MainPopup` offers the operator's chart commands. Printing and hardcopies of the
// screen live here because they need the window's pages.

#include <QObject>
#include <QPoint>
#include <functional>

class QCPAxis;

class QMenu;
class QTabWidget;
class QAction;

namespace prx::bench {
class OrderSession;
class Station;
struct PreRunSample;
} // namespace prx::bench
namespace prx::charts::ui {
class StationCharts;
class StationPlot;
class TFoSetupAx;
class TFoSetupCharts;
} // namespace prx::charts::ui
namespace prx::store::ui {
class ParameterPanel;
}

namespace prx::app {

class LoggingPage;
class MailPage;

class ChartsWiring : public QObject {
    Q_OBJECT
public:
    ChartsWiring(charts::ui::StationCharts& charts, bench::Station& station, QTabWidget& pages,
                 LoggingPage& logging, MailPage& mail, QObject* parent = nullptr);

    void AttachSession(bench::OrderSession& session);
    void AttachPanel(store::ui::ParameterPanel& panel);

    QMenu* Menu() const { return menu_; }
    // The values of one status reply into the pre-run series.
    void FeedPreRun(const bench::PreRunSample& sample);

    // The menu's commands.
    void AllCurvesOn();
    void ChartSetup();
    void Print();
    void HardcopyDetail();
    void HardcopyScreen();
    // The chart "Ausdruck" and "Hardcopy Detail" mean on the page shown: the chart last
    // pointed at when it is there and switched on, else the topmost chart shown; the
    // calibration chart on its page; none on pages without charts.
    charts::ui::StationPlot* PageChart() const;

    // "Grafik-Setup" shows the chart setup dialog through this and waits until it closes;
    // without one the command only saves and applies the settings.
    void SetChartSetupDialog(std::function<void()> show) { show_setup_ = std::move(show); }
    // The chart setup dialog behind "Grafik-Setup" and the axis dialog behind a click on
    // an axis; both live as long as the window.
    void AttachSetupDialogs(charts::ui::TFoSetupCharts& setup, charts::ui::TFoSetupAx& axis);
    // The axis dialog for `axis`, clicked at `global_pos`.
    void OpenAxisSetup(charts::ui::StationPlot* plot, QCPAxis* axis, QPoint global_pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu();
    void OnOrderLoaded();

    charts::ui::StationCharts& charts_;
    bench::Station& station_;
    QTabWidget& pages_;
    LoggingPage& logging_;
    MailPage& mail_;
    QMenu* menu_ = nullptr;
    QAction* logging_action_ = nullptr;
    std::function<void()> show_setup_;
    charts::ui::TFoSetupCharts* setup_dialog_ = nullptr;
    charts::ui::TFoSetupAx* axis_dialog_ = nullptr;
};

} // namespace prx::app
