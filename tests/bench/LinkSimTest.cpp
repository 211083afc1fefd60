// The controller link under a slow controller, against the simulator process with an
// embedded database: a backlog of records drains completely whatever the latency, a stop
// cancels what is left of a start, calibration sets are fetched without a false "Keine
// Daten", a record whose reply comes after the reply timeout is stored, and a record the
// controller lost shows as a gap in the record numbers.

#include "ActionsFixture.h"
#include "SimProcess.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;

class LinkSim : public test::ActionsFixture<> {
protected:
    // A stored order with IGBTs at the first `positions` positions, limits active.
    int32_t MakeOrder(const QString& test_number, int positions) {
        model::TVersuchskopfDaten order = test::ShortCycleIgbtOrder(positions);
        order.versuchsnr = test_number;
        EXPECT_TRUE(dm_->SaveOrderHeader(order, true));
        return order.auftragkey;
    }

    // The simulator, already recording test `key` on one position before the station
    // connects when `key` is given.
    bool StartSim(int32_t key = 0) {
        QStringList arguments = {QStringLiteral("--speed"), QStringLiteral("30"),
                                 QStringLiteral("--record-every"), QStringLiteral("1")};
        if (key > 0)
            arguments << QStringLiteral("--start-test") << QString::number(key)
                      << QStringLiteral("--start-positions") << QStringLiteral("1");
        sim_ = std::make_unique<test::SimProcess>(arguments);
        return sim_->Start();
    }

    // Lets the simulator's test make at least `records` records, then stops it with a
    // plant fault: a fixed backlog.
    int MakeBacklog(int records) {
        if (!test::WaitFor(
                [&] {
                    return test::SimStatusNumber(sim_->Control("status"), "records") >= records;
                },
                seconds(60)))
            return -1;
        EXPECT_TRUE(sim_->Control("fail 102").startsWith("ok"));
        EXPECT_TRUE(sim_->Control("recover").startsWith("ok"));
        return test::SimStatusNumber(sim_->Control("status"), "records");
    }

    void MakeStation(int timeout_ms = 2000) {
        StationSettings settings;
        test::SetLoopbackController(settings, sim_->Port(), timeout_ms);
        settings.document_recording = false;
        WireStation(settings, [this](const QString& mark, const QString& text) {
            if (mark == "O" && !test::IsPollCommand(text)) sent_ << text;
            if (mark == " ") notes_ << text;
            if (mark.isEmpty()) storage_ << text;
            if (mark == "S" && text.startsWith("Keine Antwort seit ")) ++lost_;
        });
    }

    void Connect() {
        station_->Start();
        ASSERT_TRUE(
            test::WaitFor([&] { return station_->Live().controller_time.isValid(); }, seconds(10)));
    }

    bool ActionDone() {
        return test::WaitFor([&] { return !station_->Link().IsSequenceRunning(); }, seconds(60));
    }

    bool WaitForMode(int mode) {
        return test::WaitFor([&] { return station_->Live().operating_mode == mode; }, seconds(30));
    }

    // Every record the simulator made has been fetched, and the store worker has written it.
    bool Drained(int32_t key, int records, std::chrono::seconds limit) {
        return test::WaitFor(
            [&] {
                return station_->CurrentOrder().auftragkey == key &&
                       station_->CurrentOrder().anzahldatensaetze >= records &&
                       !station_->Link().IsCommandInFlight() && dm_->Store().Idle();
            },
            limit);
    }

    int64_t DbInt(const QString& sql) const { return DbProbe(store_.DatabasePath()).Int(sql); }

    int64_t Stored(int32_t key) const {
        return DbInt(
            QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key));
    }
    int64_t StoredDistinct(int32_t key) const {
        return DbInt(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT ZEITPUNKT, ZYKLUSNR, "
                                    "BAUTEILNR, EREIGNIS FROM MESSDATEN WHERE AUFTRAGKEY = %1) r")
                         .arg(key));
    }

    QString MailText() const { return station_->Mail().Lines().join(u'|'); }

    std::unique_ptr<test::SimProcess> sim_;
    QStringList sent_;    // commands of the operator actions, in order
    QStringList notes_;   // log entries without a direction
    QStringList storage_; // storage log entries
    int lost_ = 0;        // connections given up for silence
};

// ---- a backlog drains at every latency, and with replies delivered twice ----

// A backlog drains whatever the controller's latency; a controller or network stack that
// delivers record replies twice (the copy in the same block as the reply, or late, after
// the next request went out) shifts no reply: every record is stored once, none is
// skipped, no false gap is reported.
struct DrainCase {
    const char* name;
    int delay_ms;
    const char* fault; // a control instruction, or nothing
};

class BacklogDrain : public LinkSim, public testing::WithParamInterface<DrainCase> {};

