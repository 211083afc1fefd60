// The charts inside the real main window: the chart menu, the pre-run feed of the status
// replies, the diode rule of the parameter panel, and the shutdown that keeps the settings.

#include "app/ChartsWiring.h"
#include "StationFixture.h"
#include "app/LoggingPage.h"
#include "app/MailPage.h"
#include "app/TFoMainErfassung.h"
#include "bench/PreRunSample.h"
#include "bench/Station.h"
#include "charts/ui/ColorPicker.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "charts/ui/TFoSetupAx.h"
#include "charts/ui/TFoSetupCharts.h"
#include "common/TestSupport.h"
#include "orders/ui/ParameterPanel.h"

#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <QCheckBox>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

// There is no [CHARTSETTINGS] section, so every chart switch starts at the program's value for a
// missing entry. One test relies on chart 3 being off at that point.
const QString kWiringIni = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n"
                                          "[Programm]\r\nDebugModus=ja\r\nShowMaximized=nein\r\n");

// The station starts in SetUp for every test. window() and charts() are short ways into that
// station's main window.
class ChartsInWindow : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(station_.Start()); }
    TFoMainErfassung& window() { return station_.Window(); }
    charts::ui::StationCharts& charts() { return window().Charts(); }

    test::StationFixture station_{&kWiringIni};
};

// Separators are skipped, so only the texts of the commands are compared, in menu order.
TEST_F(ChartsInWindow, ChartMenuOffersTheCommandsInOrderAndMirrorsTheSwitches) {
    QMenu* menu = window().ChartWiring().Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QStringLiteral("MainPopup"));
    QStringList items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Alle Kurven an", "Grafik-Setup", "Ausdruck", "Hardcopy Detail",
                                  "Hardcopy Bildschirm", "Logging aktiv", "Mailsystem aktiv",
                                  "Vorlauf löschen"}));

    QCheckBox* mail = window().Mail()->MailSwitch();
    mail->setChecked(true);
    // aboutToShow is emitted by hand, as QMenu emits it when it opens. The menu copies the mail
    // switch's state into its checkable item only at that moment.
    emit menu->aboutToShow();
    QAction* mail_item = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Mailsystem aktiv")) mail_item = action;
    ASSERT_NE(mail_item, nullptr);
    EXPECT_TRUE(mail_item->isChecked());
    // Triggering the item turns the mail page's switch off, so the item also works in the other
    // direction.
    mail_item->trigger();
    EXPECT_FALSE(mail->isChecked());

    // "Alle Kurven an" shows every chart and stores the switches at once.
    window().ChartWiring().AllCurvesOn();
    EXPECT_TRUE(charts().Settings().show_chart[4]);
    EXPECT_TRUE(station_.Home().ReadIni().contains(QStringLiteral("Anzeigen_Chart_5=ja")));
}

