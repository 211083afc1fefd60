// prx412-sim as the station meets it: a separate program on a loopback port, driven with
// raw protocol text, with faults switched on and off through its control port.

#include "SimProcess.h"
#include "BenchCommands.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

#include "common/TestSupport.h"

namespace prx::sim_test {
namespace {

constexpr int kKey = 7;

QByteArray ClockCommand() {
    return "T" + QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmmss")).toLatin1() +
           ";";
}

// Fetches records the way the station does: a status poll, and "D;" while the controller
// holds more records than fetched; `done` sees every status reply and ends the loop.
template <typename Done>
void Fetch(RawLink& link, QList<QByteArray>& records, Done done) {
    for (int round = 0; round < 200000; ++round) {
        const QByteArray z = link.Exchange("Z;");
        if (ReplyFields(z).size() != 54) {
            ADD_FAILURE() << "status reply: " << z.constData();
            return;
        }
        if (done(z)) return;
        if (FieldInt(z, 14) > records.size()) {
            const QByteArray d = link.Exchange("D;");
            if (!d.startsWith('D') || d.startsWith("DE")) {
                ADD_FAILURE() << "record reply: " << d.constData();
                return;
            }
            records << d;
        } else {
            QThread::msleep(2);
        }
    }
    ADD_FAILURE() << "fetching did not end";
}

// Idle and every record fetched.
auto AllFetched(const QList<QByteArray>& records) {
    return [&records](const QByteArray& z) {
        return FieldInt(z, 3) == 0 && FieldInt(z, 14) == records.size();
    };
}

QList<QList<QByteArray>> CalibrationSets(RawLink& link) {
    QList<QList<QByteArray>> sets;
    for (int round = 0; round < 20000; ++round) {
        const QByteArray z = link.Exchange("Z;");
        if (FieldInt(z, 6) == 1) {
            const QByteArray e = link.Exchange("E;");
            EXPECT_TRUE(e.startsWith('E') && !e.startsWith("EE")) << e.constData();
            sets << ReplyFields(e);
            if (sets.last().value(72) == "1") break;
        } else {
            QThread::msleep(2);
        }
    }
    return sets;
}

TEST(SimProgramTest, AWholeTestOverTheWire) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--speed", "150", "--life-eta", "250", "--life-beta", "2",
                           "--record-every", "20", "--seed", "3"}))
        << sim.Output().toStdString();
    RawLink link;
    ASSERT_TRUE(link.Connect(sim.Port()));
    const QMap<int, int> types = {{1, 1}, {2, 1}, {3, 2}, {13, 1}, {14, 3}, {25, 1}};

    EXPECT_TRUE(link.Exchange(ClockCommand()).startsWith('T'));
    EXPECT_EQ(link.Exchange("EA2;"), "E2#");
    OrderText order;
    order.limits_active = true;
    order.total_cycles = 100000;
    order.load_current_a = {150, 150, 150};
    ASSERT_EQ(link.Exchange(ParameterCommand(order)), "P7#");
    ASSERT_EQ(link.Exchange(GateCommand(kKey, types.keys())), "G7#");

    // Calibration run, then the measured curves go back as "C", ascending in voltage.
    ASSERT_EQ(link.Exchange(CalibrationCommand(kKey, 25, 25, 125, 0.5, 0.2, types)), "K7#");
    const QList<QList<QByteArray>> sets = CalibrationSets(link);
    ASSERT_EQ(sets.size(), 5);
    EXPECT_EQ(sets.last().at(36), "1");
    for (int position : types.keys()) {
        QList<std::pair<double, double>> points;
        for (const QList<QByteArray>& f : sets) {
            const double t = f.at(2 * position - 2).toInt() / 10.0;
            const double u = f.at(2 * position - 1).toInt() / 10.0;
            if (t != 0 && u != 0) points.prepend({t, u});
        }
        ASSERT_EQ(points.size(), 5) << position;
        EXPECT_EQ(link.Exchange(CurveCommandText(kKey, position, points)), "C7#");
    }

    ASSERT_EQ(link.Exchange(GateCommand(kKey, types.keys())), "G7#");
    ASSERT_EQ(link.Exchange(RunCommand('V', kKey, 0, types)), "V7#");
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 3), 2);
    ASSERT_EQ(link.Exchange(RunCommand('S', kKey, 0, types)), "S7#");
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 3), 3);

    // The operator stops the test after 200 cycles, long before the last device fails; the
    // records still held are fetched after the stop.
    QList<QByteArray> records;
    Fetch(link, records, [](const QByteArray& z) { return FieldInt(z, 13) >= 200; });
    ASSERT_EQ(link.Exchange("A;"), "A7#");
    Fetch(link, records, AllFetched(records));
    ASSERT_EQ(link.Exchange("B;"), "B0#");
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 5), 0);

    // The record stream: consecutive numbers, calibration / pre-run / test start first,
    // the user's stop last.
    ASSERT_GE(records.size(), 50);
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(FieldInt(records[i], 3), i + 1);
    EXPECT_EQ(FieldInt(records[0], 5), 3);
    EXPECT_EQ(FieldInt(records[1], 5), 1);
    EXPECT_EQ(FieldInt(records[2], 5), 2);
    EXPECT_EQ(FieldInt(records.last(), 5), 6);

    QMap<int, QList<QByteArray>> cycle_records;
    QMap<int, QByteArray> error_records;
    for (const QByteArray& r : records.mid(3, records.size() - 4)) {
        const int position = FieldInt(r, 6);
        ASSERT_TRUE(types.contains(position)) << r.constData();
        ASSERT_EQ(ReplyFields(r).size(), 34);
        EXPECT_FALSE(error_records.contains(position)) << "position " << position << " ran on";
        if (FieldInt(r, 5) == 4) {
            cycle_records[position] << r;
        } else {
            EXPECT_TRUE(FieldInt(r, 5) == 112 || FieldInt(r, 5) == 117) << r.constData();
            error_records.insert(position, r);
        }
    }
    ASSERT_GE(error_records.size(), 1);
    double rise_sum = 0;
    for (auto it = cycle_records.cbegin(); it != cycle_records.cend(); ++it) {
        rise_sum += FieldInt(it->last(), 15) - FieldInt(it->first(), 15);
        if (error_records.contains(it.key())) {
            const QByteArray& error = error_records.value(it.key());
            const int field = FieldInt(error, 5) == 112 ? 15 : 24; // VF end or Rth A
            EXPECT_GT(FieldInt(error, field), FieldInt(it->first(), field) * 1.05)
                << "the value that ended the life of device " << it.key();
        }
    }
    EXPECT_GT(rise_sum, 0) << "VF end rises with the cycles";
}