TEST_P(BacklogDrain, EveryRecordIsStoredExactlyOnceWithOneCommandOnTheWire) {
    const DrainCase& c = GetParam();
    const int32_t key = MakeOrder(QStringLiteral("STAU-%1").arg(QString::fromLatin1(c.name)), 1);
    ASSERT_TRUE(StartSim(key));
    const int records = MakeBacklog(30);
    ASSERT_GT(records, 0);
    if (c.delay_ms > 0) {
        ASSERT_TRUE(sim_->Control(QStringLiteral("delay %1").arg(c.delay_ms)).startsWith("ok"));
    }
    if (c.fault != nullptr) {
        ASSERT_TRUE(sim_->Control(QString::fromLatin1(c.fault)).startsWith("ok"));
    }
    MakeStation();
    Connect();

    ASSERT_TRUE(Drained(key, records, seconds(120)))
        << station_->CurrentOrder().anzahldatensaetze << " of " << records;
    const QString status = sim_->Control("status");
    EXPECT_EQ(test::SimStatusNumber(status, "pending"), 0) << status.toStdString();
    EXPECT_EQ(Stored(key), records);
    EXPECT_EQ(StoredDistinct(key), records);
    EXPECT_EQ(DbInt(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                        .arg(key)),
              records);
    EXPECT_EQ(lost_, 0);
    EXPECT_FALSE(messages_.errors.contains(QStringLiteral("Timeout")));
    EXPECT_FALSE(MailText().contains(QStringLiteral("Keine Daten"))) << MailText().toStdString();
    EXPECT_TRUE(storage_.filter(QStringLiteral("fehl")).isEmpty())
        << storage_.join('|').toStdString();
    if (c.fault == nullptr) {
        EXPECT_EQ(test::SimStatusNumber(status, "overlaps"), 0) << status.toStdString();
    } else {
        // Every copy went out, and the station saw and said so.
        EXPECT_FALSE(status.contains(QStringLiteral("repeat-reply"))) << status.toStdString();
        EXPECT_FALSE(notes_.filter(QStringLiteral("verworfen")).isEmpty())
            << notes_.join('|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Latency, BacklogDrain,
                         testing::Values(DrainCase{"Delay0ms", 0, nullptr},
                                         DrainCase{"Delay50ms", 50, nullptr},
                                         DrainCase{"Delay300ms", 300, nullptr},
                                         DrainCase{"RepliedTwiceAtOnce", 0, "repeat-reply 5 0"},
                                         DrainCase{"RepliedTwiceLate", 0, "repeat-reply 5 30"}),
                         [](const testing::TestParamInfo<DrainCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- a stop during a start ----

TEST_F(LinkSim, StopDuringARecordingStartCancelsTheRestOfIt) {
    ASSERT_TRUE(StartSim());
    MakeStation();
    const int32_t key = MakeOrder(QStringLiteral("STOP-1"), model::kPositionCount);
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, key));
    // Every position with a curve: the start sends "G", 36 × "C" and "S".
    for (model::TEichkurve& curve : station_->EditCurrentOrder().eichkurven) {
        curve.count = 3;
        curve.temperatures[0] = 125;
        curve.temperatures[1] = 75;
        curve.temperatures[2] = 25;
        curve.voltages[0] = 400;
        curve.voltages[1] = 500;
        curve.voltages[2] = 600;
    }
    Connect();
    actions_->TransferParameters();
    // The parameters go out once the store worker has the order in the database.
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    ASSERT_TRUE(ActionDone());
    actions_->StartPreRun();
    ASSERT_TRUE(ActionDone());
    ASSERT_TRUE(WaitForMode(kVorlauf));

    // Replies now take 300 ms: the start needs over ten seconds.
    ASSERT_TRUE(sim_->Control("delay 300").startsWith("ok"));
    const qsizetype start = sent_.size();
    actions_->StartRecording();
    EXPECT_FALSE(station_->LastDisplay().buttons.start_recording);
    EXPECT_FALSE(station_->LastDisplay().buttons.transfer_parameters);
    ASSERT_TRUE(test::WaitFor([&] { return sent_.size() >= start + 6; }, seconds(20)));
    // The operator stops: still offered while the start goes out.
    EXPECT_TRUE(station_->LastDisplay().buttons.stop_test);
    actions_->StopTest();
    ASSERT_TRUE(ActionDone());

    const qsizetype stop = sent_.lastIndexOf(QStringLiteral("A;"));
    ASSERT_GT(stop, start);
    EXPECT_EQ(stop, sent_.size() - 1) << sent_.mid(start).join(' ').toStdString();
    EXPECT_LE(stop - start, 8); // G, the C commands sent so far, the one on the wire, A
    for (qsizetype i = start; i < sent_.size(); ++i)
        EXPECT_FALSE(sent_[i].startsWith(u'S')) << sent_[i].toStdString();
    EXPECT_EQ(notes_.filter(QStringLiteral("Aufzeichnung starten abgebrochen (Versuch stoppen): "))
                  .size(),
              1)
        << notes_.join('|').toStdString();
    // The operator sees what reached the bench and what did not.
    const QStringList shown = messages_.errors.filter(
        QStringLiteral("Aufzeichnung starten abgebrochen (Versuch stoppen)"));
    ASSERT_EQ(shown.size(), 1) << messages_.errors.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("An die Steuerung gesendet: G1,0, C1,1, ")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Nicht gesendet: C1,")) &&
                shown[0].endsWith(QStringLiteral("C1,36, S1,0.")))
        << shown[0].toStdString();
    // The bench stopped its pre-run and never started recording.
    ASSERT_TRUE(WaitForMode(kInaktiv));
    EXPECT_TRUE(sim_->Control("status").contains("mode=0"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE EREIGNIS = 8")) == 1;
        },
        seconds(20)));
    EXPECT_EQ(DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE EREIGNIS = 2")), 0);
    EXPECT_EQ(test::SimStatusNumber(sim_->Control("status"), "overlaps"), 0);
}

// ---- calibration sets from a slow controller ----

TEST_F(LinkSim, DelayedCalibrationSetsGiveNoFalseError) {
    ASSERT_TRUE(StartSim());
    MakeStation();
    const int32_t key = MakeOrder(QStringLiteral("EICH-1"), 2);
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, key));
    Connect();
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_calibration; },
                              seconds(10)));
    ASSERT_TRUE(sim_->Control("delay E 300").startsWith("ok"));
    ASSERT_TRUE(sim_->Control("delay Z 150").startsWith("ok"));
    actions_->StartCalibration({30, 10, 70, 0.1, 0.1, true});
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->CurrentOrder().eichdaten_vorhanden; }, seconds(60)))
        << messages_.errors.join('|').toStdString();
    ASSERT_TRUE(WaitForMode(kInaktiv));

    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();
    EXPECT_TRUE(station_->CurrentErrorLabel().text.isEmpty())
        << station_->CurrentErrorLabel().text.toStdString();
    EXPECT_FALSE(MailText().contains(QStringLiteral("Keine Daten"))) << MailText().toStdString();
    EXPECT_GE(station_->CurrentOrder().eichkurven[0].count, 3);
    EXPECT_EQ(test::SimStatusNumber(sim_->Control("status"), "overlaps"), 0);
}

