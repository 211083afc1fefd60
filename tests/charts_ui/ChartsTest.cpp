// The station's charts as the operator meets them: which series exist where, what the
// settings switch on, how the tabs are laid out, zoom in step with undo, the limit line,
// clearing the pre-run, printouts that leave nothing behind, the menu.

#include "../bench/StationHome.h"
#include "charts/ChartSettings.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "common/TestSupport.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::charts::ui {
namespace {

using std::chrono::seconds;

class Charts : public testing::Test {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\n"));
        // ASSERT ends the test here if the station home fails to start, before any charts exist.
        ASSERT_TRUE(home_.Start());
        charts_ = std::make_unique<StationCharts>(data_, order_);
        // Both pages get a fixed 1200×900 size; the layout and printing tests check geometry
        // against these numbers.
        charts_->TrendPage()->resize(1200, 900);
        charts_->PreRunPage()->resize(1200, 900);
    }

    // `records` cycle records of position 1 (and its string and the plant), cycles 0, 1, ...
    void FillPosition1(int records) {
        // Record i gets cycle i and time 1.7e9 + i, with temp_max_a running 50 to 56 and back; a
        // second call starts again at cycle 0 rather than continuing.
        for (int i = 0; i < records; ++i) {
            model::TDeviceValues v;
            v.vf_ende = 1.5;
            v.temp_max_a = 50 + (i % 7);
            // Only index 0 of the channel and string lists is filled, so the series of every other
            // position and string stay empty.
            model::AppendDeviceValues(data_.kanaele[0], 4, 0, i, 1.7e9 + i, v);
            model::AppendStringValues(data_.straenge[0], i, 1.7e9 + i, 30, 25, 8);
            model::AppendPlantValues(data_.anlage, i, 1.7e9 + i, 20, 400, 90);
        }
    }

    test::StationHome home_;
    model::TChartDaten data_;
    model::TVersuchskopfDaten order_;
    // Declared after data_ and order_, so it is destroyed first and never outlives the lists its
    // series point into.
    std::unique_ptr<StationCharts> charts_;
};

// One expectation per row: the plot's object name, its total number of plottables, the creation
// index of one series, that series' name and whether it sits on the right value axis.
struct SeriesCase {
    const char* chart;
    int count;
    int index;
    const char16_t* title;
    bool right_axis;
};