// The controller's clock text as seconds of the same naive local time the wall clock gives.
qint64 ClockSeconds(const QByteArray& text) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), "yyyyMMddHHmmss");
    return QDateTime(t.date(), t.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

double WallSeconds() {
    const QDateTime now = QDateTime::currentDateTime();
    return static_cast<double>(
               QDateTime(now.date(), now.time(), QTimeZone::utc()).toMSecsSinceEpoch()) /
           1000.0;
}

QByteArray ClockCommand(qint64 offset_s) {
    return "T" +
           QDateTime::currentDateTime()
               .addSecs(offset_s)
               .toString(QStringLiteral("yyMMddHHmmss"))
               .toLatin1() +
           ";";
}

// At 500 times the wall clock the bench cycles fast, but its clock stays a clock: each status
// reply reads wall time plus the offset the last "T" set, and the time stamps of the records
// never decrease, not even when the clock is set back in the middle of the run.
TEST(SimProgramTest, AtHighSpeedTheClockKeepsWallTimeAndRecordsNeverGetOlder) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--speed", "500", "--lifetime", "1000000", "--record-every", "5"}))
        << sim.Output().toStdString();
    RawLink link;
    ASSERT_TRUE(link.Connect(sim.Port()));

    qint64 offset_s = 0;
    int status_replies = 0;
    // Both the "T" text and the status text drop the fraction of a second, so the clock may
    // read up to two seconds behind wall time plus offset, and never ahead of it.
    auto check_clock = [&](const QByteArray& z, double wall_before, double wall_after) {
        ++status_replies;
        const qint64 clock = ClockSeconds(ReplyFields(z).value(0));
        EXPECT_GE(static_cast<double>(clock), wall_before + static_cast<double>(offset_s) - 2.0)
            << z.constData();
        EXPECT_LE(static_cast<double>(clock), wall_after + static_cast<double>(offset_s) + 0.001)
            << z.constData();
    };
    auto poll = [&] {
        const double before = WallSeconds();
        const QByteArray z = link.Exchange("Z;");
        check_clock(z, before, WallSeconds());
        return z;
    };

    poll();
    offset_s = 3600;
    ASSERT_TRUE(link.Exchange(ClockCommand(offset_s)).startsWith('T'));
    poll();

    const double run_start = WallSeconds();
    const QMap<int, int> types = {{1, 1}, {13, 2}, {25, 3}};
    OrderText order;
    order.total_cycles = 1000000;
    ASSERT_EQ(link.Exchange(ParameterCommand(order)), "P7#");
    ASSERT_EQ(link.Exchange(GateCommand(kKey, types.keys())), "G7#");
    ASSERT_EQ(link.Exchange(RunCommand('V', kKey, 0, types)), "V7#");
    ASSERT_EQ(link.Exchange(RunCommand('S', kKey, 0, types)), "S7#");

    // 200 cycles of 3 s are ten minutes of bench time: a clock that ran at the bench's speed
    // would be far off by then.
    QList<QByteArray> records;
    auto fetch_to = [&](int cycle) {
        Fetch(link, records, [&](const QByteArray& z) {
            // Sent just before; a slow exchange only widens the lower bound.
            check_clock(z, WallSeconds() - 3.0, WallSeconds());
            return FieldInt(z, 13) >= cycle;
        });
    };
    fetch_to(200);
    offset_s = 3540; // the operator's station sets the clock a minute back
    ASSERT_TRUE(link.Exchange(ClockCommand(offset_s)).startsWith('T'));
    poll();
    fetch_to(400);
    ASSERT_EQ(link.Exchange("A;"), "A7#");
    Fetch(link, records, AllFetched(records));

    EXPECT_GE(status_replies, 10);
    ASSERT_GE(records.size(), 200);
    for (int i = 1; i < records.size(); ++i) {
        ASSERT_LE(ReplyFields(records[i - 1]).value(1), ReplyFields(records[i]).value(1))
            << "record " << i + 1;
    }
    // Every record lies between the first clock setting and now.
    EXPECT_GE(static_cast<double>(ClockSeconds(ReplyFields(records.first()).value(1))),
              run_start + 3600 - 2.0);
    EXPECT_LE(static_cast<double>(ClockSeconds(ReplyFields(records.last()).value(1))),
              WallSeconds() + 3600);
}