// ---- a record whose reply comes late ----

TEST_F(LinkSim, ARecordWhoseReplyComesAfterTheTimeoutIsStored) {
    const int32_t key = MakeOrder(QStringLiteral("SPAET-1"), 1);
    ASSERT_TRUE(StartSim(key));
    const int records = MakeBacklog(6);
    ASSERT_GT(records, 0);
    // Longer than the reply timeout, shorter than three of them.
    ASSERT_TRUE(sim_->Control("delay D 1100").startsWith("ok"));
    MakeStation(700);
    Connect();
    ASSERT_TRUE(test::WaitFor([&] { return station_->CurrentOrder().anzahldatensaetze >= 2; },
                              seconds(30)));
    ASSERT_TRUE(sim_->Control("delay D off").startsWith("ok"));
    ASSERT_TRUE(Drained(key, records, seconds(60)));

    EXPECT_TRUE(messages_.errors.contains(QStringLiteral("Timeout")));
    EXPECT_EQ(lost_, 0);
    EXPECT_EQ(Stored(key), records);
    EXPECT_EQ(StoredDistinct(key), records);
    EXPECT_EQ(test::SimStatusNumber(sim_->Control("status"), "overlaps"), 0);
}

// ---- a record the controller lost ----

TEST_F(LinkSim, ARecordNumberTheControllerSkippedIsLoggedAndMailedOnce) {
    const int32_t key = MakeOrder(QStringLiteral("LUECKE-1"), 1);
    ASSERT_TRUE(StartSim(key));
    const int records = MakeBacklog(8);
    ASSERT_GT(records, 0);
    ASSERT_TRUE(sim_->Control("lose-record 1").startsWith("ok"));
    MakeStation();
    Connect();
    ASSERT_TRUE(Drained(key, records, seconds(60)));

    // The first record was lost; the second came with its own number.
    const QStringList gaps = storage_.filter(QStringLiteral("fehlt"));
    EXPECT_EQ(gaps, QStringList{QStringLiteral("Datensatz 1 fehlt")})
        << storage_.join('|').toStdString();
    EXPECT_EQ(station_->Mail().Lines().count(QStringLiteral("Datensatz 1 fehlt")), 1)
        << MailText().toStdString();
    EXPECT_EQ(Stored(key), records - 1);
    EXPECT_EQ(StoredDistinct(key), records - 1);
}