// Index arithmetic, e.g. Chart_1 holds 36 × 6 + 6 + 1 = 223 series: six per position (index 6
// opens position 2), six string series from 216 alternating supply and return, and the external
// water temperature last at 222; Chart_2 index 5 × 35 + 3 = 178 is VM_End_36, Chart_3 index 3 × 12
// + 2 = 38 is Delta_tVM_13, and Chart_4's limit line comes after its 108 position series.
TEST_F(Charts, EveryChartHoldsItsSeriesInCreationOrderOnTheirAxes) {
    const SeriesCase cases[] = {
        {"Chart_1", 36 * 6 + 6 + 1, 0, u"Temp_Max_A_01", false},
        {"Chart_1", 36 * 6 + 6 + 1, 5, u"Temp_KK_Min_01", false},
        {"Chart_1", 36 * 6 + 6 + 1, 6, u"Temp_Max_A_02", false},
        {"Chart_1", 36 * 6 + 6 + 1, 216, u"Vorlauf_S1", false},
        {"Chart_1", 36 * 6 + 6 + 1, 217, u"Rücklauf_S1", false},
        {"Chart_1", 36 * 6 + 6 + 1, 221, u"Rücklauf_S3", false},
        {"Chart_1", 36 * 6 + 6 + 1, 222, u"Wassertemperatur Extern", false},
        {"Chart_2", 36 * 5, 4, u"VG_01", true},
        {"Chart_2", 36 * 5, 5 * 35 + 3, u"VM_End_36", false},
        {"Chart_3", 36 * 3, 3 * 12 + 2, u"Delta_tVM_13", false},
        {"Chart_4", 36 * 3 + 1, 0, u"VF%_01", false},
        {"Chart_4", 36 * 3 + 1, 1, u"Rth_01", true},
        {"Chart_4", 36 * 3 + 1, 2, u"Rth_01", true},
        {"Chart_4", 36 * 3 + 1, 36 * 3, u"Grenzwert", false},
        {"Chart_5", 36 + 3 + 1, 24, u"Durchfluss_25", true},
        {"Chart_5", 36 + 3 + 1, 37, u"Durchfluss_S2", true},
        {"Chart_5", 36 + 3 + 1, 39, u"Summenstrom", false},
        {"Chart_V1", 36 * 6 + 6 + 1, 222, u"Wassertemperatur Extern", false},
        {"Chart_V2", 36 * 5, 9, u"VG_02", true},
        {"Chart_V3", 36 * 3, 0, u"tVM_Anf_01", false},
        {"Chart_V5", 36 + 3 + 1, 39, u"Summenstrom", false},
        {"Eichkurven", 36, 35, u"mV/°C_36", false},
    };
    // The pre-run tab has no fourth chart, so the list skips PreRun(4) and the next line checks it
    // is null.
    const std::vector<StationPlot*> plots = {
        charts_->Trend(1),  charts_->Trend(2),     charts_->Trend(3),  charts_->Trend(4),
        charts_->Trend(5),  charts_->PreRun(1),    charts_->PreRun(2), charts_->PreRun(3),
        charts_->PreRun(5), charts_->Calibration()};
    EXPECT_EQ(charts_->PreRun(4), nullptr);
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(std::string(c.chart) + " #" + std::to_string(c.index));
        // Plots are found by object name; ASSERT stops the case if no plot carries it, and the
        // count check below keeps plottable(index) from being called with an index out of range.
        const auto it = std::find_if(plots.begin(), plots.end(), [&](StationPlot* p) {
            return p->objectName() == QLatin1String(c.chart);
        });
        ASSERT_NE(it, plots.end());
        StationPlot* plot = *it;
        ASSERT_EQ(plot->plottableCount(), c.count);
        QCPAbstractPlottable* series = plot->plottable(c.index);
        EXPECT_EQ(series->name(), QString::fromUtf16(c.title));
        EXPECT_EQ(series->valueAxis(), c.right_axis ? plot->Right() : plot->Left());
    }
    // The trend charts count cycles, the pre-run charts show clock time, and the calibration
    // chart's key axis spans 0 to 200.
    EXPECT_EQ(charts_->Trend(1)->Bottom()->label(), QStringLiteral("[Zyklus]"));
    EXPECT_EQ(charts_->PreRun(5)->Bottom()->label(), QStringLiteral("[Uhrzeit]"));
    EXPECT_EQ(charts_->Calibration()->Bottom()->range(), QCPRange(0, 200));
}

TEST_F(Charts, TrendSeriesDrawTheChartDataListsThemselves) {
    FillPosition1(50);
    charts_->DrawTrendCharts();
    // VF%_01 and Temp_Max_A_01: keys are the cycle list of position 1, values its own
    // list — the same vectors, not copies.
    ListSeries* vf = charts_->TrendDevice(1, 14);
    EXPECT_EQ(vf->Keys(), &data_.kanaele[0].zyklus);
    EXPECT_EQ(vf->Values(), &data_.kanaele[0].vf_anstieg);
    EXPECT_EQ(vf->PointCount(), 50u);
    EXPECT_EQ(charts_->TrendString(1, 0)->Values(), &data_.straenge[0].vorlauftemperatur);
    EXPECT_EQ(charts_->TrendPlant(1)->Values(), &data_.anlage.summenstrom);
    EXPECT_EQ(charts_->TrendDevice(2, 0)->PointCount(), 0u);

    // A new record shows after the next repaint without any re-assignment.
    FillPosition1(1);
    charts_->DrawTrendCharts();
    EXPECT_EQ(vf->PointCount(), 51u);
    bool found = false;
    EXPECT_EQ(vf->getKeyRange(found).upper, 49); // the second fill started at cycle 0 again
    EXPECT_FALSE(vf->KeysAscending());
}

TEST_F(Charts, FreshSettingsShowNoChartUntilEverythingIsSwitchedOn) {
    // With default settings all five trend charts stay hidden and position 1's series is
    // invisible, even though show_device[35] is already on, so that switch alone shows nothing.
    charts_->ApplyChartSettings();
    for (int c = 1; c <= 5; ++c)
        EXPECT_TRUE(charts_->Trend(c)->isHidden()) << c;
    EXPECT_FALSE(charts_->TrendDevice(1, 0)->visible());
    EXPECT_TRUE(charts_->Settings().show_device[35]);

    // After "all on" all five charts, position 36's series and the limit line are shown.
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    for (int c = 1; c <= 5; ++c)
        EXPECT_FALSE(charts_->Trend(c)->isHidden()) << c;
    EXPECT_TRUE(charts_->TrendDevice(36, 0)->visible());
    EXPECT_TRUE(charts_->LimitLine()->visible());
    // The external water temperature has its own switch that "all on" leaves alone.
    EXPECT_FALSE(charts_->TrendPlant(0)->visible());
}

