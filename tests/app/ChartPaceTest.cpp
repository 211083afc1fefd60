// The window at the screen's pace: the real main window on the offscreen platform, every
// chart switched on and the trend page shown, against the simulator process. A bench that
// does nothing costs the charts nothing (no replot, no layout pass, no paint), however
// long the station polls it; a burst of records costs a few replots a second, not one per
// record, and the charts end up holding every record.

#include "../bench/SimProcess.h"
#include "../bench/TestOrders.h"
#include "StationFixture.h"
#include "app/TFoMainErfassung.h"
#include "bench/Station.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "common/TestSupport.h"
#include "store/TDM412.h"

#include <QElapsedTimer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace prx::app {
namespace {

using std::chrono::seconds;

// Every chart and every curve group on, as an operator who watches everything has it.
QString AllChartsOn() {
    QString text = QStringLiteral("[CHARTSETTINGS]\r\n");
    for (int c = 1; c <= 5; ++c)
        text += QStringLiteral("Anzeigen_Chart_%1=ja\r\n").arg(c);
    for (int g = 0; g <= 5; ++g)
        text += QStringLiteral("Anzeigen_Chart1_%1=ja\r\n").arg(g);
    for (int g = 0; g <= 4; ++g)
        text += QStringLiteral("Anzeigen_Chart2_%1=ja\r\n").arg(g);
    for (int k = 3; k <= 5; ++k)
        for (int g = 0; g <= 2; ++g)
            text += QStringLiteral("Anzeigen_Chart%1_%2=ja\r\n").arg(k).arg(g);
    for (int s = 1; s <= 3; ++s)
        text += QStringLiteral("Anzeigen_Strang_%1=ja\r\n").arg(s);
    return text;
}

// Counts what the charts of the window do: replots (the library's own signal) and paint
// events reaching a chart widget.
class ChartActivity : public QObject {
public:
    explicit ChartActivity(QWidget& window) {
        for (QCustomPlot* plot : window.findChildren<QCustomPlot*>()) {
            QObject::connect(plot, &QCustomPlot::afterReplot, this, [this] { ++replots; });
            plot->installEventFilter(this);
        }
    }
    int replots = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class ChartPace : public testing::Test {
protected:
    // The station against `sim_`, window shown on the trend page.
    void StartStation() {
        const QString ini =
            QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%1\r\nFrequenz_Z=200\r\n"
                           "Timeout=3000\r\n[Programm]\r\nShowMaximized=nein\r\n")
                .arg(sim_.Port()) +
            AllChartsOn();
        station_ = std::make_unique<test::StationFixture>(&ini);
        ASSERT_TRUE(station_->Start());
        window().resize(1366, 768);
        window().show();
        window().Pages()->setCurrentIndex(static_cast<int>(Page::Trend));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }

    TFoMainErfassung& window() { return station_->Window(); }
    const bench::Station& core() { return window().Core(); }

    int SimNumber(const char* name) {
        return prx::test::SimStatusNumber(sim_.Control(QStringLiteral("status")),
                                          QString::fromLatin1(name));
    }

    prx::test::SimProcess sim_;
    std::unique_ptr<test::StationFixture> station_;
};

TEST_F(ChartPace, AnIdleBenchCostsTheChartsNothing) {
    ASSERT_TRUE(sim_.Start());
    StartStation();
    // The first layout and drawing of the shown page settle.
    ASSERT_TRUE(prx::test::WaitFor([this] { return SimNumber("commands") > 0; }, seconds(10)));
    QTest::qWait(1500);
    charts::ui::StationCharts& charts = window().Charts();
    ChartActivity activity(window());
    const int alignments = charts.AlignmentCount();
    const int commands = SimNumber("commands");
    QTest::qWait(3000);
    // The station polled all the while, and the charts stayed as they were.
    EXPECT_GE(SimNumber("commands") - commands, 10);
    EXPECT_EQ(activity.replots, 0);
    EXPECT_EQ(activity.paints, 0);
    EXPECT_EQ(charts.AlignmentCount(), alignments);

    // A change of size lays the tab out and draws each chart about once, then it is quiet
    // again.
    window().resize(1280, 720);
    ASSERT_TRUE(prx::test::WaitFor([&] { return activity.replots > 0; }, seconds(5)));
    QTest::qWait(1000);
    const int after_resize = activity.replots;
    EXPECT_LE(after_resize, 3 * charts::kTrendCharts);
    EXPECT_GT(charts.AlignmentCount(), alignments);
    const int alignments_after_resize = charts.AlignmentCount();
    QTest::qWait(1500);
    EXPECT_EQ(activity.replots, after_resize);
    EXPECT_EQ(charts.AlignmentCount(), alignments_after_resize);
}

TEST_F(ChartPace, ABurstOfRecordsIsDrawnAFewTimesASecond) {
    StartStation();
    model::TVersuchskopfDaten order = prx::test::ShortCycleIgbtOrder(12);
    order.versuchsnr = QStringLiteral("PACE");
    ASSERT_TRUE(station_->Program().Data().SaveOrderHeader(order, true));
    // The bench has been recording 12 positions at every cycle when the station reaches
    // it: a backlog, caught up at wire speed.
    sim_.SetArguments({QStringLiteral("--speed"), QStringLiteral("300"),
                       QStringLiteral("--record-every"), QStringLiteral("1"),
                       QStringLiteral("--start-test"), QString::number(order.auftragkey),
                       QStringLiteral("--start-positions"), QStringLiteral("12")});
    ASSERT_TRUE(sim_.Start());
    ASSERT_TRUE(prx::test::WaitFor([this] { return SimNumber("records") >= 400; }, seconds(30)));
    sim_.Control(QStringLiteral("fail 102")); // the bench stops: the backlog stays as it is
    const int backlog = SimNumber("records");

    charts::ui::StationCharts& charts = window().Charts();
    ChartActivity activity(window());
    QElapsedTimer wall;
    wall.start();
    ASSERT_GT(SimNumber("pending"), 100);
    ASSERT_TRUE(prx::test::WaitFor([&] { return SimNumber("pending") == 0; }, seconds(120)));
    const double catch_up_s = wall.elapsed() / 1000.0;
    QTest::qWait(3 * charts::ui::StationCharts::kRepaintMs);
    // At most one drawing of each chart per repaint interval (and one more at the end),
    // whatever the number of records.
    const double intervals = catch_up_s * 1000 / charts::ui::StationCharts::kRepaintMs + 2;
    EXPECT_LE(activity.replots, int(intervals * charts::kTrendCharts))
        << backlog << " records in " << catch_up_s << " s";
    // Far fewer drawings than records: each chart drew at least two records at a time on
    // average (a drawing per record, as before, would be one).
    EXPECT_LT(activity.replots, backlog * charts::kTrendCharts / 2);
    // What is drawn is what was fetched: position 1's curve holds its records.
    const size_t points = core().Charts().kanaele[0].zyklus.size();
    EXPECT_GT(points, 0u);
    EXPECT_EQ(charts.TrendDevice(1, 0)->PointCount(), points);
}

} // namespace
} // namespace prx::app
