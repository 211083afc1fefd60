/*
 * Connects the core to the station charts and owns the chart popup menu and its commands. The
 * constructor builds the menu and routes pre-run samples, right clicks and tab changes.
 * AttachSession and AttachPanel add the order session's and the parameter panel's signals later.
 * AttachSetupDialogs stores the two dialogs and installs an event filter on the main window, which
 * confirms the chart setup when the operator returns. Print and hardcopy use PageChart to pick the
 * chart that belongs to the current tab.
 */
#include "app/ChartsWiring.h"

#include "app/LoggingPage.h"
#include "app/MailPage.h"
#include "app/MainPages.h"
#include "bench/OrderSession.h"
#include "bench/PreRunSample.h"
#include "bench/Station.h"
#include "charts/AxisDialogRules.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "charts/ui/TFoSetupAx.h"
#include "charts/ui/TFoSetupCharts.h"
#include "orders/ui/ParameterPanel.h"
#include "veklib/LibraryValues.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>

namespace prx::app {

using charts::ui::StationCharts;
using charts::ui::StationPlot;

ChartsWiring::ChartsWiring(StationCharts& charts, bench::Station& station, QTabWidget& pages,
                           LoggingPage& logging, MailPage& mail, QObject* parent)
    : QObject(parent), charts_(charts), station_(station), pages_(pages), logging_(logging),
      mail_(mail) {
    // The menu is built before the connections because the popup lambdas use `menu_`.
    BuildMenu();
    connect(&station_, &bench::Station::PreRunSampleReady, this, &ChartsWiring::FeedPreRun);
    connect(&charts_, &StationCharts::MenuRequested, this,
            [this](QPoint pos) { menu_->popup(pos); });
    // The right mouse button anywhere on the pages opens the same menu.
    pages_.setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position in the tab widget's coordinates, but popup needs screen
    // coordinates.
    connect(&pages_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(pages_.mapToGlobal(pos)); });
    // Showing the calibration page makes its chart the one the editor and printouts mean.
    connect(&pages_, &QTabWidget::currentChanged, this, [this](int index) {
        // Only the calibration tab changes the current chart and axis; every tab change lays the
        // charts out again.
        if (index == static_cast<int>(Page::Calibration)) {
            charts_.SetCurrentChart(charts_.Calibration());
            charts_.SetCurrentAxis(charts_.Calibration()->Bottom());
        }
        charts_.LayoutCharts();
    });
}

void ChartsWiring::AttachSession(bench::OrderSession& session) {
    using bench::OrderSession;
    // A loaded order and freshly loaded chart data both redraw the trend charts and then reapply
    // the settings to them.
    connect(&session, &OrderSession::OrderLoaded, this, &ChartsWiring::OnOrderLoaded);
    connect(&session, &OrderSession::ChartDataLoaded, this, &ChartsWiring::OnOrderLoaded);
    // A clear from the session passes false, while the menu's "Vorlauf löschen" passes true.
    connect(&session, &OrderSession::PreRunCleared, &charts_,
            [this] { charts_.ClearPreRun(false); });
    connect(&session, &OrderSession::CalibrationChanged, &charts_,
            &StationCharts::ShowCalibrationCurves);
    connect(&session, &OrderSession::ChartDataChanged, &charts_,
            &StationCharts::ScheduleTrendRepaint);
}

void ChartsWiring::AttachPanel(store::ui::ParameterPanel& panel) {
    // Diodes have no gate: their gate-voltage curves are switched off.
    connect(&panel, &store::ui::ParameterPanel::GateVoltageCurvesOff, &charts_, [this] {
        // The setting is changed and applied at once, so the curves disappear without waiting for
        // another settings change.
        charts_.Settings().chart2_groups[4] = false;
        charts_.ApplyChartSettings();
    });
}

void ChartsWiring::OnOrderLoaded() {
    charts_.DrawTrendCharts();
    charts_.ApplyChartSettings();
}