QList<QByteArray> ShortTest(quint64 seed) {
    SimProcess sim;
    if (!sim.Start({"--speed", "5000", "--lifetime", "300", "--record-every", "25", "--seed",
                    QString::number(seed)})) {
        ADD_FAILURE() << sim.Output().toStdString();
        return {};
    }
    RawLink link;
    if (!link.Connect(sim.Port())) return {};
    const QMap<int, int> types = {{4, 1}, {16, 2}, {30, 3}};
    OrderText order;
    order.total_cycles = 300;
    order.limits_active = true;
    link.Exchange(ParameterCommand(order));
    link.Exchange(GateCommand(kKey, types.keys()));
    link.Exchange(RunCommand('V', kKey, 0, types));
    link.Exchange(RunCommand('S', kKey, 0, types));
    QList<QByteArray> records;
    Fetch(link, records, AllFetched(records));
    // Everything but the time stamps, which follow the wall clock.
    for (QByteArray& r : records) {
        QList<QByteArray> f = ReplyFields(r);
        f.removeAt(1);
        r = f.join(',');
    }
    return records;
}

TEST(SimProgramTest, TheSameSeedGivesTheSameRecords) {
    const QList<QByteArray> first = ShortTest(7);
    ASSERT_GT(first.size(), 20);
    EXPECT_EQ(ShortTest(7), first);
    EXPECT_NE(ShortTest(8), first);
}