// ---- the controller has nothing left below the order's count ----

// The order's count fell behind the controller's while the controller has no record left
// to hand out (a record lost on the way, a header saved before a crash): "Keine Daten" is
// heard once, the controller's count is taken, the gap is said once, and the station polls
// at its pace instead of asking for data at wire speed.
TEST_F(LinkSim, NoDataBelowTheControllersCountSettlesWithoutAStorm) {
    const int32_t key = MakeOrder(QStringLiteral("STURM-1"), 1);
    ASSERT_TRUE(StartSim(key));
    const int records = MakeBacklog(8);
    ASSERT_GT(records, 0);
    MakeStation();
    Connect();
    ASSERT_TRUE(Drained(key, records, seconds(60))); // the bench stopped: it makes no more

    station_->EditCurrentOrder().anzahldatensaetze -= 3;
    const int commands = test::SimStatusNumber(sim_->Control("status"), "commands");
    QElapsedTimer wall;
    wall.start();
    test::WaitFor([&] { return wall.elapsed() > 3000; }, seconds(10));
    const int sent = test::SimStatusNumber(sim_->Control("status"), "commands") - commands;
    // Five status polls a second and the one record request that settled it.
    EXPECT_LE(sent, 3 * 5 + 5) << "commands in 3 s";
    EXPECT_EQ(station_->CurrentOrder().anzahldatensaetze, records);
    EXPECT_EQ(storage_.filter(QStringLiteral("Zähler der Steuerung übernommen")).size(), 1)
        << storage_.join('|').toStdString();
    EXPECT_EQ(storage_.filter(QStringLiteral("fehlen")).size(), 1)
        << storage_.join('|').toStdString();
    EXPECT_EQ(Stored(key), records);
}

// ---- a controller that numbers its records afresh ----

// The controller restarts with the test still registered and numbers its records from 1
// again, far below the order's count: the station says so once and goes on fetching and
// storing at once, counting on from the order's count, with no false gap.
TEST_F(LinkSim, AControllerThatNumbersAfreshIsFollowed) {
    const int32_t key = MakeOrder(QStringLiteral("NEU-1"), 1);
    ASSERT_TRUE(StartSim(key));
    const int first = MakeBacklog(20);
    ASSERT_GT(first, 0);
    MakeStation();
    Connect();
    ASSERT_TRUE(Drained(key, first, seconds(60)));

    sim_->Kill(); // its record store goes with it
    ASSERT_TRUE(sim_->Start());
    ASSERT_TRUE(test::WaitFor(
        [&] { return test::SimStatusNumber(sim_->Control("status"), "records") >= 5; },
        seconds(30)));
    const int second = MakeBacklog(5);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(Drained(key, first + second, seconds(60)))
        << station_->CurrentOrder().anzahldatensaetze << " of " << first + second;
    EXPECT_EQ(test::SimStatusNumber(sim_->Control("status"), "pending"), 0);
    EXPECT_EQ(Stored(key), first + second);
    EXPECT_EQ(storage_.filter(QStringLiteral("Steuerung zählt Datensätze neu ab 1")).size(), 1)
        << storage_.join('|').toStdString();
    EXPECT_TRUE(storage_.filter(QStringLiteral("fehl")).isEmpty())
        << storage_.join('|').toStdString();
}

// ---- a controller that stops answering the status ----

// Status polls go unanswered: each ends at `Timeout` and the next goes out, so the station
// asks at least once per timeout (before: one poll, then silence until the watchdog cut the
// connection after three timeouts).
TEST_F(LinkSim, UnansweredStatusPollsAreRepeatedEveryTimeout) {
    ASSERT_TRUE(StartSim());
    MakeStation(2000);
    Connect();
    ASSERT_TRUE(sim_->Control("mute Z").startsWith("ok"));
    const int commands = test::SimStatusNumber(sim_->Control("status"), "commands");
    QElapsedTimer wall;
    wall.start();
    test::WaitFor([&] { return wall.elapsed() > 8500; }, seconds(20));
    EXPECT_GE(test::SimStatusNumber(sim_->Control("status"), "commands") - commands, 4);
    // Every one of them timed out; the operator heard of it once.
    EXPECT_EQ(messages_.errors.count(QStringLiteral("Timeout")), 1)
        << messages_.errors.join('|').toStdString();
    ASSERT_TRUE(sim_->Control("unmute").startsWith("ok"));
    const QDateTime before = station_->Live().controller_time;
    EXPECT_TRUE(
        test::WaitFor([&] { return station_->Live().controller_time != before; }, seconds(10)));
}

} // namespace
} // namespace prx::bench