void ChartsWiring::FeedPreRun(const bench::PreRunSample& sample) {
    // A sample without a valid time is dropped as a whole, including its plant and string values.
    if (!sample.time.isValid()) return;
    // The x value is seconds since the epoch, as a double.
    const double t = double(sample.time.toSecsSinceEpoch());
    const int p = sample.device_position;
    // Device series are fed only for a valid position; total current and string series are fed
    // regardless.
    if (model::IsPosition(p)) {
        const bool calibrated = station_.CurrentOrder().eichdaten_vorhanden;
        for (size_t k = 0; k < charts::kDeviceSeries.size(); ++k) {
            const int slot = charts::kDeviceSeries[k].pre_run_slot;
            // A negative slot marks a series that has no pre-run value.
            if (slot < 0) continue;
            // The tVM values mean something only with the calibration curves.
            if (slot >= link::DeviceLiveValues::kTvmStart &&
                slot <= link::DeviceLiveValues::kDeltaTvm && !calibrated)
                continue;
            charts_.AddPreRunPoint(charts_.PreRunDevice(p, k), t,
                                   sample.device.values[size_t(slot)]);
        }
    }
    if (sample.has_total_current)
        charts_.AddPreRunPoint(charts_.PreRunPlant(1), t, sample.total_current);
    // Strings are 1-based; StringIndex maps each one to the index of the sample's per-string
    // arrays.
    for (int s = 1; s <= model::kStringCount; ++s) {
        const size_t i = model::StringIndex(s);
        for (size_t k = 0; k < charts::kStringSeries.size(); ++k) {
            // The value stays 0 if the feed matches none of the cases.
            double value = 0;
            switch (charts::kStringSeries[k].feed) {
            case charts::StringFeed::FlowTemperature:
                value = sample.flow_temperatures[i];
                break;
            case charts::StringFeed::ReturnTemperature:
                value = sample.return_temperatures[i];
                break;
            case charts::StringFeed::CoolantFlow:
                value = sample.coolant_flows[i];
                break;
            }
            charts_.AddPreRunPoint(charts_.PreRunString(s, k), t, value);
        }
    }
    // Axes and repaint are handled once per sample, after all points are added, rather than once
    // per point.
    charts_.UpdatePreRunTimeAxes(t);
    charts_.SchedulePreRunRepaint();
}

void ChartsWiring::BuildMenu() {
    // The menu has no parent; the connection at the end of this method deletes it when this object
    // is destroyed.
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("MainPopup"));
    menu_->addAction(QStringLiteral("Alle Kurven an"), this, &ChartsWiring::AllCurvesOn);
    menu_->addAction(QStringLiteral("Grafik-Setup"), this, &ChartsWiring::ChartSetup);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Ausdruck"), this, &ChartsWiring::Print);
    menu_->addAction(QStringLiteral("Hardcopy Detail"), this, &ChartsWiring::HardcopyDetail);
    menu_->addAction(QStringLiteral("Hardcopy Bildschirm"), this, &ChartsWiring::HardcopyScreen);
    menu_->addSeparator();
    // These two mirror the boxes of the "Logging" and "Mail-System" pages; the mail page
    // keeps its own menu item in step with its box.
    logging_action_ = menu_->addAction(QStringLiteral("Logging aktiv"));
    logging_action_->setCheckable(true);
    menu_->addAction(mail_.MenuItem());
    QCheckBox* logging_box = logging_.LoggingSwitch();
    // The logging box can change without the menu, so the tick is copied from the box each time
    // the menu opens.
    connect(menu_, &QMenu::aboutToShow, this,
            [this, logging_box] { logging_action_->setChecked(logging_box->isChecked()); });
    // The triggered signal carries the new checked state, so ticking the menu item ticks the
    // page's box as well.
    connect(logging_action_, &QAction::triggered, logging_box, &QCheckBox::setChecked);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Vorlauf löschen"), &charts_,
                     [this] { charts_.ClearPreRun(true); });
    connect(this, &QObject::destroyed, menu_, &QObject::deleteLater);
}

void ChartsWiring::AttachSetupDialogs(charts::ui::TFoSetupCharts& setup,
                                      charts::ui::TFoSetupAx& axis) {
    setup_dialog_ = &setup;
    axis_dialog_ = &axis;
    // Opening the dialog hands it the settings and a callback that reapplies them to the charts.
    SetChartSetupDialog([this] {
        setup_dialog_->ShowChartSetup([this] { charts_.ApplyChartSettings(); }, charts_.Settings());
    });
    connect(&charts_, &StationCharts::AxisSetupRequested, this, &ChartsWiring::OpenAxisSetup);
    // Going back to the main window confirms the chart setup; so does closing it.
    if (QWidget* window = pages_.window()) window->installEventFilter(this);
}

bool ChartsWiring::eventFilter(QObject* watched, QEvent* event) {
    // Nothing happens until the dialogs are attached. Activating the window closes the setup
    // dialog only once it has been active, so the window's own activation before that leaves the
    // dialog open. Closing the window always closes the dialog.
    if (setup_dialog_ != nullptr && watched == pages_.window()) {
        const bool back = event->type() == QEvent::WindowActivate && setup_dialog_->HasBeenActive();
        if (back || event->type() == QEvent::Close)
            setup_dialog_->CloseWith(charts::ui::TFoSetupCharts::Result::Ok);
    }
    // The event is always passed on, so the window still handles it.
    return QObject::eventFilter(watched, event);
}

