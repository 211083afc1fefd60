// Two quantities one above the other in one chart: each value axis draws its line, ticks,
// labels and title within its share of the chart height; the stacked charts keep one edge
// over every part; a plain drag pans only the quantity under the mouse; zooming the cycles
// moves both parts together and undo brings both back; a printout draws both parts.

#include "../bench/StationHome.h"
#include "charts/AxisDialogRules.h"
#include "charts/ChartSettings.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::charts::ui {
namespace {

constexpr size_t kChart2Left = 2;  // axis 03
constexpr size_t kChart2Right = 3; // axis 04

// The rows (widget y) where `axis` reports `part` under the mouse; first > last when none.
struct Rows {
    int first = 1 << 30;
    int last = -1;
    bool Any() const { return first <= last; }
};

Rows RowsOf(const StationPlot* plot, const QCPAxis* axis, QCPAxis::SelectablePart part) {
    Rows rows;
    for (int y = 0; y < plot->height(); ++y)
        for (int x = 0; x < plot->width(); ++x)
            if (axis->getPartAt(QPointF(x, y)) == part) {
                rows.first = std::min(rows.first, y);
                rows.last = std::max(rows.last, y);
                break;
            }
    return rows;
}

class AxisParts : public testing::Test {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\n"));
        ASSERT_TRUE(home_.Start());
        for (int i = 0; i < 100; ++i) {
            model::TDeviceValues v;
            v.vf_ende = 1.5 + i * 0.01;
            v.vg = 15 + (i % 5);
            v.temp_max_a = 40 + (i % 7);
            model::AppendDeviceValues(data_.kanaele[0], 4, 0, i, 1.7e9 + i, v);
        }
        charts_ = std::make_unique<StationCharts>(data_, order_);
        charts_->TrendPage()->resize(1200, 900);
        SwitchEverythingOn(charts_->Settings());
        for (int c : {3, 4, 5})
            charts_->Settings().show_chart[size_t(c - 1)] = false;
        charts_->TrendPage()->show();
    }

    // Chart_2's VF/VM axis takes `left`, its gate voltage axis `right` (percent from the top).
    void Parts(AxisPortion left, AxisPortion right) {
        AxisSettings& l = charts_->Settings().axes[kChart2Left];
        AxisSettings& r = charts_->Settings().axes[kChart2Right];
        l.start = left.start;
        l.end = left.end;
        r.start = right.start;
        r.end = right.end;
        charts_->ApplyChartSettings();
        charts_->DrawTrendCharts();
        Settle();
        Chart2()->replot();
    }

    StationPlot* Chart2() const { return charts_->Trend(2); }

    static void Settle() {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // The frame's height at `fraction` from its top.
    int FrameRow(double fraction) const {
        const QRect frame = Chart2()->Frame()->rect();
        return frame.top() + int(fraction * frame.height());
    }

    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
        StationPlot* plot = Chart2();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), plot->mapToGlobal(QPointF(from)),
                          Qt::LeftButton, Qt::LeftButton, keys);
        QApplication::sendEvent(plot, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), plot->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, keys);
        QApplication::sendEvent(plot, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), plot->mapToGlobal(QPointF(to)),
                            Qt::LeftButton, Qt::NoButton, keys);
        QApplication::sendEvent(plot, &release);
        Settle();
    }

    // Left and right edges of every shown chart's frame and of each of its parts are one.
    void ExpectAligned(const char* after) const {
        const QRect first = charts_->Trend(1)->Frame()->rect();
        for (int c : {1, 2}) {
            StationPlot* plot = charts_->Trend(c);
            for (QCPAxisRect* rect :
                 {plot->Frame(), plot->Left()->axisRect(), plot->Right()->axisRect()}) {
                EXPECT_EQ(rect->left(), first.left()) << after << " chart " << c;
                EXPECT_EQ(rect->right(), first.right()) << after << " chart " << c;
            }
        }
    }

    test::StationHome home_;
    model::TChartDaten data_;
    model::TVersuchskopfDaten order_;
    std::unique_ptr<StationCharts> charts_;
};