// ---------------------------------------------------------------------------------------
// Ageing

struct DrawnLife {
    qint64 nf = 0;
    QString mode;
};

// The answer to "life": beta=B eta=N, then pos=N nf=M mode=VF|RTH for every position.
QMap<int, DrawnLife> ParseLives(const QStringList& answer, double* beta, qint64* eta) {
    static const QRegularExpression kHead(QStringLiteral("^beta=([0-9.]+) eta=(\\d+)$"));
    static const QRegularExpression kLine(QStringLiteral("^pos=(\\d+) nf=(\\d+) mode=(VF|RTH)$"));
    QMap<int, DrawnLife> lives;
    for (const QString& line : answer) {
        if (const auto head = kHead.match(line); head.hasMatch()) {
            *beta = head.captured(1).toDouble();
            *eta = head.captured(2).toLongLong();
        } else if (const auto m = kLine.match(line); m.hasMatch()) {
            lives.insert(m.captured(1).toInt(), {m.captured(2).toLongLong(), m.captured(3)});
        }
    }
    return lives;
}

// Every record of a test until the bench is idle and all are fetched; "D;" in bursts, so
// the test's own polling does not set the pace.
QList<QByteArray> FetchInBursts(RawLink& link) {
    constexpr int kBurst = 50;
    QList<QByteArray> records;
    for (int round = 0; round < 100000; ++round) {
        link.Write(QByteArray("D;").repeated(kBurst));
        bool drained = false;
        for (int i = 0; i < kBurst; ++i) {
            const QByteArray d = link.Next();
            if (d.startsWith("DE")) {
                drained = true;
            } else if (d.startsWith('D')) {
                records << d;
            } else {
                ADD_FAILURE() << "record reply: " << d.constData();
                return records;
            }
        }
        if (!drained) continue;
        const QByteArray z = link.Exchange("Z;");
        if (FieldInt(z, 3) == 0 && FieldInt(z, 14) == records.size()) return records;
    }
    ADD_FAILURE() << "fetching did not end";
    return records;
}