void ChartsWiring::OpenAxisSetup(StationPlot* plot, QCPAxis* axis, QPoint global_pos) {
    if (axis_dialog_ == nullptr || plot == nullptr || axis == nullptr) return;
    std::function<void()> changed;
    // A horizontal axis gets a callback that syncs the bottom axes. A vertical axis gets none, and
    // the current axes are normalised and saved before the dialog opens.
    if (axis->orientation() == Qt::Horizontal) {
        // The charts of the tab keep one cycle or time range.
        changed = [this] { charts_.SyncBottomAxes(); };
    } else {
        // Trend and pre-run charts show one set of axes; it is stored as it stands now.
        charts_.NormaliseAxes();
        charts_.SaveSettings();
    }
    // Beside the trend charts the task bar stays free; the pre-run charts may use the
    // whole screen.
    const QScreen* screen = QGuiApplication::screenAt(global_pos);
    // If no screen lies under the click, the plot's own screen is used. With neither, no dialog is
    // shown.
    if (screen == nullptr) screen = plot->screen();
    if (screen == nullptr) return;
    const QRect area =
        charts_.IsTrendChart(plot) ? screen->availableGeometry() : screen->geometry();
    // Whether the clicked axis is the plot's right axis is passed on to the placement.
    const bool right_side = axis == plot->Right();
    const QPoint at = charts::AxisDialogPosition(global_pos, axis_dialog_->frameGeometry().size(),
                                                 right_side, area);
    axis_dialog_->ShowAxisSetup(std::move(changed), plot, axis, at.x(), at.y());
    // The window frame is known once the dialog was shown; placed again with it.
    const QPoint framed = charts::AxisDialogPosition(
        global_pos, axis_dialog_->frameGeometry().size(), right_side, area);
    // The dialog is moved only when the size of the shown frame gives a different position.
    if (framed != at) axis_dialog_->move(framed);
}

void ChartsWiring::AllCurvesOn() {
    charts::SwitchEverythingOn(charts_.Settings());
    charts_.ApplyChartSettings();
    charts_.SaveSettings();
}

void ChartsWiring::ChartSetup() {
    // The settings are saved before the dialog opens and again after it closes. They are applied
    // afterwards only while veklib::IsClosing() is false.
    charts_.NormaliseAxes();
    charts_.SaveSettings();
    if (show_setup_) show_setup_();
    charts_.SaveSettings();
    if (!veklib::IsClosing()) charts_.ApplyChartSettings();
}

StationPlot* ChartsWiring::PageChart() const {
    // The tab index is taken as a Page value directly.
    const auto page = static_cast<Page>(pages_.currentIndex());
    if (page == Page::Calibration) return charts_.Calibration();
    if (page != Page::Trend && page != Page::PreRun) return nullptr;
    const bool trend = page == Page::Trend;
    // The chart the operator last pointed at, when it is on this page and shown.
    StationPlot* current = charts_.CurrentChart();
    const bool on_page = trend ? charts_.IsTrendChart(current) : charts_.IsPreRunChart(current);
    if (on_page && !current->isHidden()) return current;
    // Otherwise the topmost chart the page shows.
    for (int c = 1; c <= charts::kTrendCharts; ++c) {
        StationPlot* plot = trend ? charts_.Trend(c) : charts_.PreRun(c);
        if (plot != nullptr && !plot->isHidden()) return plot;
    }
    return nullptr;
}

void ChartsWiring::Print() {
    StationPlot* plot = PageChart();
    // From a page without charts: the chart the operator last pointed at.
    if (plot == nullptr) plot = charts_.CurrentChart();
    charts_.OutputChart(plot, StationCharts::Output::Preview);
}

void ChartsWiring::HardcopyDetail() {
    const auto page = static_cast<Page>(pages_.currentIndex());
    switch (page) {
    case Page::BenchValues:
    case Page::Table:
    case Page::Service: {
        // Pages without charts copy a picture of the whole tab widget to the clipboard. Chart
        // pages copy the page's chart through the chart output.
        QWidget* shown = pages_.currentWidget();
        QApplication::clipboard()->setPixmap(shown->grab());
        return;
    }
    case Page::Calibration:
    case Page::PreRun:
    case Page::Trend:
        charts_.OutputChart(PageChart(), StationCharts::Output::Copy);
        return;
    default:
        return;
    }
}

void ChartsWiring::HardcopyScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // Window id 0 grabs the screen itself. Limiting the grab to the available geometry leaves out
    // the task bar.
    QApplication::clipboard()->setPixmap(
        screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()));
}

} // namespace prx::app