TEST_F(AxisParts, EachAxisDrawsItsLineAndTitleInsideItsPart) {
    Parts({0, 50}, {50, 100});
    StationPlot* plot = Chart2();
    const QRect frame = plot->Frame()->rect();
    struct Case {
        QCPAxis* axis;
        double top;
        double bottom;
    };
    for (const Case& c : {Case{plot->Left(), 0, 0.5}, Case{plot->Right(), 0.5, 1}}) {
        const QRect part = c.axis->axisRect()->rect();
        EXPECT_EQ(part.left(), frame.left());
        EXPECT_EQ(part.right(), frame.right());
        EXPECT_NEAR(part.top(), FrameRow(c.top), 1);
        EXPECT_NEAR(part.top() + part.height(), FrameRow(c.bottom), 1);

        // The axis line runs the length of its part and no further.
        const Rows line = RowsOf(plot, c.axis, QCPAxis::spAxis);
        ASSERT_TRUE(line.Any());
        EXPECT_GE(line.first, part.top());
        EXPECT_LE(line.last, part.bottom());
        EXPECT_GE(line.last - line.first, part.height() - 3);

        // The title sits within the part's height.
        const Rows title = RowsOf(plot, c.axis, QCPAxis::spAxisLabel);
        ASSERT_TRUE(title.Any());
        EXPECT_GE(title.first, part.top());
        EXPECT_LE(title.last, part.bottom());

        // Every tick of the axis lies in its part (the library maps the top of a range one
        // pixel above the rect's last row).
        ASSERT_FALSE(c.axis->tickVector().isEmpty());
        for (double tick : c.axis->tickVector()) {
            const double y = c.axis->coordToPixel(tick);
            EXPECT_GE(y, part.top() - 1.5);
            EXPECT_LE(y, part.bottom() + 1.5);
        }
    }
    // The automatic ranges fill each part with its own quantity (the voltages from 0, as
    // VF start and VM are not recorded here).
    EXPECT_EQ(plot->Left()->range(), QCPRange(0, 1.5 + 99 * 0.01));
    EXPECT_EQ(plot->Right()->range(), QCPRange(15, 19));
}

TEST_F(AxisParts, StackedChartsKeepOneEdgeOverEveryPartAfterAnAxisEdit) {
    Parts({0, 50}, {50, 100});
    ExpectAligned("parts");
    const int before = charts_->Trend(1)->Frame()->left();

    // The upper part's labels up to 250000 are the widest of the tab.
    StationPlot* plot = Chart2();
    AxisSettings wide = charts_->AxisValues(plot, plot->Left());
    wide.automatic = false;
    wide.low = 0;
    wide.high = 250000;
    charts_->ApplyAxisValues(plot, plot->Left(), wide);
    Settle();
    ExpectAligned("left axis edit");
    EXPECT_GT(charts_->Trend(1)->Frame()->left(), before);
    EXPECT_EQ(plot->Left()->range(), QCPRange(0, 250000));
    // The part keeps its share of the height.
    EXPECT_NEAR(plot->Left()->axisRect()->top() + plot->Left()->axisRect()->height(), FrameRow(0.5),
                1);

    // The lower part's labels decide the right edge of both charts.
    const int right_before = charts_->Trend(1)->Frame()->right();
    AxisSettings wide_right = charts_->AxisValues(plot, plot->Right());
    wide_right.automatic = false;
    wide_right.low = -250000;
    wide_right.high = 0;
    charts_->ApplyAxisValues(plot, plot->Right(), wide_right);
    Settle();
    ExpectAligned("right axis edit");
    EXPECT_LT(charts_->Trend(1)->Frame()->right(), right_before);
}

// A plain drag pans the value axes whose part is under the mouse; without parts, both.
TEST_F(AxisParts, APlainDragPansTheQuantityUnderTheMouse) {
    struct Case {
        AxisPortion left;
        AxisPortion right;
        double at; // fraction of the frame height from the top
        bool left_moves;
        bool right_moves;
    };
    const Case cases[] = {
        {{0, 100}, {0, 100}, 0.25, true, true},  {{0, 50}, {50, 100}, 0.25, true, false},
        {{0, 50}, {50, 100}, 0.75, false, true}, {{0, 100}, {50, 100}, 0.25, true, false},
        {{0, 100}, {50, 100}, 0.75, true, true},
    };
    for (const Case& c : cases) {
        Parts(c.left, c.right);
        StationPlot* plot = Chart2();
        const QCPRange left = plot->Left()->range();
        const QCPRange right = plot->Right()->range();
        const QCPRange bottom = plot->Bottom()->range();
        const QPoint from(plot->Frame()->center().x(), FrameRow(c.at));
        Drag(from, from + QPoint(0, 20), Qt::NoModifier);
        const std::string label = std::to_string(c.left.start) + "-" + std::to_string(c.left.end) +
                                  " / " + std::to_string(c.right.start) + "-" +
                                  std::to_string(c.right.end) + " at " + std::to_string(c.at);
        EXPECT_EQ(plot->Left()->range() != left, c.left_moves) << label;
        EXPECT_EQ(plot->Right()->range() != right, c.right_moves) << label;
        EXPECT_EQ(plot->Bottom()->range(), bottom) << label;
    }
}