// Switches of a position, a string, a chart and a group as they reach single series.
TEST_F(Charts, SettingsDecideVisibilityOfEachSeries) {
    ChartSettings& s = charts_->Settings();
    // The switch arrays count from zero: show_device[6] is position 7 and show_string[1] is string
    // 2.
    SwitchEverythingOn(s);
    s.show_device[6] = false;   // position 7
    s.show_string[1] = false;   // string 2
    s.chart1_groups[2] = false; // heat-sink maximum of Chart_1 only
    s.show_chart[2] = false;    // chart 3
    s.chart2_groups[4] = false; // gate voltage
    charts_->ApplyChartSettings();
    struct Case {
        ListSeries* series;
        bool shown;
    };
    // Position 7 and string 2 vanish wherever they are tested, calibration curve 7 included;
    // series 4 of position 8 is hidden on the trend page yet shown on the pre-run page, while
    // series 11 is hidden on both.
    const Case cases[] = {
        {charts_->TrendDevice(7, 0), false},   {charts_->TrendDevice(8, 0), true},
        {charts_->TrendDevice(8, 4), false},   {charts_->PreRunDevice(8, 4), true},
        {charts_->TrendDevice(8, 11), false},  {charts_->PreRunDevice(8, 11), false},
        {charts_->TrendDevice(8, 10), false},  {charts_->TrendDevice(8, 6), true},
        {charts_->TrendString(2, 0), false},   {charts_->TrendString(3, 0), true},
        {charts_->PreRunString(2, 2), false},  {charts_->TrendPlant(1), true},
        {charts_->CalibrationCurve(7), false}, {charts_->CalibrationCurve(8), true},
    };
    // Each failure prints the case index and the series name so the row can be found.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].series->visible(), cases[i].shown)
            << i << " " << cases[i].series->name().toStdString();
    // Switching chart 3 off hides it on both the trend and the pre-run tab.
    EXPECT_TRUE(charts_->Trend(3)->isHidden());
    EXPECT_TRUE(charts_->PreRun(3)->isHidden());
}

TEST_F(Charts, LayoutStacksTheChartsSwitchedOnAndTheLastOneShowsTheCycles) {
    ChartSettings& s = charts_->Settings();
    // Only chart 3 on: it takes the whole 1200×900 page, as the last chart it shows the tick
    // labels and the cycle label, and its bottom axis becomes the current axis.
    s.show_chart = {false, false, true, false, false};
    charts_->TrendPage()->show();
    charts_->ApplyChartSettings();
    StationPlot* only = charts_->Trend(3);
    EXPECT_EQ(only->geometry(), QRect(0, 0, 1200, 900));
    EXPECT_TRUE(only->Bottom()->tickLabels());
    EXPECT_EQ(only->Bottom()->label(), QStringLiteral("[Zyklus]"));
    EXPECT_EQ(charts_->CurrentAxis(), only->Bottom());

    s.show_chart = {true, false, false, true, true};
    charts_->ApplyChartSettings();
    // Three charts on: each gets 900 / 3 − 10 = 290 pixels, stacked at y 0 and 290, and the last
    // takes the rest, 900 − 580 = 320 from y 580; only that last chart keeps tick labels and the
    // axis label, and chart 3 stays hidden.
    const int h = 900 / 3 - 10;
    EXPECT_EQ(charts_->Trend(1)->geometry(), QRect(0, 0, 1200, h));
    EXPECT_EQ(charts_->Trend(4)->geometry(), QRect(0, h, 1200, h));
    EXPECT_EQ(charts_->Trend(5)->geometry(), QRect(0, 2 * h, 1200, 900 - 2 * h));
    EXPECT_FALSE(charts_->Trend(1)->Bottom()->tickLabels());
    EXPECT_TRUE(charts_->Trend(1)->Bottom()->label().isEmpty());
    EXPECT_TRUE(charts_->Trend(5)->Bottom()->tickLabels());
    EXPECT_TRUE(charts_->Trend(3)->isHidden());
}

