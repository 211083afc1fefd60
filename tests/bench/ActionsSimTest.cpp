// The operator actions against the bench simulator, a separate process on a free loopback
// port, with an embedded database: what goes over the wire, in which order, and what the
// bench and the database make of it.

#include "ActionsFixture.h"
#include "SimProcess.h"
#include "charts/CalibrationFile.h"
#include "common/TestSupport.h"
#include "link/CommandBuilders.h"
#include "veklib/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;

class ActionsSim : public test::ActionsFixture<> {
protected:
    // The simulator starts before the database opens: a process started later would inherit
    // the database's open files, and with them its lock, past a close and reopen.
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        ActionsFixture::SetUp();
    }

    void MakeStation(StationSettings settings) {
        test::SetLoopbackController(settings, sim_.Port());
        WireStation(settings, [this](const QString& mark, const QString& text) {
            if (mark == "O" && !test::IsPollCommand(text)) sent_ << text;
        });
    }

    // A stored order with IGBTs at positions 1 and 2, limits active, made current.
    int32_t MakeOrder(const QString& test_number) {
        model::TVersuchskopfDaten order = test::ShortCycleIgbtOrder(2);
        order.versuchsnr = test_number;
        EXPECT_TRUE(dm_->SaveOrderHeader(order, true));
        EXPECT_TRUE(prx::test::LoadOrderNow(*session_, order.auftragkey));
        return order.auftragkey;
    }

    void Connect() {
        station_->Start();
        ASSERT_TRUE(
            test::WaitFor([&] { return station_->Live().controller_time.isValid(); }, seconds(10)));
    }

    // The action's commands have all been answered (they go out one by one after the
    // action returned).
    bool ActionDone() {
        return test::WaitFor([&] { return !station_->Link().IsSequenceRunning(); }, seconds(30));
    }

    bool WaitForMode(int mode) {
        return test::WaitFor([&] { return station_->Live().operating_mode == mode; }, seconds(20));
    }

    QStringList Words(qsizetype from = 0) const {
        QStringList words;
        for (qsizetype i = from; i < sent_.size(); ++i)
            words << sent_[i].left(sent_[i].startsWith("EA") ? 2 : 1);
        return words;
    }

    int64_t DbInt(const QString& sql) const { return DbProbe(store_.DatabasePath()).Int(sql); }

    test::SimProcess sim_{{QStringLiteral("--speed"), QStringLiteral("20"),
                           QStringLiteral("--record-every"), QStringLiteral("5")}};
    QStringList sent_; // commands the actions sent, in order
};

TEST_F(ActionsSim, ParametersTheDatabaseDidNotTakeAreNotSent) {
    MakeStation({});
    const int32_t key = MakeOrder(QStringLiteral("SIM-9"));
    Connect();
    panel_.edits = [](model::TVersuchskopfDaten& order) { order.laststrom[0] = 42.5; };
    // The database goes away (as for a backup) just before the operator sends.
    dm_->CloseForMaintenance();

    actions_->TransferParameters();

    // The store worker answers the save; the parameters wait for its answer.
    ASSERT_TRUE(test::WaitFor([&] { return !messages_.errors.isEmpty(); }));
    EXPECT_TRUE(sent_.isEmpty()) << sent_.join('|').toStdString();
    EXPECT_EQ(messages_.errors,
              QStringList{QStringLiteral("Versuch SIM-9 konnte nicht gespeichert werden. "
                                         "Die Parameter wurden nicht gesendet.")});
    // Back again, the same action stores and sends.
    ASSERT_TRUE(dm_->ReopenAfterMaintenance());
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return sent_.size() >= 2; }));
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(Words(), (QStringList{"P", "G"}));
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    const QString where = QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(DbInt("SELECT CAST(LASTSTROM1 * 10 AS INTEGER)" + where), 425);
}

