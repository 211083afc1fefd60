// What an operator reviewing a test sees of the stacked charts: one left and one right edge
// for every chart of a tab whatever changed its labels, the "Grafik-Setup" margins on top
// of what the labels need, undo on the pre-run charts after the pre-run, the chart editor's
// titles surviving printouts, and the configured colours before any order is loaded.

#include "../bench/StationHome.h"
#include "charts/ChartSettings.h"
#include "charts/ui/ChartEditor.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::charts::ui {
namespace {

class ChartAlignment : public testing::Test {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\n") + extra_ini_);
        ASSERT_TRUE(home_.Start());
        charts_ = std::make_unique<StationCharts>(data_, order_);
        charts_->TrendPage()->resize(1200, 900);
        charts_->PreRunPage()->resize(1200, 900);
    }

    // Cycle records of position 1 with its string and the plant, cycles `first`, ...
    void Fill(int first, int records, double vf_ende = 1.5) {
        for (int i = first; i < first + records; ++i) {
            model::TDeviceValues v;
            v.vf_ende = vf_ende;
            v.temp_max_a = 50 + (i % 7);
            model::AppendDeviceValues(data_.kanaele[0], 4, 0, i, 1.7e9 + i, v);
            model::AppendStringValues(data_.straenge[0], i, 1.7e9 + i, 30, 25, 8);
            model::AppendPlantValues(data_.anlage, i, 1.7e9 + i, 20, 400, 90);
        }
    }

    // Queued replots (and the replots they queue) run.
    static void Settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    std::vector<StationPlot*> ShownTrendCharts() const {
        std::vector<StationPlot*> shown;
        for (int c = 1; c <= kTrendCharts; ++c)
            if (!charts_->Trend(c)->isHidden()) shown.push_back(charts_->Trend(c));
        return shown;
    }

    // Left edges of the shown trend charts' plot areas; fails the test when they, or the
    // right edges, differ.
    int ExpectAligned(const char* after) const {
        const std::vector<StationPlot*> shown = ShownTrendCharts();
        EXPECT_GE(shown.size(), 2u) << after;
        if (shown.empty()) return 0;
        const QRect first = shown.front()->axisRect()->rect();
        for (StationPlot* plot : shown) {
            EXPECT_EQ(plot->axisRect()->left(), first.left())
                << after << ' ' << plot->objectName().toStdString();
            EXPECT_EQ(plot->axisRect()->right(), first.right())
                << after << ' ' << plot->objectName().toStdString();
        }
        return first.left();
    }