// The operator's own gesture: Shift held, drag right on Chart_2 to zoom, drag left to undo.
TEST_F(Charts, ShiftDragZoomsAllTrendChartsInStepAndUndoRestoresThem) {
    // Cycles 0 to 1000 on position 1 and the plant, so Chart_2's bottom axis spans exactly 0 to
    // 1000 before any zoom.
    for (int i = 0; i <= 1000; ++i) {
        model::TDeviceValues v;
        v.vf_ende = 1.5 + i * 1e-4;
        v.temp_max_a = 40;
        model::AppendDeviceValues(data_.kanaele[0], 4, 0, i, 1.7e9 + i, v);
        model::AppendPlantValues(data_.anlage, i, 1.7e9 + i, 20, 400, 90);
    }
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    charts_->DrawTrendCharts();
    StationPlot* chart2 = charts_->Trend(2);
    // replot lays the chart out first, so coordToPixel below maps cycles 100 and 200 to the pixels
    // the drag uses.
    chart2->replot();
    const QCPRange full = chart2->Bottom()->range();
    EXPECT_EQ(full, QCPRange(0, 1000));

    const int left = int(chart2->Bottom()->coordToPixel(100));
    const int right = int(chart2->Bottom()->coordToPixel(200));
    const int y = chart2->axisRect()->center().y();
    // Press, a single move with the left button held, and release, all with Shift, sent straight
    // to the widget; the pixels are fixed before the first drag, so the reverse drag uses the same
    // ones.
    auto drag = [&](int from, int to) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, y),
                          chart2->mapToGlobal(QPointF(from, y)), Qt::LeftButton, Qt::LeftButton,
                          Qt::ShiftModifier);
        QApplication::sendEvent(chart2, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to, y), chart2->mapToGlobal(QPointF(to, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(chart2, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, y),
                            chart2->mapToGlobal(QPointF(to, y)), Qt::LeftButton, Qt::NoButton,
                            Qt::ShiftModifier);
        QApplication::sendEvent(chart2, &release);
    };
    drag(left, right);
    const QCPRange zoomed = chart2->Bottom()->range();
    // Pixel rounding allows up to 2 cycles off the target 100 to 200; every trend chart must then
    // carry exactly that same range.
    EXPECT_NEAR(zoomed.lower, 100, 2);
    EXPECT_NEAR(zoomed.upper, 200, 2);
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(charts_->Trend(c)->Bottom()->range(), zoomed) << c;
    }
    // The limit line follows the visible cycle range of Chart_4.
    EXPECT_EQ(charts_->LimitLine()->Keys()->front(), zoomed.lower);
    EXPECT_EQ(charts_->LimitLine()->Keys()->back(), zoomed.upper);
    // The pre-run charts are another tab: untouched.
    EXPECT_NE(charts_->PreRun(2)->Bottom()->range(), zoomed);

    // A new record while zoomed keeps the zoom.
    FillPosition1(1);
    charts_->DrawTrendCharts();
    EXPECT_EQ(chart2->Bottom()->range(), zoomed);

    // Dragging from right to left restores the full 0 to 1000 range on all five trend charts, even
    // after a record arrived while zoomed.
    drag(right, left);
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(charts_->Trend(c)->Bottom()->range(), full) << c;
}

TEST_F(Charts, PlainDragPansTheValueAxesOnly) {
    // 100 records give Chart_1 data to pan; the drag below moves 60 pixels right and down from the
    // plot centre without a modifier.
    FillPosition1(100);
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    StationPlot* chart1 = charts_->Trend(1);
    chart1->replot();
    const QCPRange bottom = chart1->Bottom()->range();
    const QCPRange left = chart1->Left()->range();
    const QPoint c = chart1->axisRect()->center();
    QTest::mousePress(chart1, Qt::LeftButton, {}, c);
    QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(60, 60)),
                     chart1->mapToGlobal(QPointF(c + QPoint(60, 60))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart1, &move);
    QTest::mouseRelease(chart1, Qt::LeftButton, {}, c + QPoint(60, 60));
    // The cycle axis must stay where it was; only the value axis moves.
    EXPECT_EQ(chart1->Bottom()->range(), bottom);
    EXPECT_NE(chart1->Left()->range(), left);
}

