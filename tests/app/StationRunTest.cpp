// A whole test run through the real main window on the offscreen platform: the bench
// simulator as its own process on a free loopback port, an embedded database in a
// temporary station folder. The operator's way: a new order in the new-order dialog,
// parameters, calibration, pre-run, recording until a few hundred records are stored,
// stop, log off. Afterwards every record is stored exactly once and the order's counters
// are the bench's.

#include "../bench/SimProcess.h"
#include "../bench/TestOrders.h"
#include "StationFixture.h"
#include "app/CalibrationPage.h"
#include "app/TFoMainErfassung.h"
#include "bench/Station.h"
#include "charts/ui/ListSeries.h"
#include "charts/ui/StationCharts.h"
#include "common/TestSupport.h"
#include "model/TVersuchskopfDaten.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "store/StoreTestSupport.h"
#include "store/TDM412.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

using std::chrono::seconds;

constexpr int kRecordsWanted = 200;

// The order the operator has on the panel before asking for a new test: IGBTs at positions
// 1 and 2, limit monitoring on, short load cycles.
model::TVersuchskopfDaten PanelOrder() {
    model::TVersuchskopfDaten order = prx::test::ShortCycleIgbtOrder(2);
    order.gesamtzyklusanzahl = 1000000;
    return order;
}

class StationRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        const QString ini =
            QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%1\r\nFrequenz_Z=200\r\n"
                           "Timeout=3000\r\nDokumentieren_S=nein\r\nDokumentieren_V=nein\r\n"
                           "Dokumentieren_P=nein\r\n[Programm]\r\nShowMaximized=nein\r\n")
                .arg(sim_.Port());
        station_ = std::make_unique<test::StationFixture>(&ini);
        ASSERT_TRUE(station_->Start());
    }

    TFoMainErfassung& window() { return station_->Window(); }
    const bench::Station& core() { return window().Core(); }

    QPushButton* Button(const char* name) {
        return window().findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Waits until the status refresh offers the button, then clicks it like the operator.
    void Click(const char* name) {
        QPushButton* button = Button(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(prx::test::WaitFor([button] { return button->isEnabled(); }, seconds(30)))
            << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool WaitForMode(int mode) {
        return prx::test::WaitFor([this, mode] { return core().Live().operating_mode == mode; },
                                  seconds(60));
    }

    prx::test::SimProcess sim_{{QStringLiteral("--speed"), QStringLiteral("200"),
                                QStringLiteral("--record-every"), QStringLiteral("100")}};
    std::unique_ptr<test::StationFixture> station_;
};

TEST_F(StationRun, OrderCalibrationPreRunRecordingStopAndLogOff) {
    window().show();
    ASSERT_TRUE(prx::test::WaitFor([this] { return window().Activated(); }));
    auto* status = window().findChild<QLabel*>(QStringLiteral("LabStatus"));
    ASSERT_TRUE(prx::test::WaitFor([status] { return status->text() == "Standby"; }, seconds(20)))
        << status->text().toStdString();

    // ---- a new order through the new-order dialog ----
    window().Panel()->ShowOrder(PanelOrder());
    bool dialog_seen = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<store::ui::TFoNeuerVersuch*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog_seen) return;
        dialog_seen = true;
        QTest::keyClicks(dialog->TestNumberEdit(), QStringLiteral("E2E-1"));
        dialog->OkButton()->click();
    });
    answer.start(50);
    Click("BtnNeuerVersuch");
    answer.stop();
    ASSERT_TRUE(dialog_seen);
    // The new order is read beside the window.
    ASSERT_TRUE(prx::test::WaitFor([&] { return core().CurrentOrder().auftragkey > 0; }));
    const int32_t key = core().CurrentOrder().auftragkey;
    ASSERT_GT(key, 0);
    EXPECT_EQ(core().CurrentOrder().versuchsnr, QStringLiteral("E2E-1"));

    // ---- parameters: the bench takes the order as its test ----
    Click("BtnParamsenden");
    ASSERT_TRUE(
        prx::test::WaitFor([&] { return core().Live().controller_order_key == key; }, seconds(20)));

    // ---- calibration, started with Alt+K ----
    QPushButton* calibrate = Button("BtnKalibrierung");
    ASSERT_TRUE(prx::test::WaitFor([calibrate] { return calibrate->isEnabled(); }, seconds(20)));
    QTest::keyClick(window().Pages(), Qt::Key_K, Qt::AltModifier);
    ASSERT_TRUE(WaitForMode(1));
    ASSERT_TRUE(
        prx::test::WaitFor([&] { return core().CurrentOrder().eichdaten_vorhanden; }, seconds(90)));
    ASSERT_TRUE(WaitForMode(0));

    // ---- pre-run and recording ----
    Click("BtnVorlauf");
    ASSERT_TRUE(WaitForMode(2));
    // The pre-run charts are fed from the status replies.
    charts::ui::StationCharts& charts = window().Charts();
    ASSERT_TRUE(prx::test::WaitFor([&] { return charts.PreRunString(1, 0)->PointCount() > 0; },
                                   seconds(30)));
    Click("BtnAufzeichnen");
    ASSERT_TRUE(WaitForMode(3));
    ASSERT_TRUE(prx::test::WaitFor(
        [&] { return core().CurrentOrder().anzahldatensaetze >= kRecordsWanted; }, seconds(240)))
        << core().CurrentOrder().anzahldatensaetze;

    // ---- stop; every record the bench holds is fetched; log off ----
    Click("BtnVersuchstoppen");
    ASSERT_TRUE(WaitForMode(0));
    Click("BtnVersuchabmelden");
    ASSERT_TRUE(prx::test::WaitFor([&] { return !core().Live().test_registered; }, seconds(180)));
    const int bench_records = core().Live().controller_record_count;
    const int bench_cycles = core().Live().controller_cycle_count;
    EXPECT_GE(bench_records, kRecordsWanted);

    // ---- the trend charts hold exactly the stored records of the order ----
    const model::TChartDaten& live = core().Charts();
    EXPECT_EQ(charts.TrendPlant(1)->Values(), &live.anlage.summenstrom);
    model::TChartDaten stored;
    ASSERT_TRUE(station_->Program().Data().LoadChartData(key, stored));
    EXPECT_EQ(charts.TrendPlant(1)->PointCount(), stored.anlage.zyklus.size());
    // The database hands the records back by time; the fast simulated bench has its clock
    // set back now and then, so the same records may come in another order. Compared as
    // sets of (cycle, value) per list.
    auto pairs = [](const model::TChartValues& keys, const model::TChartValues& values) {
        std::vector<std::pair<double, double>> p;
        for (size_t n = 0; n < std::min(keys.size(), values.size()); ++n)
            p.emplace_back(keys[n], values[n]);
        std::sort(p.begin(), p.end());
        return p;
    };
    // Live and loaded, the charts take the records with measurements only (not the event
    // records: start, stop ...; counted in the database below).
    EXPECT_EQ(pairs(live.anlage.zyklus, live.anlage.summenstrom),
              pairs(stored.anlage.zyklus, stored.anlage.summenstrom));
    const int live_plant_points = static_cast<int>(live.anlage.zyklus.size());
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        EXPECT_EQ(pairs(live.kanaele[i].zyklus, live.kanaele[i].vf_ende),
                  pairs(stored.kanaele[i].zyklus, stored.kanaele[i].vf_ende))
            << p;
        EXPECT_EQ(charts.TrendDevice(p, 0)->PointCount(), stored.kanaele[i].zyklus.size()) << p;
    }
    EXPECT_GT(live.kanaele[0].zyklus.size(), 0u);

    const QString database = station_->Program().Data().Config().database;
    window().close();
    ASSERT_TRUE(window().ShutDown());
    station_->Stop();

    store::test::DbProbe db(database);
    const QString where = QStringLiteral(" WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM MESSDATEN" + where), bench_records);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM (SELECT ZEITPUNKT, ZYKLUSNR, BAUTEILNR, EREIGNIS "
                     "FROM MESSDATEN" +
                     where + " GROUP BY 1, 2, 3, 4 HAVING COUNT(*) > 1)"),
              0);
    EXPECT_EQ(db.Int("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE" + where), bench_records);
    EXPECT_EQ(live_plant_points, db.Int("SELECT COUNT(*) FROM MESSDATEN" + where +
                                        " AND (EREIGNIS = 4 OR EREIGNIS BETWEEN 110 AND 117)"));
    EXPECT_LT(live_plant_points, bench_records); // the test's event records are left out
    EXPECT_EQ(db.Int("SELECT ANZAHLZYKLENBISHER FROM AUFTRAEGE" + where), bench_cycles);
}

} // namespace
} // namespace prx::app