    void DragValueAxes(StationPlot* plot, int dy) {
        const QPoint from = plot->axisRect()->center();
        const QPoint to = from + QPoint(0, dy);
        QTest::mousePress(plot, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    }

    QString extra_ini_;
    test::StationHome home_;
    model::TChartDaten data_;
    model::TVersuchskopfDaten order_;
    std::unique_ptr<StationCharts> charts_;
};

TEST_F(ChartAlignment, StackedChartsKeepOneEdgeAfterAnAxisEditAPanAndNewData) {
    Fill(0, 50);
    SwitchEverythingOn(charts_->Settings());
    charts_->Settings().show_chart[2] = false; // a chart switched off takes no part
    charts_->TrendPage()->show();
    charts_->ApplyChartSettings();
    charts_->DrawTrendCharts();
    Settle();
    const int start = ExpectAligned("start");

    // Axis dialog: Chart_2's left axis up to 250000 needs wider labels than any other.
    StationPlot* chart2 = charts_->Trend(2);
    AxisSettings wide = charts_->AxisValues(chart2, chart2->Left());
    wide.automatic = false;
    wide.low = 0;
    wide.high = 250000;
    charts_->ApplyAxisValues(chart2, chart2->Left(), wide);
    Settle();
    const int edited = ExpectAligned("axis edit");
    EXPECT_GT(edited, start);

    // Pan: dragging up brings negative values, one more character per label.
    DragValueAxes(chart2, -100);
    Settle();
    ASSERT_LT(chart2->Left()->range().lower, -1000);
    const int panned = ExpectAligned("pan");
    EXPECT_GT(panned, edited);

    // New data: a VF rise in the millions widens Chart_4's labels beyond all others.
    Fill(50, 1, 15000);
    charts_->DrawTrendCharts();
    Settle();
    const int grown = ExpectAligned("data range");
    EXPECT_GT(grown, panned);
}

TEST_F(ChartAlignment, PrintingAChartKeepsTheOthersAligned) {
    Fill(0, 20);
    SwitchEverythingOn(charts_->Settings());
    charts_->TrendPage()->show();
    charts_->ApplyChartSettings();
    Settle();
    charts_->SetPreview([](StationPlot*, const QString&) {});
    charts_->OutputChart(charts_->Trend(3), StationCharts::Output::Preview);
    Settle();
    ExpectAligned("after printing");
}

class ChartMargins : public ChartAlignment {
protected:
    ChartMargins() { extra_ini_ = QStringLiteral("[ChartSettings]\r\nRand_S=20,3,15,4\r\n"); }
};

TEST_F(ChartMargins, SetupMarginsComeOnTopOfWhatTheLabelsNeed) {
    Fill(0, 50);
    SwitchEverythingOn(charts_->Settings());
    ASSERT_EQ(charts_->Settings().trend_margins, (veklib::IniRect{20, 3, 15, 4}));
    charts_->TrendPage()->show();
    charts_->ApplyChartSettings();
    charts_->DrawTrendCharts();
    Settle();
    const int with_margins = ExpectAligned("margins");
    const int right_with = charts_->Trend(1)->axisRect()->right();
    const int top_with = charts_->Trend(1)->axisRect()->top();

    charts_->Settings().trend_margins = {};
    charts_->ApplyChartSettings();
    Settle();
    const int without = ExpectAligned("no margins");
    EXPECT_EQ(with_margins, without + 20);
    EXPECT_EQ(right_with, charts_->Trend(1)->axisRect()->right() - 15);
    EXPECT_EQ(top_with, charts_->Trend(1)->axisRect()->top() + 3);
}

TEST_F(ChartAlignment, UndoOnThePreRunChartsGoesBackToThePreRunClockAfterThePreRun) {
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    const double first = 1.7e9;
    for (int i = 0; i <= 40; ++i)
        charts_->AddPreRunPoint(charts_->PreRunPlant(1), first + 60 * i, 400 + i);
    const double last = first + 60 * 40;
    charts_->UpdatePreRunTimeAxes(last);
    const TimeRange clock = PreRunTimeRange(first, last);
    StationPlot* chart5 = charts_->PreRun(5);
    chart5->replot();
    ASSERT_EQ(chart5->Bottom()->range(), QCPRange(clock.lower, clock.upper));

    // The pre-run has ended: no more status samples move the time axes.
    const int left = int(chart5->Bottom()->coordToPixel(first + 600));
    const int right = int(chart5->Bottom()->coordToPixel(first + 1200));
    charts_->Zoom(chart5, left, right);
    for (int c : kPreRunChartNumbers)
        EXPECT_NEAR(charts_->PreRun(c)->Bottom()->range().lower, first + 600, 30) << c;

    charts_->UndoZoom(chart5);
    for (int c : kPreRunChartNumbers)
        EXPECT_EQ(charts_->PreRun(c)->Bottom()->range(), QCPRange(clock.lower, clock.upper)) << c;
}

TEST_F(ChartAlignment, TheAxisDialogIsNotOfferedOnTheCalibrationChart) {
    QSignalSpy asked(charts_.get(), &StationCharts::AxisSetupRequested);
    StationPlot* calibration = charts_->Calibration();
    calibration->resize(800, 600);
    calibration->replot();
    emit calibration->AxisClicked(calibration, calibration->Left(), QPoint(10, 10));
    emit calibration->AxisClicked(calibration, calibration->Bottom(), QPoint(10, 10));
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(calibration->Bottom()->range(), QCPRange(0, 200));
    // The trend charts keep their dialog.
    emit charts_->Trend(2)->AxisClicked(charts_->Trend(2), charts_->Trend(2)->Left(), QPoint());
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(ChartAlignment, ChartEditorTitlesSurvivePrintoutsAndAHigherChartKeepsItsCycleTitle) {
    order_.versuchsnr = QStringLiteral("V-4711");
    SwitchEverythingOn(charts_->Settings());
    charts_->ApplyChartSettings();
    StationPlot* chart2 = charts_->Trend(2);
    ASSERT_FALSE(chart2->BottomAxisTextShown());

    // The editor opened on a chart that is not the lowest offers its cycle title.
    ChartEditor editor(chart2);
    auto* bottom = editor.findChild<QLineEdit*>(QStringLiteral("EdAchseUnten"));
    auto* title = editor.findChild<QLineEdit*>(QStringLiteral("EdTitel"));
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(bottom->text(), QStringLiteral("[Zyklus]"));
    title->setText(QStringLiteral("Lauf 3"));
    editor.ApplyTo(chart2);
    EXPECT_EQ(chart2->BottomTitle(), QStringLiteral("[Zyklus]"));

    QStringList titles;
    charts_->SetPreview([&](StationPlot* plot, const QString&) { titles << plot->TitleLine(); });
    charts_->OutputChart(chart2, StationCharts::Output::Preview);
    charts_->OutputChart(chart2, StationCharts::Output::Copy);
    charts_->OutputChart(chart2, StationCharts::Output::Preview);
    EXPECT_EQ(titles, (QStringList{"Lauf 3\nV-4711", "Lauf 3\nV-4711"}));
    EXPECT_EQ(chart2->TitleLine(), QStringLiteral("Lauf 3"));
    EXPECT_EQ(chart2->BottomTitle(), QStringLiteral("[Zyklus]"));

    // Chart 2 becomes the lowest: its cycle title is there.
    charts_->Settings().show_chart = {true, true, false, false, false};
    charts_->ApplyChartSettings();
    EXPECT_EQ(chart2->Bottom()->label(), QStringLiteral("[Zyklus]"));
}

class ChartColours : public ChartAlignment {
protected:
    // Back walls and panels in the settings' integer form (blue, green, red bytes).
    ChartColours() {
        extra_ini_ = QStringLiteral("[ChartSettings]\r\nChart_s_Color=65280\r\n"
                                    "Chart_s_BGColor=255\r\nChart_v_Color=16711680\r\n"
                                    "Chart_E_BGColor=65535\r\n");
    }
};

TEST_F(ChartColours, ConfiguredColoursShowBeforeTheFirstOrderIsLoaded) {
    // No ApplyChartSettings: nothing has been loaded yet.
    StationPlot* trend = charts_->Trend(1);
    EXPECT_EQ(trend->axisRect()->backgroundBrush().color(), QColor(0, 255, 0));
    EXPECT_EQ(charts_->PreRun(1)->axisRect()->backgroundBrush().color(), QColor(0, 0, 255));
    trend->resize(400, 300);
    EXPECT_EQ(trend->toPixmap(400, 300).toImage().pixelColor(1, 1), QColor(255, 0, 0));
    StationPlot* calibration = charts_->Calibration();
    calibration->resize(400, 300);
    EXPECT_EQ(calibration->toPixmap(400, 300).toImage().pixelColor(1, 1), QColor(255, 255, 0));
}

} // namespace
} // namespace prx::charts::ui