TEST_F(Charts, LimitLineLiesAtTheAllowedRiseAcrossTheVisibleCycles) {
    // The allowed rise comes from the order head and is set before drawing: 5 percent gives a
    // limit of 100 + 5 = 105 at both ends.
    order_.vfanstieg_proz_ot = 5;
    FillPosition1(300);
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    charts_->DrawTrendCharts();
    ListSeries* limit = charts_->LimitLine();
    // Exactly two points, one at each end of Chart_4's visible cycle range, drawn with a 2-pixel
    // red pen.
    ASSERT_EQ(limit->PointCount(), 2u);
    EXPECT_EQ((*limit->Values())[0], 105);
    EXPECT_EQ((*limit->Values())[1], 105);
    const QCPRange range = charts_->Trend(4)->Bottom()->range();
    EXPECT_EQ((*limit->Keys())[0], range.lower);
    EXPECT_EQ((*limit->Keys())[1], range.upper);
    EXPECT_EQ(limit->pen().color(), QColor(Qt::red));
    EXPECT_EQ(limit->pen().width(), 2);
}

TEST_F(Charts, ClearPreRunAsksAndNoKeepsEverySeries) {
    // One pre-run point each in a device series and a string series, to see that both kinds are
    // cleared.
    ListSeries* vf = charts_->PreRunDevice(3, 7);
    ListSeries* flow = charts_->PreRunString(2, 2);
    charts_->AddPreRunPoint(vf, 1.7e9, 1.2);
    charts_->AddPreRunPoint(flow, 1.7e9, 8);
    QStringList asked;
    bool answer = false;
    // The injected question records each text asked and returns whatever answer holds at that
    // moment, so the test can say no and then yes.
    charts_->SetQuestion([&](const QString& text) {
        asked << text;
        return answer;
    });

    // Answering no keeps both points; answering yes below empties both series.
    charts_->ClearPreRun(true);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Vorlauf wirklich löschen ?")});
    EXPECT_EQ(vf->PointCount(), 1u);
    EXPECT_EQ(flow->PointCount(), 1u);

    answer = true;
    charts_->ClearPreRun(true);
    EXPECT_EQ(vf->PointCount(), 0u);
    EXPECT_EQ(flow->PointCount(), 0u);

    // A new order clears without a question.
    charts_->AddPreRunPoint(vf, 1.7e9, 1.2);
    asked.clear();
    // Passing false clears without calling the question at all.
    charts_->ClearPreRun(false);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(vf->PointCount(), 0u);
}

TEST_F(Charts, PreRunTimeAxesFollowTheControllerClockInSteps) {
    const double start = 1.7e9;
    charts_->AddPreRunPoint(charts_->PreRunString(1, 0), start, 25);
    // Half an hour past the first point gives a one-hour axis from that point, four hours past
    // gives six hours, so the axis grows in steps rather than ending at the clock time.
    charts_->UpdatePreRunTimeAxes(start + 1800);
    EXPECT_EQ(charts_->PreRun(5)->Bottom()->range(), QCPRange(start, start + 3600));
    charts_->UpdatePreRunTimeAxes(start + 4 * 3600);
    EXPECT_EQ(charts_->PreRun(1)->Bottom()->range(), QCPRange(start, start + 6 * 3600));
}

TEST_F(Charts, BurstOfRecordsIsRepaintedOnce) {
    FillPosition1(10);
    const int before = charts_->TrendRepaintCount();
    // 200 records, each followed by a repaint request; none may repaint at once, and after the
    // first repaint the test waits three repaint intervals so a second one would be caught, while
    // the single repaint must show all 10 + 200 = 210 points.
    for (int i = 0; i < 200; ++i) {
        FillPosition1(1);
        charts_->ScheduleTrendRepaint();
    }
    EXPECT_EQ(charts_->TrendRepaintCount(), before);
    ASSERT_TRUE(test::WaitFor([&] { return charts_->TrendRepaintCount() > before; }, seconds(10)));
    QTest::qWait(3 * StationCharts::kRepaintMs);
    EXPECT_EQ(charts_->TrendRepaintCount(), before + 1);
    EXPECT_EQ(charts_->TrendDevice(1, 0)->PointCount(), 210u);
}

TEST_F(Charts, CalibrationCurvesOfOccupiedPositionsOnly) {
    // Positions 1 to 3 each get a three-point curve; position 1 is occupied now, position 2 was
    // occupied at test start and position 3 neither, so only 1 and 2 draw theirs.
    for (int p : {1, 2, 3}) {
        model::TEichkurve& curve = order_.eichkurven[size_t(p - 1)];
        curve.count = 3;
        curve.temperatures = {25, 50, 75};
        curve.voltages = {600, 550, 500};
    }
    order_.belegung_aktuell[0] = true; // occupied now
    order_.belegung[1] = true;         // occupied at test start
    charts_->ShowCalibrationCurves();
    EXPECT_EQ(charts_->CalibrationCurve(1)->PointCount(), 3u);
    EXPECT_EQ(charts_->CalibrationCurve(2)->PointCount(), 3u);
    EXPECT_EQ(charts_->CalibrationCurve(3)->PointCount(), 0u);
    // Calibration curves are drawn as lines, not steps, and ClearCalibrationCurves empties them
    // again.
    EXPECT_FALSE(charts_->CalibrationCurve(1)->Steps());
    charts_->ClearCalibrationCurves();
    EXPECT_EQ(charts_->CalibrationCurve(1)->PointCount(), 0u);
}