// A whole batch of 36 devices to the end of its life at high speed, as the station's end
// of life evaluation sees it: each position stops 4 % past the Nf the control port names, with
// the error of its failure mode, while records keep coming every 20 cycles.
TEST(SimProgramTest, AWholeBatchWearsOutAtItsDrawnLives) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--speed", "20000", "--life-eta", "2000", "--life-beta", "4",
                           "--life-seed", "21", "--record-every", "20"}))
        << sim.Output().toStdString();
    const QStringList answer = sim.ControlAnswer("life");
    ASSERT_EQ(answer.size(), 38) << answer.join('\n').toStdString();
    EXPECT_EQ(answer.first(), "beta=4 eta=2000");
    EXPECT_EQ(answer.last(), "ok");
    double beta = 0;
    qint64 eta = 0;
    const QMap<int, DrawnLife> lives = ParseLives(answer, &beta, &eta);
    ASSERT_EQ(lives.size(), 36);
    EXPECT_EQ(beta, 4.0);
    EXPECT_EQ(eta, 2000);
    EXPECT_EQ(
        sim.Control("life 9"),
        QStringLiteral("ok pos=9 nf=%1 mode=%2").arg(lives.value(9).nf).arg(lives.value(9).mode));
    EXPECT_TRUE(sim.Control("life 40").startsWith("error"));

    RawLink link;
    ASSERT_TRUE(link.Connect(sim.Port()));
    QMap<int, int> types;
    for (int position = 1; position <= 36; ++position)
        types.insert(position, (position - 1) / 12 + 1); // IGBT, MOSFET, diode strings
    EXPECT_TRUE(link.Exchange(ClockCommand()).startsWith('T'));
    OrderText order;
    order.load_current_a = {150, 150, 150};
    ASSERT_EQ(link.Exchange(ParameterCommand(order)), "P7#");
    ASSERT_EQ(link.Exchange(GateCommand(kKey, types.keys())), "G7#");
    ASSERT_EQ(link.Exchange(RunCommand('V', kKey, 0, types)), "V7#");
    ASSERT_EQ(link.Exchange(RunCommand('S', kKey, 0, types)), "S7#");
    QElapsedTimer wall;
    wall.start();
    const QList<QByteArray> records = FetchInBursts(link);
    RecordProperty("whole_life_ms", static_cast<int>(wall.elapsed()));
    RecordProperty("records", static_cast<int>(records.size()));

    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(FieldInt(records.last(), 5), 9) << "the run ends when every device has failed";
    QMap<int, QList<QByteArray>> by_position;
    for (const QByteArray& r : records) {
        if (FieldInt(r, 6) > 0) by_position[FieldInt(r, 6)] << r;
    }
    ASSERT_EQ(by_position.size(), 36);
    for (auto it = by_position.cbegin(); it != by_position.cend(); ++it) {
        SCOPED_TRACE(it.key());
        const DrawnLife life = lives.value(it.key());
        const QByteArray& stop = it->last();
        // The device runs on past its Nf until the controller stops it at 1.04 Nf.
        EXPECT_EQ(FieldInt(stop, 4), static_cast<int>(std::ceil(life.nf * 1.04)));
        EXPECT_EQ(FieldInt(stop, 5), life.mode == "VF" ? 112 : 117);
        // The last cycle record before the stop lies within one record interval of it.
        ASSERT_GE(it->size(), 2);
        EXPECT_GT(FieldInt(it->at(it->size() - 2), 4), life.nf - 20 - 1);
    }
    // The records of these seeds as the station receives them, time stamps aside (they
    // follow the wall clock): however fast the bench cycles, it yields exactly these.
    QList<QByteArray> timeless;
    for (const QByteArray& r : records) {
        QList<QByteArray> fields = ReplyFields(r);
        fields.removeAt(1);
        timeless << fields.join(',');
    }
    EXPECT_EQ(records.size(), 3542);
    EXPECT_EQ(Digest(timeless), "4fceee365c8aea44");
    EXPECT_EQ(timeless.value(1000).toStdString(),
              "7,1001,540,4,27,3,587,348,460,344,383,344,14416,20361,5176,3219,462,1441,979,0,232,"
              "14999,279406,346189,3,15000,12,81,4500,232,250,268,181");
}

// ---------------------------------------------------------------------------------------
// Faults

class SimFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start({})) << sim.Output().toStdString();
        ASSERT_TRUE(link.Connect(sim.Port()));
    }

    // True when no reply arrives for a while.
    bool Silent(int ms = 300) { return link.Next(ms).isEmpty(); }

    SimProcess sim;
    RawLink link;
};

TEST_F(SimFaultTest, AMutedCommandIsLostUntilUnmuted) {
    EXPECT_TRUE(sim.Control("mute EA").startsWith("ok"));
    link.Write("EA3;");
    EXPECT_TRUE(Silent());
    EXPECT_TRUE(sim.Control("unmute").startsWith("ok"));
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 54), 0) << "the muted command was not executed";
    EXPECT_EQ(link.Exchange("EA3;"), "E3#");
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 54), 3);
}

TEST_F(SimFaultTest, AnErrorReplyStandsInForTheCommand) {
    EXPECT_TRUE(sim.Control("error P 101").startsWith("ok"));
    EXPECT_EQ(link.Exchange(ParameterCommand({})), "PE101#");
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 5), 0) << "nothing registered";
    EXPECT_TRUE(sim.Control("error P off").startsWith("ok"));
    EXPECT_EQ(link.Exchange(ParameterCommand({})), "P7#");
}

TEST_F(SimFaultTest, StrayTextGoesBeforeTheNextReplyOnly) {
    EXPECT_TRUE(sim.Control("stray D5,1#xx").startsWith("ok"));
    link.Write("Z;");
    EXPECT_EQ(link.Next(), "D5,1#");
    const QByteArray z = link.Next();
    EXPECT_TRUE(z.startsWith("xxZ")) << z.constData();
    EXPECT_TRUE(link.Exchange("Z;").startsWith("Z2"));
}