// The sample's device sits at position 3. Each string's series 0 takes flow_temperatures[string −
// 1] and series 2 takes coolant_flows[string − 1]: 22 for string 2 and 9 for string 3.
TEST_F(ChartsInWindow, PreRunSamplesFeedTheirSeriesAndTvmOnlyWithCalibrationData) {
    bench::PreRunSample sample;
    // A fixed time lets the axis range at the end be checked exactly.
    sample.time = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    sample.device_position = 3;
    sample.device.values[link::DeviceLiveValues::kVfEnd] = 1.25;
    sample.device.values[link::DeviceLiveValues::kTvmStart] = 80;
    sample.device.values[link::DeviceLiveValues::kGateVoltage] = 15000;
    sample.has_total_current = false;
    sample.flow_temperatures = {21, 22, 23};
    sample.coolant_flows = {7, 8, 9};
    window().ChartWiring().FeedPreRun(sample);

    // Only position 3 receives points, one per fed value. Position 4, which the sample never
    // names, stays empty.
    EXPECT_EQ(charts().PreRunDevice(3, 7)->PointCount(), 1u); // VF_End_03
    EXPECT_EQ((*charts().PreRunDevice(3, 7)->Values())[0], 1.25);
    EXPECT_EQ(charts().PreRunDevice(3, 10)->PointCount(), 1u); // VG_03
    // tVM start is fed only when the order has calibration data, and the plant series only when
    // there is a total current. Neither holds for this first sample.
    EXPECT_EQ(charts().PreRunDevice(3, 11)->PointCount(), 0u); // tVM_Anf_03: no curves yet
    EXPECT_EQ(charts().PreRunDevice(4, 7)->PointCount(), 0u);
    EXPECT_EQ(charts().PreRunPlant(1)->PointCount(), 0u); // no string driven
    EXPECT_EQ((*charts().PreRunString(2, 0)->Values())[0], 22);
    EXPECT_EQ((*charts().PreRunString(3, 2)->Values())[0], 9);

    // The second sample comes 5 s later, with calibration data and a total current of 90. Now the
    // tVM and plant series each get their first point.
    window().Core().EditCurrentOrder().eichdaten_vorhanden = true;
    sample.has_total_current = true;
    sample.total_current = 90;
    sample.time = sample.time.addSecs(5);
    window().ChartWiring().FeedPreRun(sample);
    EXPECT_EQ(charts().PreRunDevice(3, 11)->PointCount(), 1u);
    EXPECT_EQ(charts().PreRunPlant(1)->PointCount(), 1u);
    // The bottom axis spans one hour from the first sample's time: 1 700 000 000 to 1 700 003 600.
    // The second sample, 5 s later, does not move its start.
    EXPECT_EQ(charts().PreRun(5)->Bottom()->range(), QCPRange(1'700'000'000, 1'700'000'000 + 3600));
}

TEST_F(ChartsInWindow, DiodesSwitchTheGateVoltageCurvesOff) {
    // Every curve is switched on first, so the later hidden curve is known to have been visible
    // before.
    window().ChartWiring().AllCurvesOn();
    ASSERT_TRUE(charts().TrendDevice(1, 10)->visible());
    // The panel's signal clears chart 2's group 4. This hides position 1's gate voltage curve
    // (index 10) while its VF end curve (index 7) stays visible.
    emit window().Panel()->GateVoltageCurvesOff();
    EXPECT_FALSE(charts().Settings().chart2_groups[4]);
    EXPECT_FALSE(charts().TrendDevice(1, 10)->visible());
    EXPECT_TRUE(charts().TrendDevice(1, 7)->visible());
}

TEST_F(ChartsInWindow, ClosingSavesTheChartSettings) {
    // The switch is set straight in Settings(), with no apply and no save. Stopping the station
    // must still write it.
    charts().Settings().show_chart[1] = true;
    station_.Stop();
    EXPECT_TRUE(station_.Home().ReadIni().contains(QStringLiteral("Anzeigen_Chart_2=ja")));
}