TEST_F(Charts, PrintingTwiceLeavesNoTitleLineBehind) {
    order_.versuchsnr = QStringLiteral("V-4711");
    FillPosition1(20);
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    StationPlot* chart2 = charts_->Trend(2);
    // Chart_2's place in the stacked layout, kept to check that output puts it back.
    const QRect placed = chart2->geometry();
    QStringList previews;
    QStringList titles;
    // The hook runs while the chart is output: chart2 then fills the whole 1200×900 page with
    // Trend(1) hidden and carries the order number as its title line.
    charts_->SetPreview([&](StationPlot* plot, const QString& title) {
        previews << title;
        titles << plot->TitleLine();
        if (plot != chart2) return;
        EXPECT_EQ(plot->geometry(), QRect(0, 0, 1200, 900));
        EXPECT_TRUE(charts_->Trend(1)->isHidden());
    });
    // Output twice, so a second run stacking another title line on the first would show.
    for (int i = 0; i < 2; ++i)
        charts_->OutputChart(chart2, StationCharts::Output::Preview);
    EXPECT_EQ(previews, (QStringList{"Druckvorschau V-4711", "Druckvorschau V-4711"}));
    EXPECT_EQ(titles, (QStringList{"V-4711", "V-4711"}));
    // Afterwards the title line is gone, the geometry is restored, Trend(1) is visible again and
    // chart2, not being the last chart, is back to no tick labels.
    EXPECT_FALSE(chart2->HasTitleLine());
    EXPECT_EQ(chart2->geometry(), placed);
    EXPECT_FALSE(charts_->Trend(1)->isHidden());
    EXPECT_FALSE(chart2->Bottom()->tickLabels());

    titles.clear();
    // Pre-run and calibration charts get their own title prefixes before the order number.
    charts_->OutputChart(charts_->PreRun(1), StationCharts::Output::Preview);
    charts_->OutputChart(charts_->Calibration(), StationCharts::Output::Preview);
    EXPECT_EQ(titles, (QStringList{"Vorlauf V-4711", "Eichkurve V-4711"}));
    EXPECT_FALSE(charts_->Calibration()->HasTitleLine());

    // The clipboard is cleared first, so a pixmap found afterwards can only come from the copy.
    QApplication::clipboard()->clear();
    charts_->OutputChart(charts_->Calibration(), StationCharts::Output::Copy);
    EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
}

TEST_F(Charts, AxisSettingsReachTrendAndPreRunAxes) {
    ChartSettings& s = charts_->Settings();
    // Manual range 1000 to 2000, a title, a number format and a label colour; all must reach the
    // Chart_2 left axis on both tabs.
    AxisSettings& a = s.axes[2]; // Chart_2 left
    a.automatic = false;
    a.low = 1000;
    a.high = 2000;
    a.title = QStringLiteral("mV");
    a.format = QStringLiteral("#,##0.00");
    a.color = veklib::RgbColor(0, 0, 255);
    SwitchEverythingOn(s);
    charts_->ApplyChartSettings();
    for (StationPlot* plot : {charts_->Trend(2), charts_->PreRun(2)}) {
        // The title appears in brackets, the format's two decimals give precision 2, and the grid
        // is dotted.
        EXPECT_EQ(plot->Left()->range(), QCPRange(1000, 2000));
        EXPECT_EQ(plot->Left()->label(), QStringLiteral("[mV]"));
        EXPECT_EQ(plot->Left()->numberPrecision(), 2);
        EXPECT_EQ(plot->Left()->labelColor(), QColor(0, 0, 255));
        EXPECT_EQ(plot->Left()->grid()->pen().style(), Qt::DotLine);
    }
    // Axes without user settings keep their defaults: Chart_4 left shows percent, Chart_1 right
    // has no label.
    EXPECT_EQ(charts_->Trend(4)->Left()->label(), QStringLiteral("[%]"));
    EXPECT_EQ(charts_->Trend(1)->Right()->label(), QString());
}

} // namespace
} // namespace prx::charts::ui
