// The chart settings that belong to the real main window: the status grid's column widths
// kept across a restart, and the chart "Ausdruck" and "Hardcopy Detail" mean on each page.

#include "StationFixture.h"
#include "app/ChartsWiring.h"
#include "app/PageScreenshots.h"
#include "app/TFoMainErfassung.h"
#include "charts/ChartSettings.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"

#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

// The station's starting settings give the status grid widths for columns 0 and 1 only, 123 and
// 77. Column 2 has none, so one test can check both a stored width and a column that follows the
// window.
const QString kChartPagesIni =
    QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n"
                   "[Programm]\r\nDebugModus=ja\r\nShowMaximized=nein\r\n"
                   "[Statusanzeige]\r\nColumnwidth_00=123\r\nColumnwidth_01=77\r\n");

// Each test starts its own station in SetUp. The fixture gets kChartPagesIni by address, and a
// namespace-scope constant outlives every fixture built from it.
class ChartPages : public testing::Test {
protected:
    // A fatal ASSERT in SetUp ends the test before its body runs, so no body ever works on a
    // station that did not start.
    void SetUp() override { ASSERT_TRUE(station_.Start()); }
    TFoMainErfassung& window() { return station_.Window(); }
    charts::ui::StationCharts& charts() { return window().Charts(); }

    test::StationFixture station_{&kChartPagesIni};
};

TEST_F(ChartPages, StatusGridColumnWidthsComeFromTheSettingsAndGoBackOnClosing) {
    auto* grid = window().findChild<QTableWidget*>(QStringLiteral("StatusAnzeige"));
    ASSERT_NE(grid, nullptr);
    ASSERT_GE(grid->columnCount(), 3);
    // Before anything is shown, the two widths read at start equal the ini's 123 and 77.
    EXPECT_EQ(grid->columnWidth(0), 123);
    EXPECT_EQ(grid->columnWidth(1), 77);

    window().show();
    // Column 1 is set to 95 as the header does when a section is dragged. Its saved value can then
    // only come from the grid, not from the 77 read at start.
    grid->horizontalHeader()->resizeSection(1, 95);
    // A column without a width of its own shares the grid's width and follows the window.
    const int third = grid->columnWidth(2);
    EXPECT_GT(third, 0);
    // Making the grid 300 pixels wider must widen column 2, the column with no stored width.
    grid->resize(grid->width() + 300, grid->height());
    EXPECT_GT(grid->columnWidth(2), third);
    // The ini is read only after Stop, so it holds what closing the station wrote.
    station_.Stop();
    const QString ini = station_.Home().ReadIni();
    // Column 0 keeps its 123 after the grid's resize. Column 1 holds the 95 set above instead of
    // its starting 77.
    EXPECT_TRUE(ini.contains(QStringLiteral("Columnwidth_00=123\r\n"))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(QStringLiteral("Columnwidth_01=95\r\n")));
    // It keeps following the window after the next start.
    EXPECT_TRUE(ini.contains(QStringLiteral("Columnwidth_02=0\r\n"))) << ini.toStdString();
}

// The preview callback records each plot that Print hands over, in order, and ignores the string
// that comes with it. This lets the print path be checked without a printer.
TEST_F(ChartPages, PrintoutsTakeTheChartOfThePageShown) {
    charts::SwitchEverythingOn(charts().Settings());
    // Chart 1 is switched off, so the expected page chart on the trend and pre-run pages is chart
    // 2, not chart 1.
    charts().Settings().show_chart[0] = false;
    charts().ApplyChartSettings();
    QList<charts::ui::StationPlot*> printed;
    charts().SetPreview([&](charts::ui::StationPlot* plot, const QString&) { printed << plot; });
    window().show();

    // No chart has been under the mouse yet; chart 1 is switched off.
    ASSERT_EQ(charts().CurrentChart(), nullptr);
    // With no current chart, the page chart comes from the page shown: Trend(2) on the trend page,
    // PreRun(2) on the pre-run page, and the one calibration chart.
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Trend));
    EXPECT_EQ(window().ChartWiring().PageChart(), charts().Trend(2));
    window().ChartWiring().Print();
    window().Pages()->setCurrentIndex(static_cast<int>(Page::PreRun));
    EXPECT_EQ(window().ChartWiring().PageChart(), charts().PreRun(2));
    window().ChartWiring().Print();
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Calibration));
    window().ChartWiring().Print();
    // The list's order is the order of the three Print calls.
    EXPECT_EQ(printed, (QList<charts::ui::StationPlot*>{charts().Trend(2), charts().PreRun(2),
                                                        charts().Calibration()}));

    // The chart last pointed at, when it is on the page shown.
    charts().SetCurrentChart(charts().Trend(4));
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Trend));
    EXPECT_EQ(window().ChartWiring().PageChart(), charts().Trend(4));
    window().Pages()->setCurrentIndex(static_cast<int>(Page::PreRun));
    EXPECT_EQ(window().ChartWiring().PageChart(), charts().PreRun(2));
    // The clipboard is cleared first, so a non-null pixmap afterwards can only come from
    // HardcopyDetail.
    QApplication::clipboard()->clear();
    window().ChartWiring().HardcopyDetail();
    EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
    // The logging page holds no chart, so PageChart gives null there.
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Logging));
    EXPECT_EQ(window().ChartWiring().PageChart(), nullptr);
}

// The screenshot is taken with every chart on. Its file name is fixed and the image must load.
// Afterwards every show_chart switch is on again and chart 3 is visible, so the two-chart view
// left the switches as they were.
TEST_F(ChartPages, TheScreenshotSetShowsTwoTrendChartsAndPutsTheSwitchesBack) {
    charts::SwitchEverythingOn(charts().Settings());
    charts().ApplyChartSettings();
    window().show();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = SaveTwoTrendChartsScreenshot(window(), folder.path());
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("05_WERTEVERLAUF_ZWEI_GRAFIKEN.png"));
    EXPECT_FALSE(QImage(path).isNull());
    for (bool on : charts().Settings().show_chart)
        EXPECT_TRUE(on);
    EXPECT_FALSE(charts().Trend(3)->isHidden());
}

} // namespace
} // namespace prx::app
