// The simulated controller behind its command handler: states and refusals, the record
// stream of a test, wear and limits, calibration, determinism.

#include "sim/BenchModel.h"
#include "BenchCommands.h"
#include "sim/CommandHandler.h"
#include "sim/CommandParser.h"
#include "sim/StartupTest.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace prx::sim {
namespace {

using namespace sim_test;

// Equals OrderText's default key, so a default order registers under it and successful replies
// read "P7#", "V7#" and so on.
constexpr int kKey = 7;
// Positions 1 and 2 lie in the first group of twelve, 13 in the second and 25 in the third, so all
// three strings are driven.
const QMap<int, int> kTypes = {{1, 1}, {2, 1}, {13, 2}, {25, 3}};

// A bench with its command handler; commands are sent as the station writes them.
class Bench {
public:
    // Sets the controller clock before anything else, so the time stamps in records and status
    // replies depend only on bench time and can be pinned.
    explicit Bench(BenchConfig config = {}) : model(config), handler(model) {
        Send("T231204080000;");
    }

    QByteArray Send(const QByteArray& text) {
        // TakeCommand removes the command from the buffer it is given, so the caller's text is
        // copied first. Text that yields no command gives an empty reply.
        QByteArray buffer = text;
        const auto command = CommandParser::TakeCommand(buffer);
        return command ? handler.Answer(*command) : QByteArray();
    }

    // Advances bench time, however many calls the cycle engine needs for it.
    void Advance(double seconds) {
        // One AdvanceTo call can stop short of its target, as the lag test shows with an explicit
        // cycle cap. The call is therefore repeated with the same target until it adds no cycle.
        // Starting the count at -1 makes the first call unconditional.
        const double target = model.Now() + seconds;
        int cycles = -1;
        while (cycles != model.CycleCount()) {
            cycles = model.CycleCount();
            model.AdvanceTo(target);
        }
    }

    QList<QByteArray> Drain() {
        QList<QByteArray> records;
        // "DE" is the refusal given when no record is left. Records come back in the order taken.
        for (QByteArray reply = Send("D;"); !reply.startsWith("DE"); reply = Send("D;")) {
            records << reply;
        }
        return records;
    }

    void Start(const OrderText& order, const QMap<int, int>& types, bool record = true) {
        // A failed ASSERT returns from this void method at once, so the later commands of the
        // sequence are not sent. The gates go to the positions of the type map.
        ASSERT_EQ(Send(ParameterCommand(order)), "P" + QByteArray::number(order.key) + "#");
        ASSERT_TRUE(Send(GateCommand(order.key, types.keys())).startsWith("G"));
        ASSERT_EQ(Send(RunCommand('V', order.key, 0, types)),
                  "V" + QByteArray::number(order.key) + "#");
        // Without recording, the bench stays in the pre-run, which the stop test uses to check the
        // pre-run's stop event.
        if (record) {
            ASSERT_EQ(Send(RunCommand('S', order.key, 0, types)),
                      "S" + QByteArray::number(order.key) + "#");
        }
    }

    // Each call sends a fresh status request, and during a run every request moves the reported
    // position on.
    int Z(int field) { return FieldInt(Send("Z;"), field); }

    BenchModel model;
    CommandHandler handler;
};

QList<int> Events(const QList<QByteArray>& records) {
    QList<int> events;
    // Field 5 of a record is its event number.
    for (const QByteArray& r : records)
        events << FieldInt(r, 5);
    return events;
}

// ---------------------------------------------------------------------------------------

struct StateCase {
    // Serves as the test name through PrintTo and the instantiation's name generator.
    const char* name;
    // Sent on a fresh bench before the command under test, to bring it into the state the case
    // needs.
    QList<QByteArray> setup;
    QByteArray command;
    // The exact reply, including the closing "#".
    QByteArray reply;
};

// Lets gtest print the case by name rather than as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<StateCase> StateCases() {
    OrderText order;
    // p registers the order, g sets the gates, v starts the pre-run, s the recording and k a
    // calibration. The setup lists chain them in an order the controller accepts.
    const QByteArray p = ParameterCommand(order);
    const QByteArray g = GateCommand(kKey, kTypes.keys());
    const QByteArray v = RunCommand('V', kKey, 0, kTypes);
    const QByteArray s = RunCommand('S', kKey, 0, kTypes);
    const QByteArray k = CalibrationCommand(kKey, 25, 25, 150, 1.0, 0.5, kTypes);
    OrderText short_p = order;
    // One field short and one too many. Both must be refused, like a key of 0.
    short_p.extra_fields = -1;
    OrderText long_p = order;
    long_p.extra_fields = 1;
    OrderText no_key = order;
    no_key.key = 0;
    OrderText other = order;
    other.key = 8;
    // HV mode on. Its last field takes 0 or 1, as the refused "Q0,1,2;" case shows.
    const QByteArray hv_on = "Q0,1,1;";
    // Accepted commands answer with their letter and the key, refusals with the letter, "E" and an
    // error number, and unknown letters with "?". Stepping from 25 to 100 °C by 1 asks for 76
    // temperatures and is refused, while 25 to 150 by 25 asks for six. "CurveCountMismatch"
    // declares two points but sends one pair.
    return {
        {"NoRecordsYet", {}, "D;", "DE107#"},
        {"NoCalibrationData", {}, "E;", "EE107#"},
        {"StopWithoutTest", {}, "A;", "AE104#"},
        {"LogOffWithoutTest", {}, "B;", "BE104#"},
        {"GatesWithoutTest", {}, g, "GE104#"},
        {"PreRunWithoutTest", {}, v, "VE104#"},
        {"UnknownCommand", {}, "XY;", "X?#"},
        {"LowerCaseIsUnknown", {}, "z;", "z?#"},
        {"StatusWithField", {}, "Z1;", "ZE105#"},
        {"PowerSupplies", {}, "EA3;", "E3#"},
        {"TooManyPowerSupplies", {}, "EA5;", "EE105#"},
        {"ClockMonth13", {}, "T231304153012;", "TE105#"},
        {"ClockTooShort", {}, "T2312041530;", "TE105#"},
        {"ClockSet", {}, "T231204153012;", "T231204153012#"},
        {"HvFlagOutOfRange", {}, "Q0,1,2;", "QE105#"},
        {"HvOn", {}, hv_on, "Q1#"},
        {"Register", {}, p, "P7#"},
        {"ParametersShort", {}, ParameterCommand(short_p), "PE105#"},
        {"ParametersLong", {}, ParameterCommand(long_p), "PE105#"},
        {"ParametersKeyZero", {}, ParameterCommand(no_key), "PE105#"},
        {"GateNotANumber", {p}, "G7,a;", "GE105#"},
        {"RecordingNeedsPreRun", {p}, s, "SE106#"},
        {"StopWhenIdle", {p}, "A;", "AE106#"},
        {"PreRunOfOtherTest", {p}, RunCommand('V', 8, 0, kTypes), "VE104#"},
        {"PreRunWithoutDevices", {p}, RunCommand('V', kKey, 0, {}), "VE109#"},
        {"CalibrationStepZero",
         {p},
         CalibrationCommand(kKey, 25, 0, 150, 1, 0.5, kTypes),
         "KE105#"},
        {"CalibrationTooManySteps",
         {p},
         CalibrationCommand(kKey, 25, 1, 100, 1, 0.5, kTypes),
         "KE105#"},
        {"CurvePosition37", {p}, CurveCommandText(kKey, 37, {{25, 600}, {50, 550}}), "CE105#"},
        {"CurveCountMismatch", {p}, "C7,1,2,250,6000;", "CE105#"},
        {"Curve", {p}, CurveCommandText(kKey, 1, {{25, 600}, {50, 550}, {75, 500}}), "C7#"},
        {"References", {p}, ReferenceCommand(kKey, {{1, {0.6, 0.9, 1070}}}), "L7#"},
        {"PreRun", {p, g}, v, "V7#"},
        {"LogOffIdle", {p}, "B;", "B0#"},
        {"ParametersInHvMode", {p, hv_on}, p, "PE106#"},
        {"PreRunInHvMode", {p, hv_on}, v, "VE106#"},
        {"HvOff", {p, hv_on}, "Q0,1,0;", "Q0#"},
        {"Recording", {p, g, v}, s, "S7#"},
        {"ParametersDuringPreRun", {p, g, v}, p, "P7#"},
        {"OtherTestDuringPreRun", {p, g, v}, ParameterCommand(other), "PE106#"},
        {"CalibrationDuringPreRun", {p, g, v}, k, "KE106#"},
        {"StopPreRun", {p, g, v}, "A;", "A7#"},
        {"ParametersDuringRecording", {p, g, v, s}, p, "PE106#"},
        {"GatesDuringRecording", {p, g, v, s}, g, "GE106#"},
        {"RecordingTwice", {p, g, v, s}, s, "SE106#"},
        {"PreRunDuringRecording", {p, g, v, s}, v, "VE106#"},
        {"HvDuringRecording", {p, g, v, s}, hv_on, "QE106#"},
        {"Calibration", {p, g}, k, "K7#"},
        {"PreRunDuringCalibration", {p, g, k}, v, "VE106#"},
        {"CalibrationTwice", {p, g, k}, k, "KE106#"},
        {"StopCalibration", {p, g, k}, "A;", "A7#"},
    };
}

class CommandStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(CommandStateTest, AnswersOrRefusesWithTheFittingError) {
    Bench bench;
    // A setup reply with "E" in second place is a refusal and stops the case early. Replies whose
    // own letter is "E" are left out of this check.
    for (const QByteArray& command : GetParam().setup) {
        const QByteArray reply = bench.Send(command);
        ASSERT_FALSE(reply.size() > 1 && (reply.at(1) == 'E' && reply.at(0) != 'E'))
            << "setup " << command.constData() << " -> " << reply.constData();
    }
    EXPECT_EQ(bench.Send(GetParam().command), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandStateTest, ::testing::ValuesIn(StateCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BenchStatusTest, PlantStatusModeAndKeyFollowTheCommands) {
    Bench bench;
    struct Step {
        QByteArray command;
        int plant, mode, key;
    };
    // The rows run in order on one bench, so each expectation depends on the rows before it. The
    // empty command only polls the starting state.
    const std::vector<Step> steps = {
        {"", 0, 0, 0},
        {ParameterCommand({}), 0, 0, kKey},
        {GateCommand(kKey, kTypes.keys()), 0, 0, kKey},
        {RunCommand('V', kKey, 0, kTypes), 1, 2, kKey},
        {RunCommand('S', kKey, 0, kTypes), 1, 3, kKey},
        {"A;", 0, 0, kKey},
        {"Q0,1,1;", 3, 0, kKey},
        {"Q0,1,0;", 0, 0, kKey},
        {CalibrationCommand(kKey, 25, 25, 50, 1, 0.5, kTypes), 1, 1, kKey},
        {"A;", 0, 0, kKey},
    };
    for (const Step& step : steps) {
        if (!step.command.isEmpty()) bench.Send(step.command);
        const QByteArray z = bench.Send("Z;");
        // Field 2 is the plant status, 3 the operating mode and 5 the registered key. The key
        // stays set after a stop.
        ASSERT_EQ(ReplyFields(z).size(), 54);
        EXPECT_EQ(FieldInt(z, 2), step.plant) << step.command.left(3).constData();
        EXPECT_EQ(FieldInt(z, 3), step.mode) << step.command.left(3).constData();
        EXPECT_EQ(FieldInt(z, 5), step.key) << step.command.left(3).constData();
    }
}

TEST(BenchStatusTest, ReportsTheDrivenPositionsInTurnDuringARun) {
    Bench bench;
    // One device in each group of twelve, so the three strings take turns.
    bench.Start({}, {{1, 1}, {13, 1}, {25, 1}});
    bench.Advance(10);
    // Each status request reports the next driven position, wrapping from 25 back to 1. Field 8
    // repeats the position and field 7 gives its string.
    const std::vector<std::array<int, 3>> expected = {
        {1, 1, 1}, {13, 13, 2}, {25, 25, 3}, {1, 1, 1}};
    for (const auto& [position, active, string] : expected) {
        const QByteArray z = bench.Send("Z;");
        EXPECT_EQ(FieldInt(z, 15), position);
        EXPECT_EQ(FieldInt(z, 8), active);
        EXPECT_EQ(FieldInt(z, 7), string);
        EXPECT_EQ(FieldInt(z, 29), state_code::kCycling);
        // Field 16 is in tenths of a degree, so 250 is the 25 °C coolant of the default order.
        EXPECT_GT(FieldInt(z, 16), 250) << "a cycling device is warmer than the coolant";
    }
    bench.Send("A;");
    // After the stop, the scan goes over all 36 positions, continuing from the one last reported,
    // so the next four requests show 2 to 5.
    for (int position = 2; position <= 5; ++position) {
        EXPECT_EQ(bench.Z(15), position) << "all 36 positions in turn when idle";
    }
}

// A bench given less time than its clock asks for falls behind; its status says by how many
// cycles, and it catches up on the next advances.
TEST(BenchStatusTest, SaysHowFarTheBenchIsBehindItsClock) {
    Bench bench;
    OrderText order;
    order.limits_active = true; // every cycle watched: one cycle a step
    bench.Start(order, kTypes);
    // The tests count 3 s per cycle for the default order, so 300 s asks for 100 cycles. Capped at
    // 10 cycles, the bench is 90 behind, and Describe reports the same figure.
    bench.model.AdvanceTo(300.0, 10);
    EXPECT_TRUE(bench.model.Lagging());
    EXPECT_EQ(bench.model.CycleCount(), 10);
    EXPECT_EQ(bench.model.CyclesBehind(), 90);
    EXPECT_TRUE(bench.model.Describe().contains(QStringLiteral(" behind=90 ")))
        << bench.model.Describe().toStdString();
    // A zero-second advance is enough for the loop to make up the 90 missing cycles.
    bench.Advance(0);
    EXPECT_FALSE(bench.model.Lagging());
    EXPECT_EQ(bench.model.CycleCount(), 100);
    EXPECT_TRUE(bench.model.Describe().contains(QStringLiteral(" behind=0 ")));
}

// ---------------------------------------------------------------------------------------

TEST(RecordStreamTest, ATestYieldsConsecutiveRecordsWithTheRightEvents) {
    BenchConfig config;
    config.record_every = 50;
    // A life scale this large keeps every device alive through the 250 cycles, leaving only start,
    // cycle and end events.
    config.life.eta = 1e7;
    Bench bench(config);
    OrderText order;
    order.total_cycles = 250;
    const QMap<int, int> types = {{1, 1}, {13, 2}, {25, 3}};
    bench.Start(order, types);
    // 250 cycles of 3 s each, plus 10 s of margin.
    bench.Advance(250 * 3.0 + 10);

    // Field 3 is the operating mode, 13 the cycle count and 14 the number of records held.
    EXPECT_EQ(bench.Z(3), 0) << "the run ends at the total cycle count";
    EXPECT_EQ(bench.Z(13), 250);
    const int held = bench.Z(14);
    const QList<QByteArray> records = bench.Drain();
    ASSERT_EQ(records.size(), held);

    // Two events open the test. Cycle 1 and every 50th cycle then give one record per device, 18
    // in all, and one event closes the test: 21 records.
    QList<int> expected_events = {1, 2};
    QList<std::pair<int, int>> expected_cycles; // (cycle, position) of the cycle records
    for (int cycle : {1, 50, 100, 150, 200, 250}) {
        for (int position : {1, 13, 25}) {
            expected_events << 4;
            expected_cycles << std::pair{cycle, position};
        }
    }
    expected_events << 5;
    EXPECT_EQ(Events(records), expected_events);

    QList<std::pair<int, int>> cycles;
    for (int i = 0; i < records.size(); ++i) {
        const QByteArray& r = records[i];
        // Field 3 is the running record number, 1 the key, 4 the cycle and 6 the position.
        EXPECT_EQ(FieldInt(r, 3), i + 1) << "record numbers run without gaps";
        EXPECT_EQ(FieldInt(r, 1), kKey);
        if (FieldInt(r, 5) == 4) {
            // Cycle records carry 34 fields and test events 7. Field 7 is the string: position 13
            // gives (13 - 1) / 12 + 1 = 2.
            ASSERT_EQ(ReplyFields(r).size(), 34);
            cycles << std::pair{FieldInt(r, 4), FieldInt(r, 6)};
            EXPECT_EQ(FieldInt(r, 7), (FieldInt(r, 6) - 1) / 12 + 1);
        } else {
            EXPECT_EQ(ReplyFields(r).size(), 7);
        }
    }
    EXPECT_EQ(cycles, expected_cycles);
    EXPECT_EQ(FieldInt(records.last(), 4), 250);
}

// The controller's clock keeps wall time whatever the speed the bench cycles at; a clock
// set back during a run never makes a record older than the one before it.
TEST(RecordStreamTest, TheClockKeepsWallTimeAtAnySpeedAndRecordsNeverGetOlder) {
    struct Case {
        double speed;
        QByteArray clock_after_600s; // bench seconds after "T231204080000;"
        QByteArray clock_after_set_back;
    };
    // At speed 200, the 600 bench seconds are 3 s of wall time and the 200 s after the set-back
    // are 1 s. At speed 1, both pass in full.
    const Case cases[] = {
        {1, "20231204081000", "20231204080500"},
        {200, "20231204080003", "20231204075901"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        BenchConfig config;
        config.speed = c.speed;
        config.record_every = 10;
        config.life.eta = 1e7;
        Bench bench(config);
        OrderText order;
        order.total_cycles = 1000;
        bench.Start(order, {{1, 1}, {13, 2}});
        bench.Advance(600);
        // Field 1 of a status reply is its time stamp.
        EXPECT_EQ(ReplyFields(bench.Send("Z;")).value(0), c.clock_after_600s);

        // The clock goes back by a minute (or five) in the middle of the run.
        bench.Send(c.speed == 1 ? "T231204080400;" : "T231204075900;");
        bench.Advance(c.speed == 1 ? 60 : 200);
        EXPECT_EQ(ReplyFields(bench.Send("Z;")).value(0), c.clock_after_set_back);

        const QList<QByteArray> records = bench.Drain();
        ASSERT_GE(records.size(), 40);
        // Field 2 of a record is its time stamp. As fixed-width digit strings, the stamps compare
        // as text in time order.
        for (int i = 1; i < records.size(); ++i) {
            EXPECT_LE(ReplyFields(records[i - 1]).value(1), ReplyFields(records[i]).value(1))
                << "record " << i + 1;
        }
    }
}

TEST(RecordStreamTest, ARegisteredTestContinuesTheStationsCounters) {
    BenchConfig config;
    config.record_every = 50;
    Bench bench(config);
    OrderText order;
    order.total_cycles = 1100;
    // The station's counters carry on: 1000 of 1100 cycles done and 40 records taken. So this run
    // covers 100 cycles, and its first record is number 41.
    order.cycles_so_far = 1000;
    order.record_count = 40;
    bench.Start(order, {{5, 1}});
    bench.Advance(100 * 3.0 + 10);
    const QList<QByteArray> records = bench.Drain();
    ASSERT_EQ(records.size(), 6); // 1, 2, 1001, 1050, 1100, 5
    EXPECT_EQ(FieldInt(records.first(), 3), 41);
    QList<int> cycles;
    for (const QByteArray& r : records)
        cycles << FieldInt(r, 4);
    // The start events and the end event carry the cycle count at their moment: 1000 before the
    // run and 1100 after it.
    EXPECT_EQ(cycles, (QList<int>{1000, 1000, 1001, 1050, 1100, 1100}));
}

TEST(RecordStreamTest, AFullStorePausesTheBenchInsteadOfDroppingRecords) {
    BenchConfig config;
    // Four devices recording every cycle fill 80 places in about 20 cycles. The bench then waits
    // rather than cycling on, which keeps its count under 30 over 1000 s.
    config.record_every = 1;
    config.record_capacity = 80;
    Bench bench(config);
    bench.Start({}, kTypes);
    bench.Advance(1000);
    EXPECT_TRUE(bench.model.Stalled());
    EXPECT_LE(bench.model.PendingRecords(), 80);
    EXPECT_LT(bench.model.CycleCount(), 30);

    QList<QByteArray> records = bench.Drain();
    // Emptying the store lets the bench resume. The record numbers of both drains together run
    // from 1 without a gap, so nothing was dropped.
    bench.Advance(30);
    EXPECT_FALSE(bench.model.Stalled());
    records += bench.Drain();
    ASSERT_GT(records.size(), 80);
    for (int i = 0; i < records.size(); ++i)
        EXPECT_EQ(FieldInt(records[i], 3), i + 1);
}

TEST(RecordStreamTest, LogOffWaitsUntilEveryRecordIsFetched) {
    Bench bench;
    bench.Start({}, kTypes);
    bench.Advance(30);
    // During a run, "B;" ends the run (mode 0) but keeps the key registered while records are
    // held. The key clears only once the last record, the user's end, has been fetched.
    EXPECT_EQ(bench.Send("B;"), "B7#");
    EXPECT_EQ(bench.Z(5), kKey) << "records still held keep the test registered";
    EXPECT_EQ(bench.Z(3), 0);
    const QList<QByteArray> records = bench.Drain();
    EXPECT_EQ(FieldInt(records.last(), 5), event_number::kEndByUser);
    EXPECT_EQ(bench.Z(5), 0);
}

struct StopCase {
    const char* name;
    // Which start the case makes, and the event number its last record must carry after the stop.
    bool calibrate;
    bool record;
    int event;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopEventTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopEventTest, StopRecordsTheFittingEvent) {
    Bench bench;
    if (GetParam().calibrate) {
        // A calibration needs only the registration, no gates. ParameterCommand({}) registers the
        // default key.
        bench.Send(ParameterCommand({}));
        ASSERT_EQ(bench.Send(CalibrationCommand(kKey, 25, 25, 150, 1, 0.5, kTypes)), "K7#");
    } else {
        bench.Start({}, kTypes, GetParam().record);
    }
    bench.Advance(12);
    ASSERT_EQ(bench.Send("A;"), "A7#");
    const QList<QByteArray> records = bench.Drain();
    EXPECT_EQ(FieldInt(records.last(), 5), GetParam().event);
    EXPECT_EQ(bench.Z(3), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopEventTest,
                         ::testing::Values(StopCase{"PreRun", false, false, 8},
                                           StopCase{"Recording", false, true, 6},
                                           StopCase{"Calibration", true, false, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlantFaultTest, AFaultStopsTheRunAndBlocksNewStarts) {
    Bench bench;
    bench.Start({}, kTypes);
    bench.Advance(10);
    // The fault sets the plant status (field 2) to 2, ends the run and shows its number in field
    // 9. Until it is cleared, a new pre-run is refused with 102. Afterwards, the same command is
    // accepted.
    bench.model.RaisePlantFault(121);
    EXPECT_EQ(bench.Z(2), 2);
    EXPECT_EQ(bench.Z(3), 0);
    EXPECT_EQ(bench.Z(9), 121);
    EXPECT_EQ(FieldInt(bench.Drain().last(), 5), event_number::kStopOnError);
    EXPECT_EQ(bench.Send(RunCommand('V', kKey, 0, kTypes)), "VE102#");
    bench.model.ClearPlantFault();
    EXPECT_EQ(bench.Z(2), 0);
    EXPECT_EQ(bench.Z(9), 0);
    EXPECT_EQ(bench.Send(RunCommand('V', kKey, 0, kTypes)), "V7#");
}

// ---------------------------------------------------------------------------------------

struct FailureRun {
    // Everything drained after the run.
    QList<QByteArray> records;
    // The life the model drew for each device.
    std::map<int, DeviceLife> lives; // by position
};

FailureRun RunToFailure(bool limits_active, quint64 seed) {
    BenchConfig config;
    // One seed drives both the bench and the lives. A short life scale and 150 A wear every device
    // out within the 2000 cycles. Four devices sit in the first group of twelve and one in each of
    // the others.
    config.seed = seed;
    config.life.seed = seed;
    config.record_every = 10;
    config.life.eta = 300;
    Bench bench(config);
    OrderText order;
    order.limits_active = limits_active;
    order.total_cycles = 2000;
    order.load_current_a = {150, 150, 150};
    QMap<int, int> types;
    for (int position : {1, 2, 3, 4, 14, 27})
        types.insert(position, 1);
    bench.Start(order, types);
    bench.Advance(2000 * 3.0 + 10);
    FailureRun run{bench.Drain(), {}};
    for (int position : types.keys())
        run.lives[position] = bench.model.Life(position);
    return run;
}

TEST(WearTest, LimitsTakeWornDevicesOutOfTheRunOneByOne) {
    const FailureRun run = RunToFailure(true, 11);
    QMap<int, QByteArray> first_record;
    QMap<int, QByteArray> error_record;
    QSet<int> failure_cycles;
    for (const QByteArray& r : run.records) {
        const int event = FieldInt(r, 5);
        const int position = FieldInt(r, 6);
        // Records of position 0 are test events. Any other record has 34 fields and must be a
        // cycle record until its position fails, after which that position must not appear again.
        if (position == 0) continue;
        ASSERT_EQ(ReplyFields(r).size(), 34);
        EXPECT_FALSE(error_record.contains(position))
            << "position " << position << " recorded after it failed";
        if (!first_record.contains(position)) first_record.insert(position, r);
        if (event == error_number::kVfOverflow || event == error_number::kRth) {
            error_record.insert(position, r);
            failure_cycles.insert(FieldInt(r, 4));
        } else {
            EXPECT_EQ(event, event_number::kCycle);
        }
    }
    // All six devices fail, at four or more distinct cycles, and the last record is a stop on
    // error.
    EXPECT_EQ(error_record.keys(), (QList<int>{1, 2, 3, 4, 14, 27}));
    EXPECT_GE(failure_cycles.size(), 4) << "devices fail at different cycles";
    EXPECT_EQ(FieldInt(run.records.last(), 5), event_number::kStopOnError);
    // Each failure is checked against the position's first record: field 15, VF end, must have
    // risen past the default 5 % limit, and field 24, Rth, past the default 20 %.
    for (auto it = error_record.cbegin(); it != error_record.cend(); ++it) {
        const QByteArray& first = first_record.value(it.key());
        if (FieldInt(*it, 5) == error_number::kVfOverflow) {
            EXPECT_GT(FieldInt(*it, 15), FieldInt(first, 15) * 1.05) << "VF end rose past 5 %";
        } else {
            EXPECT_GT(FieldInt(*it, 24), FieldInt(first, 24) * 1.20) << "Rth rose past 20 %";
        }
    }
}

// Without limits the devices run on until they are worn out; the controller then takes
// each out at its drawn end of life with the error of its failure mode.
TEST(WearTest, WithoutLimitsEachDeviceStopsAtItsEndOfLife) {
    const FailureRun run = RunToFailure(false, 11);
    QMap<int, QList<QByteArray>> by_position;
    for (const QByteArray& r : run.records) {
        if (FieldInt(r, 6) == 0) continue;
        by_position[FieldInt(r, 6)] << r;
    }
    EXPECT_EQ(FieldInt(run.records.last(), 5), event_number::kStopOnError);
    ASSERT_EQ(by_position.size(), 6);
    for (auto it = by_position.cbegin(); it != by_position.cend(); ++it) {
        SCOPED_TRACE(it.key());
        const DeviceLife& life = run.lives.at(it.key());
        const QList<QByteArray>& records = *it;
        // Every record of a position but the last is a cycle record. The last falls on the stop
        // cycle of its drawn life, with the error of its failure mode and field 26 showing the
        // failed state.
        for (const QByteArray& r : records.mid(0, records.size() - 1))
            EXPECT_EQ(FieldInt(r, 5), event_number::kCycle);
        EXPECT_EQ(FieldInt(records.last(), 4), life.StopCycle());
        EXPECT_EQ(FieldInt(records.last(), 5),
                  life.Mode() == FailureMode::Vf ? error_number::kVfOverflow : error_number::kRth);
        EXPECT_EQ(FieldInt(records.last(), 26), state_code::kFailed);
    }
}

TEST(WearTest, StationReferenceValuesAreTheBaseOfTheLimits) {
    Bench bench;
    OrderText order;
    order.limits_active = true;
    // The reference follows the registration, as in the state cases. The second P sent by Start
    // keeps it, as the expectations below show.
    bench.Send(ParameterCommand(order));
    // Position 1's forward voltage is far above the reference the station sends.
    ASSERT_EQ(bench.Send(ReferenceCommand(kKey, {{1, {0.5, 0.8, 900}}})), "L7#");
    bench.Start(order, {{1, 1}, {2, 1}});
    bench.Advance(10);
    const QList<QByteArray> records = bench.Drain();
    ASSERT_GE(records.size(), 3);
    // Records 0 and 1 are the start events, so index 2 is the first cycle record. Position 1
    // already exceeds the 900 mV reference by more than 5 % at cycle 1.
    EXPECT_EQ(FieldInt(records[2], 5), error_number::kVfOverflow);
    EXPECT_EQ(FieldInt(records[2], 6), 1);
    EXPECT_EQ(FieldInt(records[2], 4), 1);
    EXPECT_EQ(bench.Z(9), error_number::kVfOverflow);
    EXPECT_EQ(bench.Z(10), 101);
}

TEST(DeterminismTest, TheSameSeedGivesTheSameRecordsWhateverTheTimeSteps) {
    // Both step sizes pass the 1800 s of 600 cycles. The 700 s steps stop at 2100 s after three
    // advances, and the 0.7 s steps stop near 1810 s after about 2586. The records must match
    // exactly, and another seed must change them.
    auto run = [](quint64 seed, double step) {
        BenchConfig config;
        config.seed = seed;
        config.life.seed = seed;
        config.record_every = 20;
        config.life.eta = 400;
        Bench bench(config);
        OrderText order;
        order.limits_active = true;
        order.total_cycles = 600;
        bench.Start(order, kTypes);
        for (double t = 0; t < 600 * 3.0 + 10; t += step)
            bench.Advance(step);
        return bench.Drain();
    };
    const QList<QByteArray> coarse = run(5, 700.0);
    const QList<QByteArray> fine = run(5, 0.7);
    ASSERT_GT(coarse.size(), 40);
    EXPECT_EQ(coarse, fine);
    EXPECT_NE(run(6, 700.0), coarse);
}

// ---------------------------------------------------------------------------------------
// The records of a seed, pinned as the station receives them (time stamps included, the
// clock being set): however the cycle engine gets there, a bench with these seeds keeps
// yielding exactly these records and status replies. A figure changes here only with a
// deliberate change of the bench's physics, wear or noise.

// A bench whose devices, lives and noise come from `seed`.
BenchConfig SeededBench(quint64 seed, double eta, double beta, int record_every, double noise_pct) {
    BenchConfig config;
    // The same seed drives the devices' spread and their lives.
    config.seed = seed;
    config.life.seed = seed;
    config.life.eta = eta;
    config.life.beta = beta;
    config.record_every = record_every;
    config.noise_pct = noise_pct;
    return config;
}

int FirstWithEvent(const QList<QByteArray>& records, std::initializer_list<int> events) {
    // Returns the index of the first record whose event (field 5) is among those given, or -1 if
    // there is none.
    for (int i = 0; i < records.size(); ++i)
        if (std::find(events.begin(), events.end(), FieldInt(records[i], 5)) != events.end())
            return i;
    return -1;
}

// A batch of 36 (IGBT, MOSFET and diode strings) at rated current with limits and 0.3 %
// noise, worn out to the last device, as the demo runs one; status replies on the way.
TEST(PinnedRecordsTest, AWearingBatchWithLimitsAndNoise) {
    Bench bench(SeededBench(21, 2000, 5, 20, 0.3));
    OrderText order;
    order.load_current_a = {150, 150, 150};
    order.limits_active = true;
    QMap<int, int> types;
    for (int position = 1; position <= 36; ++position)
        types.insert(position, std::array{2, 3, 1}[(position - 1) / 12]);
    bench.Start(order, types);
    QList<QByteArray> status;
    // Each point is an absolute bench time, reached by advancing the difference from Now(). The
    // two requests there show two successive positions.
    for (double at : {1.5, 1500.5, 4501.0, 5700.2}) {
        bench.Advance(at - bench.model.Now());
        status << bench.Send("Z;") << bench.Send("Z;");
    }
    // Another 12000 s, to wear out the remaining devices.
    bench.Advance(4000 * 3.0);
    status << bench.Send("Z;");
    const QList<QByteArray> records = bench.Drain();

    // The digests cover every record and status reply. The pinned texts below show in readable
    // form where a change lies.
    EXPECT_EQ(records.size(), 3423);
    EXPECT_EQ(Digest(records), "f52d56b0569d9e55");
    EXPECT_EQ(Digest(status), "65f154ad5ad50b79");
    const std::map<int, std::string> pinned = {
        {2, "D7,20231204080003,3,1,4,1,1,568,368,459,364,392,359,17860,19157,5979,4471,360,1114,"
            "754,0,190,14997,190134,250633,3,15000,12,79,4500,234,250,270,180#"},
        {700, "D7,20231204081900,701,380,4,15,2,564,344,448,343,377,339,13792,19017,5390,3617,"
              "355,1241,887,0,188,14997,238081,302895,3,15000,12,80,4500,238,250,268,180#"},
        {1334, "D7,20231204083603,1335,721,112,7,1,600,364,474,362,397,359,18674,20365,5852,"
               "4047,424,1326,902,0,262,15002,239248,304191,5,15000,12,81,4500,235,250,270,180#"},
        {3421, "D7,20231204101212,3422,2644,117,33,3,598,344,460,340,376,335,13967,13789,5197,"
               "2939,351,1481,1129,0,0,15001,427552,531190,5,15000,12,81,1500,18,251,252,181#"},
    };
    for (const auto& [i, text] : pinned)
        EXPECT_EQ(records.value(i).toStdString(), text) << "record " << i;
    EXPECT_EQ(FirstWithEvent(records, {error_number::kVfOverflow, error_number::kRth}), 1334);
    // Index 3 is the second request at 1500.5 s.
    EXPECT_EQ(status.value(3).toStdString(),
              "Z20231204082500,1,3,0,7,0,1,4,0,0,"
              "11111111111111111111111111111111111111110000000000000000,10,500,938,4,575,366,"
              "462,362,395,358,17806,19182,5860,4174,420,1263,843,3,186,14997,238773,301439,12,"
              "15000,4500,238,178,250,271,0,68,79,250,271,0,68,79,251,265,0,68,80,0#");
    EXPECT_EQ(status.last().toStdString(),
              "Z20231204125500,0,0,0,7,0,0,0,117,133,"
              "11111111111111111111111111111111111111110000000000000000,10,2644,3423,9,621,365,"
              "482,359,399,355,17317,18911,5877,3736,411,1482,1071,5,361,15002,303255,382010,12,"
              "15000,0,0,180,250,250,0,73,79,250,250,0,73,80,251,251,0,73,80,0#");
}

// A few devices of every kind, the forward voltage watched against the station's reference
// values (the thermal resistance not), a calibration curve, a stop and a resumed run with
// its pre-run, the end at the total count.
TEST(PinnedRecordsTest, CurveReferencesStopResumeAndTotalCount) {
    // Without noise, the records depend on the seed alone.
    Bench bench(SeededBench(5, 1500, 3, 50, 0));
    OrderText order;
    order.total_cycles = 900;
    order.load_current_a = {100, 120, 100};
    order.load_s = {1.0, 2.0, 1.0};
    order.limits_active = true;
    order.rth_rise_limit_pct = 0;
    const QMap<int, int> types = {{1, 1}, {2, 2}, {13, 3}, {14, 2}, {27, 1}};
    ASSERT_EQ(bench.Send(ParameterCommand(order)), "P7#");
    // A curve for position 2 and a reference for position 14, both sent after the registration and
    // before Start.
    ASSERT_EQ(bench.Send(CurveCommandText(kKey, 2, {{25, 620}, {125, 420}})), "C7#");
    ASSERT_EQ(bench.Send(ReferenceCommand(kKey, {{14, {0.45, 0.5, 1800}}})), "L7#");
    bench.Start(order, types);
    QList<QByteArray> status;
    // The test counts 4 s per cycle with these load times: 300 cycles and one second.
    bench.Advance(300 * 4.0 + 1);
    status << bench.Send("Z;") << bench.Send("Z;");
    // Stop, a new pre-run of 30 s, then recording resumes and runs on to the total of 900 cycles.
    EXPECT_EQ(bench.Send("A;"), "A7#");
    ASSERT_EQ(bench.Send(RunCommand('V', kKey, 0, types)), "V7#");
    bench.Advance(30);
    status << bench.Send("Z;");
    ASSERT_EQ(bench.Send(RunCommand('S', kKey, 0, types)), "S7#");
    bench.Advance(700 * 4.0);
    status << bench.Send("Z;") << bench.Send("Z;");
    const QList<QByteArray> records = bench.Drain();

    EXPECT_EQ(records.size(), 99);
    EXPECT_EQ(Digest(records), "58bbbb3b5245176e");
    EXPECT_EQ(Digest(status), "e4c27ef1f444f6f6");
    // Record 37 is the user's stop, 65 the first VF overflow, and the last of the 99 the end at
    // the total count.
    EXPECT_EQ(FirstWithEvent(records, {event_number::kEndByUser}), 37);
    EXPECT_EQ(FirstWithEvent(records, {error_number::kVfOverflow}), 65);
    EXPECT_EQ(FieldInt(records.value(98), 5), event_number::kEndByCount);
    const std::map<int, std::string> pinned = {
        {3, "D7,20231204080004,4,1,4,2,1,406,295,348,295,313,295,14582,14907,6022,5104,339,798,"
            "459,0,88,14998,262851,325284,3,15000,12,81,3200,30,250,251,179#"},
        {36, "D7,20231204082000,37,300,4,27,3,416,288,348,287,308,285,12513,12138,5318,4330,291,"
             "785,494,0,0,14999,304146,392907,3,15000,12,80,3200,16,250,251,179#"},
        {65, "D7,20231204083447,66,514,112,2,1,414,295,352,295,313,294,15319,15677,6023,5040,"
             "339,830,491,0,139,14997,265604,330030,5,15000,12,79,3200,31,250,251,179#"},
        {97, "D7,20231204090031,98,900,4,27,3,420,289,351,289,307,288,12531,12138,5318,4300,291,"
             "800,509,0,0,15005,313146,405675,3,15000,12,80,3200,16,251,251,181#"},
    };
    for (const auto& [i, text] : pinned)
        EXPECT_EQ(records.value(i).toStdString(), text) << "record " << i;
    // Index 2 is the request during the 30 s pre-run.
    EXPECT_EQ(status.value(2).toStdString(),
              "Z20231204082031,1,2,0,7,0,2,13,0,0,"
              "11111111111111111111111111111111111111110000000000000000,10,300,39,13,422,278,"
              "345,278,299,274,10712,13408,5535,4443,282,828,546,3,59,14999,252825,328792,12,"
              "15000,0,0,181,249,250,0,86,80,251,254,0,86,80,251,251,0,86,80,0#");
}

// The bench measures only the cycles that need it (those that record, and with limits the
// two watched values of each device). What it records of a cycle must not depend on that:
// a bench that records every cycle, measuring each in full, and one that records every
// 37th agree on every record both take, on every failure, and on the status between.

struct IntervalCase {
    const char* name;
    // Turns the watching of VF end and Rth on or off.
    bool limits;
    // 0 leaves Rth unwatched while VF end is still watched.
    int rth_limit_pct;
    double noise_pct;
    double eta;
    // Also decides which cycle records the sparse run must share.
    int total_cycles;
    // Stops after the 21st step, runs a 7 s pre-run and records again.
    bool stop_and_resume;
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordIntervalTest : public ::testing::TestWithParam<IntervalCase> {};

// The records (without their running numbers, which count the records taken) and the
// status replies (without the record count) of a test recording every `every` cycles.
std::pair<QList<QByteArray>, QList<QByteArray>> RunRecordingEvery(const IntervalCase& c,
                                                                  int every) {
    // Seed 3 and shape 4 are fixed, so the two runs of a case differ only in their record
    // interval.
    Bench bench(SeededBench(3, c.eta, 4, every, c.noise_pct));
    OrderText order;
    order.load_current_a = {150, 130, 150};
    order.load_s = {1.0, 1.5, 1.0};
    order.limits_active = c.limits;
    order.rth_rise_limit_pct = c.rth_limit_pct;
    order.total_cycles = c.total_cycles;
    QMap<int, int> types;
    // Ten positions spread over the three groups, typed by group as in the pinned batch.
    for (int position : {1, 2, 5, 12, 13, 14, 20, 25, 30, 36})
        types.insert(position, std::array{2, 3, 1}[(position - 1) / 12]);
    bench.Send(ParameterCommand(order));
    bench.Send(CurveCommandText(kKey, 5, {{25, 640}, {150, 390}}));
    bench.Send(ReferenceCommand(kKey, {{13, {0.3, 0.4, 1500}}}));
    bench.Start(order, types);
    QList<QByteArray> status;
    auto poll = [&] {
        QList<QByteArray> fields = ReplyFields(bench.Send("Z;"));
        // Drops field 14, the count of records held, which depends on the interval.
        fields.removeAt(13);
        status << fields.join(',');
    };
    // Sixty steps of 101.3 s, each followed by a status request. A stop_and_resume case also polls
    // after the stop and after the 7 s pre-run.
    for (int step = 0; step < 60; ++step) {
        bench.Advance(101.3);
        poll();
        if (c.stop_and_resume && step == 20) {
            bench.Send("A;");
            poll();
            bench.Send(RunCommand('V', kKey, 0, types));
            bench.Advance(7);
            poll();
            bench.Send(RunCommand('S', kKey, 0, types));
        }
    }
    bench.Advance(4000 * 3.0);
    poll();
    QList<QByteArray> records;
    for (const QByteArray& r : bench.Drain()) {
        QList<QByteArray> fields = ReplyFields(r);
        // Drops the running record number. The cycle then sits at index 2 and the event at index
        // 3.
        fields.removeAt(2);
        records << fields.join(',');
    }
    return {records, status};
}

TEST_P(RecordIntervalTest, ACycleRecordsTheSameWhateverTheRecordInterval) {
    constexpr int kEvery = 37;
    // The reference run records every cycle and so measures each one in full.
    const auto [all, all_status] = RunRecordingEvery(GetParam(), 1);
    const auto [some, some_status] = RunRecordingEvery(GetParam(), kEvery);
    // Of the bench that records every cycle: the records the other one takes too.
    QList<QByteArray> expected;
    QSet<int> first_cycles; // the first cycle of each run is always recorded
    int failures = 0;
    for (const QByteArray& r : all) {
        const QList<QByteArray> f = r.split(',');
        const int cycle = f.at(2).toInt();
        const int event = f.at(3).toInt();
        // The cycle after a start event opens a run: a start at cycle 0 makes cycle 1, and a
        // resume at 300 makes 301.
        if (event == event_number::kTestStart) first_cycles.insert(cycle + 1);
        failures += event == error_number::kVfOverflow || event == error_number::kRth;
        // A cycle record belongs in the sparse run when its cycle is a multiple of 37, opens a run
        // or reaches the total. Every non-cycle record belongs in both. With total_cycles 0, the
        // last condition matches no cycle record.
        if (event != event_number::kCycle || cycle % kEvery == 0 || first_cycles.contains(cycle) ||
            cycle == GetParam().total_cycles)
            expected << r;
    }
    EXPECT_GE(failures, 3) << "devices wear out within the test";
    EXPECT_GT(some.size(), 100);
    EXPECT_EQ(some, expected);
    // The status replies, with the held count removed, must agree at every poll.
    EXPECT_EQ(some_status, all_status);
}

// Two cases stop and resume, and only the last also ends at a total count.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordIntervalTest,
    ::testing::Values(IntervalCase{"LimitsAndNoise", true, 20, 0.3, 900, 0, false},
                      IntervalCase{"VfLimitOnly", true, 0, 0, 900, 0, true},
                      IntervalCase{"NoLimits", false, 20, 0.3, 700, 0, false},
                      IntervalCase{"NoLimitsStopResumeTotal", false, 20, 0, 1400, 1500, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------

TEST(PhysicsTest, MeasuringVoltageFallsAboutTwoMillivoltsPerKelvin) {
    SimRandom random(3);
    double sum = 0;
    for (int i = 0; i < 50; ++i) {
        // Fifty IGBTs drawn from one generator. Each one's slope is its measuring-voltage change
        // from 25 to 125 °C divided by 100 K.
        const DeviceModel device(DeviceModel::Draw(DeviceKind::Igbt, random));
        const double tempco = (device.VmAt(125, 100) - device.VmAt(25, 100)) / 100.0;
        EXPECT_GT(tempco, -2.3);
        EXPECT_LT(tempco, -1.7);
        sum += tempco;
    }
    EXPECT_NEAR(sum / 50, -2.0, 0.05);
}

TEST(PhysicsTest, SwingGrowsWithCurrentLoadTimeAndThermalResistance) {
    DeviceParameters p;
    // Current rises at 1 s of load, then the load time grows at 60 A. Each step must give a larger
    // swing than the one before.
    const std::vector<std::pair<double, double>> current_and_load = {
        {20, 1}, {40, 1}, {60, 1}, {60, 2}, {60, 4}};
    double previous = 0;
    for (const auto& [current, load] : current_and_load) {
        const CycleResult r = DeviceModel(p).Cycle({current, load, 4, 30, 100});
        EXPECT_GT(r.Swing(), previous) << current << " A, " << load << " s";
        EXPECT_GT(r.vf_end, 600);
        previous = r.Swing();
    }
    DeviceParameters worse = p;
    // 1.5 times the thermal resistance must give more than 1.4 times the swing.
    worse.rth_kw *= 1.5;
    EXPECT_GT(DeviceModel(worse).Cycle({60, 2, 4, 30, 100}).Swing(),
              DeviceModel(p).Cycle({60, 2, 4, 30, 100}).Swing() * 1.4);
}

TEST(PhysicsTest, WearRaisesForwardVoltageSwingAndThermalResistance) {
    const DeviceParameters p;
    DeviceModel device(p);
    const CycleConditions c{50, 2, 4, 30, 100};
    const CycleResult fresh = device.Cycle(c);
    // The first wear argument raises VF end by about its own fraction: 0.06 gives about 6 %.
    device.SetWear(0.06, 0, 0.5);
    const CycleResult bond_wires = device.Cycle(c);
    EXPECT_NEAR(bond_wires.vf_end / fresh.vf_end, 1.06, 0.01);
    EXPECT_GT(bond_wires.Swing(), fresh.Swing()) << "more voltage, more power";
    device.SetWear(0, 0.25, 1);
    const CycleResult solder = device.Cycle(c);
    // After this call, Rth is exactly 1.25 times the nominal value, matching the second argument
    // of 0.25.
    EXPECT_DOUBLE_EQ(device.Rth(), p.rth_kw * 1.25);
    EXPECT_GT(solder.Swing(), fresh.Swing() * 1.2);
}

TEST(PhysicsTest, JunctionTemperatureComesFromTheCalibrationCurve) {
    Bench bench;
    // A rated current, as a power-cycling test runs it.
    OrderText order;
    order.load_current_a = {150, 150, 150};
    bench.Send(ParameterCommand(order));
    // 200 mV over 100 K is 2 mV per kelvin, so T = 25 + (700 - vm) / 2. A reading of 600.0 mV
    // gives 75 °C.
    ASSERT_EQ(bench.Send(CurveCommandText(kKey, 1, {{125, 500}, {25, 700}})), "C7#");
    bench.Start(order, {{1, 1}, {2, 1}});
    bench.Advance(10);
    const QList<QByteArray> records = bench.Drain();
    // Index 2 is the first cycle record, which belongs to position 1.
    ASSERT_EQ(FieldInt(records[2], 6), 1);
    const QByteArray& r = records[2];
    // Fields 16 and 17 are measuring voltages in tenths of a millivolt, and 18 and 19 the
    // temperatures derived from them in tenths of a degree. Field 20, their difference, may be off
    // by 1 through rounding.
    for (const auto& [vm_field, tvm_field] : {std::pair{16, 18}, std::pair{17, 19}}) {
        const double vm = FieldInt(r, vm_field) / 10.0;
        EXPECT_NEAR(FieldInt(r, tvm_field) / 10.0, 25 + (700 - vm) / 2, 0.15);
    }
    EXPECT_NEAR(FieldInt(r, 20), FieldInt(r, 19) - FieldInt(r, 18), 1);

    // Without a curve the nominal line of the device kind gives a plausible temperature.
    const QByteArray& other = records[3];
    ASSERT_EQ(FieldInt(other, 6), 2);
    // Position 2 has no curve. 600 tenths is a 60 K swing, and both temperatures must lie between
    // 15 °C and 175 °C.
    EXPECT_GT(FieldInt(other, 19), FieldInt(other, 18) + 600) << "a swing of 60 K or more";
    EXPECT_GT(FieldInt(other, 18), 150);
    EXPECT_LT(FieldInt(other, 19), 1750);
    // Field 24 is read in millionths.
    const double rth_a = FieldInt(other, 24) / 1e6;
    EXPECT_GT(rth_a, 0.15);
    EXPECT_LT(rth_a, 0.6);
}

// ---------------------------------------------------------------------------------------

TEST(CalibrationTest, StepsThroughTheTemperaturesAndDeliversEveryPoint) {
    Bench bench;
    bench.Send(ParameterCommand({}));
    const QMap<int, int> types = {{1, 1}, {2, 1}, {14, 2}};
    // 25 to 150 °C in steps of 25 gives six temperatures.
    ASSERT_EQ(bench.Send(CalibrationCommand(kKey, 25, 25, 150, 1.0, 0.5, types)), "K7#");
    // Mode 1 is calibration, and field 6 counts the point sets waiting.
    EXPECT_EQ(bench.Z(3), 1);
    EXPECT_EQ(bench.Z(6), 0);

    // Halfway through the third step (75 °C) the plates are close to it.
    bench.Advance(2 * 5.5 + 4);
    const QByteArray z = bench.Send("Z;");
    EXPECT_EQ(FieldInt(z, 6), 1) << "two steps' points are waiting";
    // The test counts 5.5 s per step, so 15 s lands inside the third step. Field 16 is in tenths
    // of a degree.
    EXPECT_NEAR(FieldInt(z, 16) / 10.0, 75, 1.5);

    bench.Advance(4 * 5.5);
    EXPECT_EQ(bench.Z(3), 0) << "the run is over after the last step";
    QList<QByteArray> sets;
    // "EE" is the refusal given when no point set is waiting.
    for (QByteArray reply = bench.Send("E;"); !reply.startsWith("EE"); reply = bench.Send("E;")) {
        sets << reply;
    }
    ASSERT_EQ(sets.size(), 6);
    EXPECT_EQ(bench.Z(6), 0);
    const QList<int> setpoints = {25, 50, 75, 100, 125, 150};
    for (int i = 0; i < sets.size(); ++i) {
        const QList<QByteArray> f = ReplyFields(sets[i]);
        // 36 pairs of temperature and voltage in tenths, then an end flag at index 72.
        ASSERT_EQ(f.size(), 73);
        EXPECT_EQ(f.at(72), i == 5 ? "1" : "0");
        // Index 36 is position 19's temperature (2 × 19 - 2). In the last set it holds 1 with no
        // voltage, which the check on empty positions allows for.
        EXPECT_EQ(f.at(36), i == 5 ? "1" : "0") << "the end mark the station reads";
        for (int position = 1; position <= 36; ++position) {
            const int t = f.at(2 * position - 2).toInt();
            const int u = f.at(2 * position - 1).toInt();
            if (types.contains(position)) {
                EXPECT_NEAR(t / 10.0, setpoints[i], 0.3);
                EXPECT_GT(u, 2000); // a diode at 150 °C still reads well above 0.2 V
            } else {
                EXPECT_EQ(u, 0) << "no point at position " << position;
                EXPECT_EQ(t, i == 5 && position == 19 ? 1 : 0);
            }
        }
    }
    for (int position : types.keys()) {
        const double u25 = ReplyFields(sets.first()).at(2 * position - 1).toInt() / 10.0;
        const double u150 = ReplyFields(sets.last()).at(2 * position - 1).toInt() / 10.0;
        // Between 25 and 150 °C, each voltage must fall by about 2 mV per kelvin: (u150 - u25) /
        // 125, in millivolts.
        EXPECT_NEAR((u150 - u25) / 125.0, -2.0, 0.3);
    }
    // The calibration also leaves records, and the first is its start event.
    EXPECT_EQ(FieldInt(bench.Drain().first(), 5), event_number::kCalibrationStart);
}

TEST(CalibrationTest, Position19sLastPointComesAheadOfTheEndMark) {
    Bench bench;
    bench.Send(ParameterCommand({}));
    // Position 19 is driven here, so its last point and the end mark both need index 36.
    const QMap<int, int> types = {{18, 1}, {19, 1}, {20, 1}};
    ASSERT_EQ(bench.Send(CalibrationCommand(kKey, 25, 50, 125, 1.0, 0.5, types)), "K7#");
    bench.Advance(100);
    QList<QList<QByteArray>> sets;
    for (QByteArray reply = bench.Send("E;"); !reply.startsWith("EE"); reply = bench.Send("E;")) {
        sets << ReplyFields(reply);
    }
    ASSERT_EQ(sets.size(), 4); // 25, 75, position 19 at 125, the others at 125
    QMap<int, int> points;
    for (const QList<QByteArray>& f : sets) {
        for (int position = 1; position <= 36; ++position) {
            const int t = f.at(2 * position - 2).toInt();
            const int u = f.at(2 * position - 1).toInt();
            // A point counts only when both its temperature and its voltage are nonzero. Each
            // position must have one per temperature.
            if (t != 0 && u != 0) ++points[position];
        }
    }
    EXPECT_EQ(points, (QMap<int, int>{{18, 3}, {19, 3}, {20, 3}}));
    // The third set holds position 19's 125 °C point alone: 1250 tenths at index 36, no
    // temperature for position 18 at index 34, and no end flag. The fourth set carries the end
    // mark at index 36 with no voltage at 37.
    EXPECT_NEAR(sets[2].at(36).toInt(), 1250, 3) << "position 19 alone, at 125 °C";
    EXPECT_EQ(sets[2].at(34), "0");
    EXPECT_EQ(sets[2].at(72), "0");
    EXPECT_EQ(sets[3].at(36), "1");
    EXPECT_EQ(sets[3].at(37), "0");
    EXPECT_EQ(sets[3].at(72), "1");
}

TEST(CalibrationTest, ADescendingRunEndsExactlyAtItsEndTemperature) {
    Bench bench;
    bench.Send(ParameterCommand({}));
    // Going down from 150 in steps of 50 gives 100 and 50. The next step would pass 25, so the run
    // ends at 25 itself.
    ASSERT_EQ(bench.Send(CalibrationCommand(kKey, 150, 50, 25, 1.0, 0.5, {{3, 1}})), "K7#");
    bench.Advance(100);
    QList<int> temperatures;
    for (QByteArray reply = bench.Send("E;"); !reply.startsWith("EE"); reply = bench.Send("E;")) {
        // Field 5 is position 3's temperature (index 2 × 3 - 2 = 4), rounded from tenths to whole
        // degrees.
        temperatures << static_cast<int>(std::lround(FieldInt(reply, 5) / 10.0));
    }
    EXPECT_EQ(temperatures, (QList<int>{150, 100, 50, 25}));
}

} // namespace
} // namespace prx::sim

namespace prx::sim {
namespace {

// The demo's start-up test: registered, recording, records of the occupied positions only.
TEST(StartupTestTest, BenchRecordsTheOrderFromTheStart) {
    BenchConfig config;
    config.record_every = 10;
    config.life.eta = 1e7;
    BenchModel model(config);
    // 0 means the test started. Key 42 with 3 puts devices on positions 1 to 3, as the record
    // check shows.
    ASSERT_EQ(StartTestAtStartup(model, 42, 3), 0);
    EXPECT_EQ(model.OrderKey(), 42);
    EXPECT_EQ(model.Mode(), OperatingMode::Recording);
    // A single AdvanceTo call here. The check only asks for more than 20 cycles.
    model.AdvanceTo(100);
    EXPECT_GT(model.CycleCount(), 20);
    std::set<int> positions;
    BenchRecord record;
    // The loop reads on while TakeRecord returns 0 and records remain. Position 0 marks the test
    // events.
    while (model.PendingRecords() > 0 && model.TakeRecord(record) == 0)
        if (record.position > 0) positions.insert(record.position);
    EXPECT_EQ(positions, (std::set<int>{1, 2, 3}));
    // A second start of the same kind is refused while the bench records.
    EXPECT_NE(StartTestAtStartup(model, 43, 3), 0);
}

} // namespace
} // namespace prx::sim