TEST_F(ActionsSim, ParametersAreSavedAndSentWhenTheDocumentationIsCancelled) {
    StationSettings settings;
    settings.document_parameters = true;
    settings.power_supply_count = 7; // no configuration the bench has: sent as 0
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("SIM-1"));
    Connect();
    panel_.edits = [](model::TVersuchskopfDaten& order) { order.laststrom[0] = 42.5; };
    dialogs_.documentation.reset(); // the operator cancels the documentation

    actions_->TransferParameters();
    // Sent once the store worker has the order in the database.
    ASSERT_TRUE(test::WaitFor([&] { return sent_.size() >= 3; }));
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    ASSERT_TRUE(ActionDone());

    EXPECT_EQ(dialogs_.asked, QStringList{QStringLiteral("Doku|%1").arg(key)});
    // Saved although undocumented, and nothing documented.
    const QString where = QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(DbInt("SELECT CAST(LASTSTROM1 * 10 AS INTEGER)" + where), 425);
    EXPECT_EQ(DbInt("SELECT COUNT(*) FROM MESSDATEN"), 0);
    // The occupied positions have no reference values yet: everything but "L" goes out.
    EXPECT_EQ(Words(), (QStringList{"EA", "P", "G"}));
    EXPECT_EQ(sent_.value(0), "EA0;");
    EXPECT_EQ(station_->PowerSupplyCount(), 0);
    EXPECT_EQ(sent_.value(1),
              link::ParametersCommand(station_->CurrentOrder(), station_->Settings().command));
    EXPECT_TRUE(station_->Live().gate_values_mark);
    // The bench took the order: it reports it as its test.
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Live().controller_order_key == key; }, seconds(10)));
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();

    // Once both occupied positions know their references, "L" follows, and the bench
    // takes it.
    for (int i : {0, 1}) {
        model::TKanaldaten& channel = station_->Charts().kanaele[static_cast<size_t>(i)];
        channel.rth_a_referenz = 0.215;
        channel.rth_b_referenz = 0.198;
        channel.vf_ende_referenz = 1712.4;
    }
    const qsizetype before = sent_.size();
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return sent_.size() >= before + 4; }));
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(Words(before), (QStringList{"EA", "P", "G", "L"}));
    EXPECT_TRUE(sent_.last().startsWith(QStringLiteral("L%1,215000,198000,17124,").arg(key)));
    ASSERT_TRUE(
        test::WaitFor([&] { return !station_->Link().State().awaiting_reply; }, seconds(5)));
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();
}