TEST_F(ChartsInWindow, GoingBackToTheMainWindowClosesTheChartSetupKeepingItsChanges) {
    using charts::ui::TFoSetupCharts;
    // ChartSetup() returns only when the dialog closes, so every step inside it runs from a
    // zero-delay timer that fires in the dialog's event loop. An ASSERT in that lambda leaves only
    // the lambda.
    TFoSetupCharts& setup = station_.Program().ChartSetupDialog();
    window().show();
    ASSERT_TRUE(prx::test::WaitFor([&] { return window().Activated(); }));
    EXPECT_FALSE(charts().Settings().show_chart[2]);
    QTimer::singleShot(0, &window(), [&] {
        QListWidget* chart3 = setup.findChild<QListWidget*>(QStringLiteral("Chart3"));
        ASSERT_NE(chart3, nullptr);
        ASSERT_TRUE(setup.isVisible());
        // Checking these two entries of the Chart3 list switches chart 3 and its group 0 on, as
        // the checks after the dialog show.
        chart3->item(1)->setCheckState(Qt::Checked);
        chart3->item(0)->setCheckState(Qt::Checked);
        // The charts follow at once: chart 3 is shown while the dialog is open.
        EXPECT_TRUE(prx::test::WaitFor([&] { return !charts().Trend(3)->isHidden(); }));
        // Activating the main window must close the dialog with Ok. The CloseWith(Cancel) after it
        // keeps the test from hanging if the dialog stayed open. The Ok expected below shows it
        // must not change a result already set.
        window().activateWindow();
        if (!prx::test::WaitFor([&] { return !setup.isVisible(); }, std::chrono::seconds(5)))
            ADD_FAILURE() << "activating the main window left the dialog open";
        setup.CloseWith(TFoSetupCharts::Result::Cancel);
    });
    window().ChartWiring().ChartSetup();
    EXPECT_EQ(setup.LastResult(), TFoSetupCharts::Result::Ok);
    EXPECT_TRUE(charts().Settings().show_chart[2]);
    EXPECT_TRUE(charts().Settings().chart3_groups[0]);
    EXPECT_FALSE(charts().Trend(3)->isHidden());
    // The changes kept on closing are written to the ini as well.
    EXPECT_TRUE(station_.Home().ReadIni().contains(QStringLiteral("Anzeigen_Chart_3=ja")));
}

TEST_F(ChartsInWindow, CancellingTheChartSetupPutsTheChartsBackAsTheyWere) {
    using charts::ui::ColorPicker;
    using charts::ui::TFoSetupCharts;
    TFoSetupCharts& setup = station_.Program().ChartSetupDialog();
    // Settings are applied first, so `before` is the colour the chart really shows.
    charts().ApplyChartSettings();
    const QColor before = charts().Trend(1)->axisRect()->backgroundBrush().color();
    QTimer::singleShot(0, &window(), [&] {
        auto* panel = setup.findChild<ColorPicker*>(QStringLiteral("EDCol_W"));
        ASSERT_NE(panel, nullptr);
        // Picking Red in the EDCol_W picker colours Trend(1)'s background at once, while the
        // dialog is still open.
        emit panel->activated(panel->findText(QStringLiteral("Red")));
        EXPECT_TRUE(prx::test::WaitFor([&] {
            return charts().Trend(1)->axisRect()->backgroundBrush().color() == QColor(255, 0, 0);
        }));
        // The click on BitBtn1, followed by the Cancel close, must leave the background as it was
        // before the dialog.
        QTest::mouseClick(setup.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        setup.CloseWith(TFoSetupCharts::Result::Cancel);
    });
    window().ChartWiring().ChartSetup();
    EXPECT_EQ(setup.LastResult(), TFoSetupCharts::Result::Cancel);
    EXPECT_EQ(charts().Trend(1)->axisRect()->backgroundBrush().color(), before);
}

TEST_F(ChartsInWindow, AClickOnAnAxisOpensTheAxisDialogBesideIt) {
    charts::ui::TFoSetupAx& dialog = station_.Program().AxisDialog();
    charts::ui::StationPlot* plot = charts().Trend(2);
    const QRect screen = plot->screen()->availableGeometry();
    // The click is 100 pixels in from the screen's right edge, leaving room for the dialog on its
    // left.
    const QPoint click(screen.right() - 100, screen.top() + 100);
    emit charts().AxisSetupRequested(plot, plot->Right(), click);
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Axis(), plot->Right());
    // Right-side axes open the dialog to the left of the click.
    EXPECT_EQ(dialog.pos().x(), click.x() - dialog.frameGeometry().width() - 10);
    EXPECT_EQ(dialog.pos().y(), click.y());

    const QPoint left_click(screen.left() + 100, screen.top() + 100);
    emit charts().AxisSetupRequested(plot, plot->Left(), left_click);
    EXPECT_EQ(dialog.Axis(), plot->Left());
    // For a left axis, the dialog opens 20 pixels right of the click.
    EXPECT_EQ(dialog.pos().x(), left_click.x() + 20);
}

} // namespace
} // namespace prx::app