TEST_F(SimFaultTest, DropAfterClosesTheConnectionInsteadOfAnswering) {
    EXPECT_TRUE(sim.Control("drop-after 2").startsWith("ok"));
    EXPECT_TRUE(link.Exchange("Z;").startsWith('Z'));
    EXPECT_TRUE(link.Exchange("Z;").startsWith('Z'));
    link.Write("Z;");
    EXPECT_TRUE(link.WaitClosed());
    EXPECT_TRUE(link.Next(100).isEmpty());
    ASSERT_TRUE(link.Connect(sim.Port()));
    EXPECT_TRUE(link.Exchange("Z;").startsWith('Z')) << "only once";
}

TEST_F(SimFaultTest, DelayedRepliesComeLateAndInOrder) {
    EXPECT_TRUE(sim.Control("delay 300").startsWith("ok"));
    QElapsedTimer timer;
    timer.start();
    link.Write("Z;T231204153012;EA1;");
    EXPECT_TRUE(link.Next().startsWith('Z'));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(link.Next(), "T231204153012#");
    EXPECT_EQ(link.Next(), "E1#");
}

TEST_F(SimFaultTest, RefusedConnectionsSucceedAgainLater) {
    EXPECT_TRUE(sim.Control("refuse 1500").startsWith("ok"));
    RawLink second;
    EXPECT_FALSE(second.Connect(sim.Port()));
    EXPECT_EQ(second.Error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_TRUE(link.Exchange("Z;").startsWith('Z')) << "the existing connection stays";
    EXPECT_TRUE(prx::test::WaitFor([&] { return second.Connect(sim.Port()); }));
    EXPECT_TRUE(second.Exchange("Z;").startsWith('Z'));
}

TEST_F(SimFaultTest, ANewConnectionReplacesTheOld) {
    RawLink second;
    ASSERT_TRUE(second.Connect(sim.Port()));
    EXPECT_TRUE(link.WaitClosed());
    EXPECT_TRUE(second.Exchange("Z;").startsWith('Z'));
}

TEST_F(SimFaultTest, PlantFaultAndStatusThroughTheControlPort) {
    EXPECT_TRUE(sim.Control("status").contains("mode=0"));
    EXPECT_TRUE(sim.Control("status").contains("connected=1"));
    EXPECT_TRUE(sim.Control("bogus").startsWith("error"));
    EXPECT_TRUE(sim.Control("fail 121").startsWith("ok"));
    const QByteArray z = link.Exchange("Z;");
    EXPECT_EQ(FieldInt(z, 2), 2);
    EXPECT_EQ(FieldInt(z, 9), 121);
    EXPECT_TRUE(sim.Control("recover").startsWith("ok"));
    EXPECT_EQ(FieldInt(link.Exchange("Z;"), 2), 0);
}

struct OptionCase {
    const char* name;
    QStringList arguments;
    QByteArray command;
    QByteArray reply; // empty: no reply at all
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

class SimOptionFaultTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SimOptionFaultTest, FaultsCanBeSetFromTheStart) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(GetParam().arguments)) << sim.Output().toStdString();
    RawLink link;
    ASSERT_TRUE(link.Connect(sim.Port()));
    const QByteArray reply =
        link.Exchange(GetParam().command, GetParam().reply.isEmpty() ? 300 : 5000);
    EXPECT_EQ(reply, GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimOptionFaultTest,
    ::testing::Values(OptionCase{"Mute", {"--mute", "Z,D"}, "D;", ""},
                      OptionCase{"Error", {"--error", "D:105"}, "D;", "DE105#"},
                      OptionCase{"Stray", {"--stray", "x", "--error", "D:105"}, "D;", "xDE105#"},
                      OptionCase{"DropAfter", {"--drop-after", "0"}, "D;", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimProgramTest, AWrongOptionStopsTheProgramWithAMessage) {
    QProcess process;
    process.start(prx::test::SimulatorPath(), {"--speed", "0"});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("--speed"));
}

} // namespace
} // namespace prx::sim_test