TEST_F(ActionsSim, CalibrationRunThenPreRunRecordingStopAndLogOff) {
    StationSettings settings;
    settings.document_recording = false;
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("SIM-2"));
    Connect();
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_calibration; },
                              seconds(10)));
    EXPECT_FALSE(station_->LastDisplay().buttons.start_prerun); // no calibration yet

    // ---- calibration run ----
    const qsizetype calibration_start = sent_.size();
    const link::CalibrationRunValues sent_values =
        actions_->StartCalibration({30, 10, 50, 0.1, 0.1, true});
    ASSERT_TRUE(ActionDone());
    EXPECT_TRUE(sent_values.single);
    EXPECT_EQ(Words(calibration_start), (QStringList{"G", "K"}));
    EXPECT_TRUE(
        sent_.last().startsWith(QStringLiteral("K%1,30,10,50,1,100,20,2,1,2,2,0,").arg(key)));
    EXPECT_EQ(veklib::ReadIniString("PRX412", "Eichkurve_Start", QString()), "30,00");
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->CurrentOrder().eichdaten_vorhanden; }, seconds(20)))
        << messages_.errors.join('|').toStdString();
    const model::TVersuchskopfDaten& order = station_->CurrentOrder();
    for (int position = 1; position <= model::kPositionCount; ++position)
        EXPECT_EQ(order.eichkurven[model::PositionIndex(position)].count, position <= 2 ? 3 : 0)
            << position;
    for (int i = 1; i < 3; ++i) // ascending voltage
        EXPECT_GT(order.eichkurven[0].voltages[static_cast<size_t>(i)],
                  order.eichkurven[0].voltages[static_cast<size_t>(i - 1)]);
    // The measuring voltage falls as the device warms: the lowest voltage is the hottest.
    EXPECT_NEAR(order.eichkurven[0].temperatures[0], 50, 0.5);
    const auto lines = charts::ReadCalibrationLines(CalibrationFolder() + "/SIM2_Eichdaten.csv");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), 6);
    // Calibration ready: the pre-run is offered once the bench is idle again.
    ASSERT_TRUE(WaitForMode(kInaktiv));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->LastDisplay().buttons.start_prerun; }, seconds(10)));

    // ---- pre-run ----
    const qsizetype pre_run_start = sent_.size();
    actions_->StartPreRun();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(Words(pre_run_start), (QStringList{"G", "C", "C", "V"}));
    EXPECT_TRUE(sent_[pre_run_start + 1].startsWith(QStringLiteral("C%1,1,3,").arg(key)));
    EXPECT_TRUE(sent_[pre_run_start + 2].startsWith(QStringLiteral("C%1,2,3,").arg(key)));
    EXPECT_EQ(sent_.last(), link::PreRunStartCommand(station_->CurrentOrder()));
    ASSERT_TRUE(WaitForMode(kVorlauf));
    // The bench's "Vorlauf Start" record reaches the database through the record processing.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE EREIGNIS = 1")) == 1;
        },
        seconds(10)));

    // ---- recording ----
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_recording; },
                              seconds(10)));
    const qsizetype recording_start = sent_.size();
    actions_->StartRecording();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(Words(recording_start), (QStringList{"G", "C", "C", "S"}));
    ASSERT_TRUE(WaitForMode(kDauerversuch));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE EREIGNIS = 4")) >= 2;
        },
        seconds(20)));
    EXPECT_GE(DbInt(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                        .arg(key)),
              3);

    // ---- an endurance run refuses transfers and sends nothing ----
    messages_.errors.clear();
    const qsizetype refused_start = sent_.size();
    actions_->TransferParameters();
    actions_->StartPreRun();
    actions_->StartRecording();
    EXPECT_EQ(sent_.size(), refused_start);
    EXPECT_EQ(messages_.errors,
              (QStringList{"Parameter für Auftrag SIM-2 können nicht übertragen werden.",
                           "Vorlauf für Auftrag SIM-2 kann nicht gestartet werden.",
                           "Aufzeichnung für Auftrag SIM-2 kann nicht gestartet werden."}));
    messages_.errors.clear();

    // ---- stop and log off ----
    actions_->StopTest();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(sent_.last(), "A;");
    ASSERT_TRUE(WaitForMode(kInaktiv));
    EXPECT_TRUE(station_->Live().gate_values_mark);
    actions_->LogOff();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(sent_.last(), "B;");
    EXPECT_FALSE(station_->Live().gate_values_mark);
    // The bench lets the test go once the station has fetched every record of it.
    ASSERT_TRUE(test::WaitFor([&] { return !station_->Live().test_registered; }, seconds(30)));
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    // Every record the bench held is stored once: as many rows as the order counts.
    EXPECT_EQ(
        DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key)),
        DbInt(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                  .arg(key)));

    // ---- HV mode toggles ----
    actions_->ToggleHvMode();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(sent_.last(), "Q0,1,1;");
    ASSERT_TRUE(test::WaitFor([&] { return station_->Live().hv_mode; }, seconds(10)));
    actions_->ToggleHvMode();
    ASSERT_TRUE(ActionDone());
    EXPECT_EQ(sent_.last(), "Q0,1,0;");
    ASSERT_TRUE(test::WaitFor([&] { return !station_->Live().hv_mode; }, seconds(10)));
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();
}