TEST_F(AxisParts, ZoomingTheCyclesMovesBothPartsAndUndoRestoresBoth) {
    Parts({0, 50}, {50, 100});
    StationPlot* plot = Chart2();
    const QCPRange left = plot->Left()->range();
    const QCPRange right = plot->Right()->range();
    const QCPRange full = plot->Bottom()->range();
    ASSERT_EQ(full, QCPRange(0, 99));

    // Each quantity panned in its own part.
    const int x = plot->Frame()->center().x();
    Drag(QPoint(x, FrameRow(0.25)), QPoint(x, FrameRow(0.25) + 30), Qt::NoModifier);
    Drag(QPoint(x, FrameRow(0.75)), QPoint(x, FrameRow(0.75) - 30), Qt::NoModifier);
    ASSERT_NE(plot->Left()->range(), left);
    ASSERT_NE(plot->Right()->range(), right);

    // Shift + drag over cycles 20 … 60 in the lower part: both parts show those cycles.
    const int from = int(plot->Bottom()->coordToPixel(20));
    const int to = int(plot->Bottom()->coordToPixel(60));
    Drag(QPoint(from, FrameRow(0.75)), QPoint(to, FrameRow(0.75)), Qt::ShiftModifier);
    const QCPRange zoomed = plot->Bottom()->range();
    EXPECT_NEAR(zoomed.lower, 20, 1);
    EXPECT_NEAR(zoomed.upper, 60, 1);
    EXPECT_EQ(charts_->Trend(1)->Bottom()->range(), zoomed);
    plot->replot();
    for (QCPAxis* axis : {plot->Left(), plot->Right()}) {
        // The curves of each part are drawn against the one bottom axis, across the same
        // pixel columns.
        for (QCPAbstractPlottable* series : axis->plottables())
            EXPECT_EQ(series->keyAxis(), plot->Bottom());
        EXPECT_EQ(axis->axisRect()->left(), plot->Frame()->left());
        EXPECT_EQ(axis->axisRect()->right(), plot->Frame()->right());
    }

    // Shift + drag to the left in the upper part: cycles and both quantities as before.
    Drag(QPoint(to, FrameRow(0.25)), QPoint(from, FrameRow(0.25)), Qt::ShiftModifier);
    EXPECT_EQ(plot->Bottom()->range(), full);
    EXPECT_EQ(charts_->Trend(1)->Bottom()->range(), full);
    EXPECT_EQ(plot->Left()->range(), left);
    EXPECT_EQ(plot->Right()->range(), right);
}

TEST_F(AxisParts, APrintoutDrawsBothPartsAndLeavesThemInPlace) {
    Parts({0, 50}, {50, 100});
    StationPlot* plot = Chart2();
    int printed = 0;
    charts_->SetPreview([&](StationPlot* shown, const QString&) {
        ++printed;
        // The printout has the whole page: both parts, each with its line in its half.
        const QRect frame = shown->Frame()->rect();
        EXPECT_GT(frame.height(), 600);
        for (QCPAxis* axis : {shown->Left(), shown->Right()}) {
            const QRect part = axis->axisRect()->rect();
            EXPECT_NEAR(part.height(), frame.height() / 2.0, 1);
            const Rows line = RowsOf(shown, axis, QCPAxis::spAxis);
            ASSERT_TRUE(line.Any());
            EXPECT_GE(line.first, part.top());
            EXPECT_LE(line.last, part.bottom());
        }
        EXPECT_EQ(shown->Left()->axisRect()->top(), frame.top());
        EXPECT_NEAR(shown->Right()->axisRect()->bottom(), frame.bottom(), 1);
    });
    charts_->OutputChart(plot, StationCharts::Output::Preview);
    EXPECT_EQ(printed, 1);
    Settle();
    plot->replot();
    ExpectAligned("after printing");
    EXPECT_NEAR(plot->Left()->axisRect()->top() + plot->Left()->axisRect()->height(), FrameRow(0.5),
                1);
}

} // namespace
} // namespace prx::charts::ui