// A controller that takes a few hundred milliseconds to answer the operator's commands
// while records keep coming: the poll cycle's record fetches fall into the actions' waits.
// The wire must still carry one command at a time, and every record the bench hands out
// must land in the database exactly once.
TEST_F(ActionsSim, SlowRepliesDuringActionsLoseNoRecord) {
    for (const char* word : {"P", "G", "C", "V", "S", "K", "A"}) {
        ASSERT_TRUE(
            sim_.Control(QStringLiteral("delay %1 %2").arg(word).arg(300 + 25 * (word[0] % 5)))
                .startsWith("ok"));
    }
    // Records come slower than the bench makes them (about eight a second), so some always
    // wait while the actions' commands go out.
    ASSERT_TRUE(sim_.Control(QStringLiteral("delay D 200")).startsWith("ok"));
    StationSettings settings;
    settings.document_recording = false;
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("SIM-3"));
    Connect();
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_calibration; },
                              seconds(10)));
    actions_->StartCalibration({30, 10, 50, 0.1, 0.1, true});
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->CurrentOrder().eichdaten_vorhanden; }, seconds(20)));
    ASSERT_TRUE(WaitForMode(kInaktiv));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->LastDisplay().buttons.start_prerun; }, seconds(10)));
    // Two rounds of pre-run, recording and stop. While the bench records, more records wait
    // than the poll cycle fetches, so fetches are due during every later action's waits.
    for (int round = 0; round < 2; ++round) {
        if (round > 0) {
            actions_->TransferParameters();
            ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_prerun; },
                                      seconds(10)));
        }
        actions_->StartPreRun();
        ASSERT_TRUE(WaitForMode(kVorlauf)) << round;
        ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_recording; },
                                  seconds(10)));
        actions_->StartRecording();
        ASSERT_TRUE(WaitForMode(kDauerversuch)) << round;
        ASSERT_TRUE(test::WaitFor(
            [&] { return test::SimStatusNumber(sim_.Control("status"), "pending") >= 5; },
            seconds(20)))
            << round;
        actions_->StopTest();
        ASSERT_TRUE(WaitForMode(kInaktiv)) << round;
    }
    actions_->LogOff();
    ASSERT_TRUE(test::WaitFor([&] { return !station_->Live().test_registered; }, seconds(60)));
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));

    const QString status = sim_.Control("status");
    EXPECT_EQ(test::SimStatusNumber(status, "overlaps"), 0) << status.toStdString();
    EXPECT_EQ(test::SimStatusNumber(status, "pending"), 0) << status.toStdString();
    const int handed_out = test::SimStatusNumber(status, "records");
    EXPECT_GT(handed_out, 10) << status.toStdString();
    const QString where = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(DbInt("SELECT COUNT(*)" + where), handed_out);
    EXPECT_EQ(DbInt("SELECT COUNT(*) FROM (SELECT DISTINCT ZEITPUNKT, ZYKLUSNR, BAUTEILNR, "
                    "EREIGNIS" +
                    where + ") r"),
              handed_out);
    EXPECT_EQ(DbInt(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                        .arg(key)),
              handed_out);
}

TEST_F(ActionsSim, ARecordOnTheWireWhenTheStationClosesIsStored) {
    StationSettings settings;
    settings.document_recording = false;
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("SIM-4"));
    Connect();
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_calibration; },
                              seconds(10)));
    actions_->StartCalibration({30, 10, 50, 0.1, 0.1, true});
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->CurrentOrder().eichdaten_vorhanden; }, seconds(20)));
    ASSERT_TRUE(WaitForMode(kInaktiv));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->LastDisplay().buttons.start_prerun; }, seconds(10)));
    actions_->StartPreRun();
    ASSERT_TRUE(WaitForMode(kVorlauf));
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_recording; },
                              seconds(10)));
    actions_->StartRecording();
    ASSERT_TRUE(WaitForMode(kDauerversuch));
    // A slow answer to "D;" keeps a record on the wire most of the time while records wait.
    ASSERT_TRUE(sim_.Control(QStringLiteral("delay D 400")).startsWith("ok"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const QString status = sim_.Control("status");
            return test::SimStatusNumber(status, "pending") >= 3 &&
                   test::SimStatusNumber(status, "records") -
                           test::SimStatusNumber(status, "pending") >=
                       3;
        },
        seconds(30)));

    station_->BeginClosing();
    station_->CloseLink();
    // The record taken in while closing goes to the database with everything the store
    // worker holds before the database closes.
    dm_->Close();

    const QString status = sim_.Control("status");
    const int handed_out =
        test::SimStatusNumber(status, "records") - test::SimStatusNumber(status, "pending");
    EXPECT_EQ(
        DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key)),
        handed_out)
        << status.toStdString();
}

} // namespace
} // namespace prx::bench
