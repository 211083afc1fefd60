// The station's reply handling and live state, fed through the real parse path: bytes in
// the receive buffer with a pending letter, then HandleReply, as after a received block.

#include "bench/Station.h"
#include "StationRecorders.h"
#include "StatusReplyText.h"
#include "bench/DisplayRules.h"
#include "common/TestSupport.h"
#include "veklib/LibraryValues.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace prx::bench {
namespace {

using test::StatusFields;
using test::StatusFieldsWith;
using test::StatusReplyBytes;

// Holds a Station on a free loopback port with recording sinks in place of operator messages,
// cycle records, calibration and order loading. A controllable clock lets tests step time.
class StationFixture : public testing::Test {
protected:
    StationFixture() : station_(MakeSettings()), loader_(station_) {
        station_.SetOperatorMessages(&messages_);
        station_.SetCycleRecordSink(&cycles_);
        station_.SetCalibrationSink(&calibration_);
        station_.SetOrderLoader(&loader_);
        // The station reads the time from now_, so a test can move it forward, for example to pass
        // the one-minute retry or to set the clock difference.
        station_.SetClock([this] { return now_; });
    }

    static StationSettings MakeSettings() {
        StationSettings s;
        // A free port keeps the station from meeting any real controller. Replies arrive only
        // through Feed.
        s.link.port = QString::number(test::FreeLoopbackPort());
        return s;
    }

    // A received block while `letter` is awaited.
    void Feed(char letter, const QByteArray& bytes) {
        // Replaces the whole receive buffer. Any earlier unparsed bytes are gone before the reply
        // is handled.
        link::LinkState& state = station_.Link().State();
        state.receive_buffer = bytes;
        state.pending_letter = letter;
        state.awaiting_reply = true;
        station_.HandleReply();
    }

    link::PollRequests& Requests() { return station_.Link().Requests(); }

    // Starts 28 seconds after the controller time carried by StatusFields() (15:30:12). That is
    // under three minutes, so a default status reply asks for no clock sync.
    QDateTime now_ = QDateTime(QDate(2023, 12, 4), QTime(15, 30, 40));
    // Declared before loader_, which is built from it. Members are constructed in declaration
    // order, so the station already exists when the loader takes it.
    Station station_;
    test::RecordingMessages messages_;
    test::RecordingCycleSink cycles_;
    test::RecordingCalibrationSink calibration_;
    test::RecordingOrderLoader loader_;
};

// ---- dispatch of every reply form ----

struct DispatchCase {
    const char* name;
    // The letter the station is waiting for when the bytes arrive.
    char pending;
    // The whole receive buffer, including the closing '#'.
    const char* bytes;
    // Operator error messages the reply must produce, in order. UTF-16 literals are used so that
    // umlauts survive.
    std::vector<const char16_t*> errors;
    bool poll_at_once;
    std::vector<const char*> cycle_payloads;
    std::vector<const char*> calibration_payloads;
    // The calibration request is set to true before feeding. This field says whether the reply
    // left it set.
    bool calibration_request_after;
    // The live error number after the reply. It is 0 when the reply carries none.
    int error_number;
    // Mail lines expected after the reply. An error that is not mail-marked shows up in errors
    // only.
    std::vector<const char16_t*> mail_lines;
};

class StationDispatchTest : public StationFixture,
                            public testing::WithParamInterface<DispatchCase> {};

// UTF-16 literals become QStrings without loss. The char overload below reads plain ASCII payloads
// as Latin-1.
QStringList ToList(const std::vector<const char16_t*>& texts) {
    QStringList list;
    for (const char16_t* t : texts)
        list.append(QString::fromUtf16(t));
    return list;
}

QStringList ToList(const std::vector<const char*>& texts) {
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromLatin1(t));
    return list;
}

// Presets a pending calibration request and a busy link, so each row shows whether its reply
// clears the request and ends the busy time.
TEST_P(StationDispatchTest, Table) {
    const DispatchCase& c = GetParam();
    Requests().calibration_request = true;
    station_.Link().SetBusy(true);
    Feed(c.pending, c.bytes);

    EXPECT_EQ(messages_.errors, ToList(c.errors));
    EXPECT_EQ(Requests().poll_at_once, c.poll_at_once);
    EXPECT_EQ(cycles_.payloads, ToList(c.cycle_payloads));
    EXPECT_EQ(calibration_.payloads, ToList(c.calibration_payloads));
    EXPECT_EQ(Requests().calibration_request, c.calibration_request_after);
    EXPECT_EQ(station_.Live().error_number, c.error_number);
    EXPECT_EQ(station_.Mail().Lines(), ToList(c.mail_lines));
    // A cycle-record reply ends the busy time itself, whatever became of it.
    if (c.pending == 'D') {
        EXPECT_FALSE(station_.Link().IsBusy());
    }
    // The reply was taken: nothing is awaited any more.
    EXPECT_FALSE(station_.Link().State().awaiting_reply);
    EXPECT_TRUE(station_.Link().State().receive_buffer.isEmpty());
}

// Example: "DE105#" while D is awaited is an error report. It gives the message "PRX412 - Fehler
// beim Lesen", error number 105, the mail line without the prefix, and an immediate status poll.
// The same error form on a Z poll ("ZE113,5#") leaves poll_at_once false. A calibration reply
// clears the request, but a calibration error keeps it. In the last row, T is awaited, so the
// stray D block is dropped without reaching the cycle sink, and the T reply is taken.
const DispatchCase kDispatchCases[] = {
    {"LetterAloneIsIgnored", 'Z', "Z#", {}, false, {}, {}, true, 0, {}},
    {"LetterAloneOfACommandSetsNothing", 'A', "A#", {}, false, {}, {}, true, 0, {}},
    {"UnknownStatusCommand", 'Z', "Z?#", {u"Befehl Z unbekannt"}, false, {}, {}, true, 0, {}},
    {"UnknownCycleCommand", 'D', "D?#", {u"Befehl D unbekannt"}, true, {}, {}, true, 0, {}},
    {"UnknownStopCommand", 'A', "A?#", {u"Befehl A unbekannt"}, true, {}, {}, true, 0, {}},
    {"ErrorReportOnCycleRequest",
     'D',
     "DE105#",
     {u"PRX412 - Fehler beim Lesen"},
     true,
     {},
     {},
     true,
     105,
     {u"Fehler beim Lesen"}},
    {"ErrorReportWithoutNumber", 'D', "DF#", {u"PRX412 - "}, true, {}, {}, true, 0, {}},
    {"ErrorReportOnStatusPoll",
     'Z',
     "ZE113,5#",
     {u"PRX412 - Delta I"},
     false,
     {},
     {},
     true,
     113,
     {u"Delta I"}},
    {"UnmarkedErrorIsShownNotMailed",
     'A',
     "AF123#",
     {u"PRX412 - Fehler Druckluft"},
     true,
     {},
     {},
     true,
     123,
     {}},
    {"CycleRecordHandedOn",
     'D',
     "D7,231204153012,5,900,0,3,1#",
     {},
     true,
     {"7,231204153012,5,900,0,3,1"},
     {},
     true,
     0,
     {}},
    {"CalibrationHandedOn", 'E', "E1,2,3#", {}, false, {}, {"1,2,3"}, false, 0, {}},
    {"PowerSupplyReplyCountsAsCalibration", 'E', "E0#", {}, false, {}, {"0"}, false, 0, {}},
    {"CalibrationErrorKeepsTheRequest",
     'E',
     "EE110#",
     {u"PRX412 - Temp Overflow"},
     false,
     {},
     {},
     true,
     110,
     {u"Temp Overflow"}},
    {"ParameterReplyReleasesNothing", 'P', "P1#", {}, false, {}, {}, true, 0, {}},
    {"StrayTextBeforeTheReplyIsDropped", 'T', "D5,1#xxT1#", {}, true, {}, {}, true, 0, {}},
};

// Names each instance after its row, so a failure points straight at the case.
INSTANTIATE_TEST_SUITE_P(Cases, StationDispatchTest, testing::ValuesIn(kDispatchCases),
                         [](const testing::TestParamInfo<DispatchCase>& info) {
                             return std::string(info.param.name);
                         });

// Each reply is the letter followed by "0#". The first group of letters must ask for the status at
// once; the second must not.
TEST_F(StationFixture, EveryCommandThatChangesTheBenchAsksForTheStatusAtOnce) {
    for (const char letter : std::string("ABCFGKLQRSTV")) {
        Requests().poll_at_once = false;
        Feed(letter, QByteArray(1, letter) + "0#");
        EXPECT_TRUE(Requests().poll_at_once) << letter;
    }
    for (const char letter : std::string("HIJMNOPUWXY")) {
        Requests().poll_at_once = false;
        Feed(letter, QByteArray(1, letter) + "0#");
        EXPECT_FALSE(Requests().poll_at_once) << letter;
    }
}

// Without a pending letter, HandleReply leaves the buffer untouched and the live state stays at
// its initial standby.
TEST_F(StationFixture, NothingIsParsedWithoutAPendingLetterOrAfterClosing) {
    link::LinkState& state = station_.Link().State();
    state.receive_buffer = StatusReplyBytes(StatusFields());
    station_.HandleReply();
    EXPECT_EQ(state.receive_buffer, StatusReplyBytes(StatusFields()));
    EXPECT_EQ(station_.Live().plant_status, kStandby);

    station_.BeginClosing();
    Feed('Z', StatusReplyBytes(StatusFields()));
    EXPECT_EQ(station_.Live().plant_status, kStandby);
    // The closing state is held by veklib, not by this station. It is cleared here so that later
    // tests still parse replies.
    veklib::SetClosing(false);
}

// The sink throws while the cycle reply is handled. The busy time must still end and a status poll
// must still be asked for.
TEST_F(StationFixture, CycleProcessingThatThrowsStillReleasesThePoll) {
    cycles_.on_reply = [](const QString&) { throw std::runtime_error("database gone"); };
    station_.Link().SetBusy(true);
    Feed('D', "D1,2,3#");
    EXPECT_FALSE(station_.Link().IsBusy());
    EXPECT_TRUE(Requests().poll_at_once);
}

// ---- the status reply ----

TEST_F(StationFixture, StatusReplyWritesTheLiveState) {
    loader_.record_count = 700;
    // Preset to true to show that a status reply clears it.
    Requests().poll_at_once = true;
    Feed('Z', StatusReplyBytes(StatusFields()));

    const LiveBenchState& live = station_.Live();
    EXPECT_FALSE(Requests().poll_at_once);
    EXPECT_EQ(live.clock_text, "15:30");
    EXPECT_EQ(live.controller_time, QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)));
    EXPECT_EQ(live.plant_status, kInBetrieb);
    EXPECT_EQ(live.operating_mode, kDauerversuch);
    EXPECT_FALSE(live.hv_mode);
    EXPECT_EQ(live.controller_order_key, 42);
    EXPECT_TRUE(live.test_registered);
    EXPECT_TRUE(Requests().calibration_request);
    EXPECT_EQ(live.active_string, 2);
    EXPECT_EQ(live.active_device, 17);
    EXPECT_EQ(live.error_number, 113);
    EXPECT_EQ(live.error_sub_number, 205);
    EXPECT_TRUE(live.smoke_detector_ok);
    EXPECT_FALSE(live.smoke_alarm);
    EXPECT_EQ(live.controller_cycle_count, 123456);
    EXPECT_EQ(live.controller_record_count, 789);
    // Devices are indexed from 0: position 17 is devices[16], and its neighbour at index 15 keeps
    // default values.
    EXPECT_DOUBLE_EQ(live.devices[16].values[link::DeviceLiveValues::kTempMaxA], 25.1);
    EXPECT_EQ(live.devices[15], link::DeviceLiveValues());
    EXPECT_DOUBLE_EQ(live.total_current, 250.5);
    EXPECT_EQ(live.strings[0].alarm_word, 300);
    EXPECT_EQ(live.power_supply_count, 3);

    // The controller runs order 42: it became the current order, which holds fewer
    // records than the controller, so the next tick fetches one.
    EXPECT_EQ(loader_.keys, std::vector<int>{42});
    EXPECT_EQ(station_.CurrentOrder().auftragkey, 42);
    EXPECT_TRUE(Requests().data_request);

    EXPECT_EQ(station_.Mail().Lines(), (QStringList{QStringLiteral("Anlagenstatus: in Betrieb"),
                                                    QStringLiteral("Betriebsart: Dauerversuch")}));
    EXPECT_EQ(station_.Mail().Subject(), QStringLiteral("Betriebsart geändert"));

    // The refresh after the reply repainted the live values and showed the error.
    const StatusDisplay& d = station_.LastDisplay();
    ASSERT_TRUE(d.live_values.has_value());
    EXPECT_EQ(d.error_label.text, "Delta I 5");
    // The first grid cell shows the record count, then the cycle count.
    EXPECT_EQ(d.status_grid_values[0], "789 / 123456");
    EXPECT_EQ(d.can_status.colour, kRed);
    EXPECT_FALSE(station_.Live().new_status);
}

// Rows: 788 < 789 fetches, 789 = 789 does not, 900 > 789 fetches again, and a key of 0 or a
// controller count of 0 never fetches.
TEST_F(StationFixture, DataRequestFollowsTheRecordCounts) {
    const struct {
        const char* key;
        int order_records;
        const char* controller_records;
        bool expected;
    } cases[] = {
        {"42", 788, "789", true},
        {"42", 789, "789", false},
        // Below the order's count: the controller numbers afresh, its records are new.
        {"42", 900, "789", true},
        {"0", 0, "789", false},
        {"42", 0, "0", false},
    };
    for (const auto& c : cases) {
        loader_.record_count = c.order_records;
        model::TVersuchskopfDaten order;
        order.auftragkey = 42;
        order.anzahldatensaetze = c.order_records;
        station_.SetCurrentOrder(order);
        // Preset to the opposite of the expected value, so each row proves that the reply sets the
        // flag either way.
        Requests().data_request = !c.expected;
        // StatusFieldsWith counts fields from 1, so field 5 (the order key) is f[4], while f[13]
        // is field 14, the controller's record count.
        QStringList f = StatusFieldsWith(5, c.key);
        f[13] = c.controller_records;
        Feed('Z', StatusReplyBytes(f));
        EXPECT_EQ(Requests().data_request, c.expected)
            << c.key << " " << c.order_records << " " << c.controller_records;
    }
    EXPECT_TRUE(loader_.keys.empty()); // the current order was already the controller's
}

// The controller reports an order the database does not hold: the station asks the
// database again at most once a minute, or when the controller reports another key.
TEST_F(StationFixture, AnUnknownOrderKeyIsTriedAgainOnlyAfterAMinuteOrAKeyChange) {
    // The loader treats keys 77 and 78 as unknown, so each load attempt of them fails and leaves
    // the door open for a retry.
    loader_.unknown = {77, 78};
    struct Step {
        const char* key;
        int seconds_later;
        bool loads;
    } steps[] = {
        {"77", 0, true},   {"77", 1, false}, {"77", 58, false}, {"77", 2, true},
        {"77", 30, false}, {"78", 1, true},  {"77", 1, true},   {"77", 1, false},
        {"42", 1, true},   {"77", 1, true},  {"77", 1, false},
    };
    size_t loads = 0;
    int step = 0;
    for (const Step& s : steps) {
        now_ = now_.addSecs(s.seconds_later);
        Feed('Z', StatusReplyBytes(StatusFieldsWith(5, s.key)));
        if (s.loads) ++loads;
        EXPECT_EQ(loader_.keys.size(), loads) << "step " << step << " key " << s.key;
        ++step;
    }
    EXPECT_EQ(loader_.keys, (std::vector<int>{77, 77, 78, 77, 42, 77}));
}

// Plant codes 1, 1, 5, -1, 3, 3: the first 1 mails the status together with the operating mode
// taken from StatusFields. The repeated 1 mails nothing. Codes 5 and -1 change nothing. The first
// 3 mails HV-Test.
TEST_F(StationFixture, StatusChangesAreMailedOnceAndInvalidCodesIgnored) {
    for (const char* plant : {"1", "1", "5", "-1", "3", "3"})
        Feed('Z', StatusReplyBytes(StatusFieldsWith(2, plant)));
    EXPECT_EQ(station_.Live().plant_status, kHvTest);
    EXPECT_TRUE(station_.Live().hv_mode);
    EXPECT_EQ(station_.Mail().Lines(),
              (QStringList{"Anlagenstatus: in Betrieb", "Betriebsart: Dauerversuch",
                           "Anlagenstatus: HV-Test"}));
}

// Uses its own station, built from default settings with status mails switched off and a custom
// header for mode changes.
TEST_F(StationFixture, ChangeMailsFollowTheirSwitches) {
    StationSettings settings;
    settings.mail_on_status_change = false;
    settings.mode_changed_header = QStringLiteral("BA neu");
    Station station(settings);
    // Plant status 1 is applied but not mailed. Mode 2 is mailed under "BA neu". Mode 9 is
    // rejected, so the mode stays 2.
    station.SetPlantStatus(1);
    station.SetOperatingMode(2);
    station.SetOperatingMode(9);
    EXPECT_EQ(station.Live().plant_status, 1);
    EXPECT_EQ(station.Live().operating_mode, 2);
    EXPECT_EQ(station.Mail().Lines(), QStringList{"Betriebsart: Vorlauf"});
    EXPECT_EQ(station.Mail().Subject(), "BA neu");

    // With mail disabled, the mode still changes but no line is added.
    station.Mail().SetEnabled(false);
    station.SetOperatingMode(3);
    EXPECT_EQ(station.Live().operating_mode, 3); // the change happens, the mail does not
    EXPECT_EQ(station.Mail().Lines().size(), 1);
}

// The first feed sets the controller's record count to 789. The loader also holds 789, so no fetch
// is pending before the damaged reply.
TEST_F(StationFixture, NonDigitInTheSmokeFieldAbandonsTheRest) {
    loader_.record_count = 789;
    // A clean reply first, so that the state the damaged reply must leave alone is known.
    Feed('Z', StatusReplyBytes(StatusFields()));
    ASSERT_FALSE(Requests().data_request);
    const LiveBenchState before = station_.Live();

    QStringList f = StatusFields();
    f[8] = "120";   // 9: error number, before the smoke field
    f[11] = "1x";   // 12: smoke field, second character not a digit
    f[12] = "5";    // 13: cycle count
    f[13] = "9999"; // 14: record count
    f[14] = "3";    // 15: another device
    f[35] = "1";    // 36: total current
    Feed('Z', StatusReplyBytes(f));

    const LiveBenchState& live = station_.Live();
    EXPECT_EQ(live.error_number, 120);
    EXPECT_TRUE(live.smoke_detector_ok);
    EXPECT_EQ(live.smoke_alarm, before.smoke_alarm);
    EXPECT_EQ(live.controller_cycle_count, before.controller_cycle_count);
    EXPECT_EQ(live.controller_record_count, 789);
    EXPECT_EQ(live.devices[2], before.devices[2]);
    EXPECT_DOUBLE_EQ(live.total_current, before.total_current);
    EXPECT_FALSE(Requests().data_request); // not re-decided from the abandoned count
    EXPECT_FALSE(station_.LastDisplay().live_values.has_value()); // no new status
    EXPECT_EQ(station_.LastDisplay().error_label.text, "Rauchalarm 5");
}

// The controller time is 15:30:12. A sync is asked for once the station clock is at least three
// whole minutes away in either direction: 15:33:12 and 15:27:12 trigger it, while 15:32:59,
// 15:33:11.999 and 15:27:13 do not.
TEST_F(StationFixture, ClockSyncWhenTheClocksDifferByThreeWholeMinutes) {
    const struct {
        QTime station;
        bool expected;
    } cases[] = {
        {QTime(15, 32, 59), false}, {QTime(15, 33, 12), true},  {QTime(15, 33, 11, 999), false},
        {QTime(15, 27, 12), true},  {QTime(15, 27, 13), false}, {QTime(15, 30, 12), false},
    };
    for (const auto& c : cases) {
        now_ = QDateTime(QDate(2023, 12, 4), c.station);
        Feed('Z', StatusReplyBytes(StatusFields()));
        EXPECT_EQ(Requests().clock_sync_request, c.expected) << c.station.toString().toStdString();
    }
    // A controller clock that is no date at all is set as well.
    Feed('Z', StatusReplyBytes(StatusFieldsWith(1, "00000000000000")));
    EXPECT_TRUE(Requests().clock_sync_request);
}

// Taken only when the reply's order key matches the current order, gate_values_mark is set, and
// regulation is 'B' or 'C'.
TEST_F(StationFixture, GateVoltageIsTakenOnlyWhileTheControllerRegulatesIt) {
    const struct {
        const char* key;
        bool mark;
        char16_t mode;
        bool taken;
    } cases[] = {
        {"42", true, u'B', true},  {"42", true, u'C', true},   {"42", true, u'A', false},
        {"42", true, u'D', false}, {"42", false, u'B', false}, {"0", true, u'B', false},
    };
    for (const auto& c : cases) {
        model::TVersuchskopfDaten order;
        order.auftragkey = 42;
        order.regelung = QChar(c.mode);
        // Seeded with 11111, so a row that does not take the value leaves it visible as unchanged.
        order.gatespannungen_bt[16] = 11111;
        station_.SetCurrentOrder(order);
        station_.EditLive().gate_values_mark = c.mark;
        std::vector<std::pair<int, int>> reported;
        // Connected and disconnected within each row, so one row's reports never count in another.
        auto connection = QObject::connect(&station_, &Station::GateVoltageReported,
                                           [&](int p, int v) { reported.emplace_back(p, v); });
        Feed('Z', StatusReplyBytes(StatusFieldsWith(5, c.key)));
        QObject::disconnect(connection);
        const int stored = station_.CurrentOrder().gatespannungen_bt[16];
        EXPECT_EQ(stored, c.taken ? 14500 : 11111) << c.key << c.mark << char(c.mode);
        EXPECT_EQ(reported.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            // The stored slot is index 16, but the signal reports the 1-based position 17 with the
            // value 14500 from the reply.
            EXPECT_EQ(reported.front(), std::make_pair(17, 14500));
        }
    }
}

TEST_F(StationFixture, DevicePositionOutsideTheBenchIsDropped) {
    // Positions 37, 0, negative and non-numeric all fall outside the bench. Nothing is written to
    // any device, yet the fields after the device, such as the power supply count, are still read.
    for (const char* position : {"37", "0", "-3", "x"}) {
        Feed('Z', StatusReplyBytes(StatusFieldsWith(15, position)));
        for (const link::DeviceLiveValues& device : station_.Live().devices)
            EXPECT_EQ(device, link::DeviceLiveValues()) << position;
        EXPECT_EQ(station_.Live().power_supply_count, 3); // the rest is taken
    }
}

// Modes 1 and 2 give one sample; modes 3 and 0 give none. An active string of 0 drops the total
// current. An active device other than 17, whose values the reply carries, gives device position
// 0.
TEST_F(StationFixture, PreRunChartsAreFedDuringCalibrationAndPreRun) {
    const struct {
        const char* mode;
        const char* active_string;
        const char* active_device;
        bool sample;
        int device_position;
        bool total_current;
    } cases[] = {
        {"1", "2", "17", true, 17, true},  {"2", "2", "17", true, 17, true},
        {"2", "0", "17", true, 17, false}, {"2", "2", "5", true, 0, true},
        {"3", "2", "17", false, 0, false}, {"0", "2", "17", false, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<PreRunSample> samples;
        auto connection = QObject::connect(&station_, &Station::PreRunSampleReady,
                                           [&](const PreRunSample& s) { samples.push_back(s); });
        QStringList f = StatusFields();
        f[2] = c.mode;
        f[6] = c.active_string;
        f[7] = c.active_device;
        Feed('Z', StatusReplyBytes(f));
        QObject::disconnect(connection);
        ASSERT_EQ(samples.size(), c.sample ? 1u : 0u) << c.mode;
        if (!c.sample) continue;
        const PreRunSample& s = samples.front();
        EXPECT_EQ(s.time, QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)));
        EXPECT_EQ(s.device_position, c.device_position);
        if (c.device_position != 0) {
            EXPECT_DOUBLE_EQ(s.device.values[0], 25.1);
        }
        EXPECT_EQ(s.has_total_current, c.total_current);
        EXPECT_DOUBLE_EQ(s.flow_temperatures[2], 30.3);
        EXPECT_DOUBLE_EQ(s.return_temperatures[0], 28.5);
        EXPECT_DOUBLE_EQ(s.coolant_flows[1], 12.1);
    }
}

// ---- connection loss ----

TEST_F(StationFixture, ConnectionLossFromRunningMailsTheFaultOnce) {
    // The first reply puts the plant in operation. Clear drops those mails, so only the fault mail
    // caused by the loss remains.
    Feed('Z', StatusReplyBytes(StatusFields()));
    station_.Mail().Clear();
    emit station_.Link().ConnectionLost();
    // A second loss signal must not mail the fault again.
    emit station_.Link().ConnectionLost();

    EXPECT_EQ(station_.Live().plant_status, kStoerung);
    EXPECT_EQ(station_.Live().operating_mode, kInaktiv);
    EXPECT_EQ(station_.Live().controller_order_key, 0);
    EXPECT_FALSE(station_.Live().test_registered);
    EXPECT_EQ(station_.Mail().Lines(), QStringList{QStringLiteral("Anlagenstatus: Störung")});
    EXPECT_EQ(station_.Mail().Subject(), QStringLiteral("Anlagenstatus geändert"));
    EXPECT_EQ(station_.LastDisplay().labels.status_text, "Offline");
}

TEST_F(StationFixture, ConnectionLossInFaultStatusMailsNothing) {
    // Plant code 2 is a fault already, so the loss changes nothing worth mailing.
    Feed('Z', StatusReplyBytes(StatusFieldsWith(2, "2")));
    station_.Mail().Clear();
    emit station_.Link().ConnectionLost();
    EXPECT_TRUE(station_.Mail().Lines().isEmpty());
}

// ---- the display as a whole ----

TEST_F(StationFixture, RegisteredTestColoursPanelStatusAndGrid) {
    Feed('Z', StatusReplyBytes(StatusFieldsWith(3, "2"))); // in Betrieb, Vorlauf
    const StatusDisplay& d = station_.LastDisplay();
    EXPECT_EQ(d.test_panel, (TestPanel{true, kYellow, true}));
    EXPECT_EQ(d.labels.status_colour, kYellow);
    EXPECT_EQ(d.status_grid_colour, kYellow);
    EXPECT_EQ(d.labels.status_text, "Offline"); // no socket in this test: the link is down
    // The test number is shown as a mode letter and the order key, with a leading space.
    EXPECT_EQ(d.test_identification.test_number_text, " V-42");

    // HV test keeps the colour of the run it interrupts.
    Feed('Z', StatusReplyBytes(StatusFieldsWith(2, "3")));
    EXPECT_EQ(station_.StateColour(), kYellow);
    EXPECT_FALSE(station_.LastDisplay().buttons.start_prerun);
}

TEST_F(StationFixture, BlinkTimerTogglesTheWarningDuringAnUnmonitoredEnduranceRun) {
    // An endurance run with error 0 puts up the blinking warning at once, because no test
    // monitoring is active.
    Feed('Z', StatusReplyBytes(StatusFieldsWith(9, "0"))); // endurance run, no error
    ASSERT_TRUE(station_.CurrentErrorLabel().blinking);
    std::vector<ErrorLabel> steps;
    // Connected after the feed, so only the steps made by the blink timer are recorded.
    QObject::connect(&station_, &Station::ErrorLabelChanged,
                     [&](const ErrorLabel& l) { steps.push_back(l); });
    // Relies on the real blink timer, which must fire at least twice within three seconds.
    ASSERT_TRUE(test::WaitFor([&] { return steps.size() >= 2; }, std::chrono::seconds(3)));
    EXPECT_EQ(steps[0].text, QStringLiteral("Versuchsüberwachung inaktiv!"));
    EXPECT_NE(steps[0].font, steps[1].font);
    // Each timer step is BlinkStep applied to the previous label, which switches the font while
    // keeping the text.
    EXPECT_EQ(BlinkStep(steps[0]), steps[1]);
}

} // namespace
} // namespace prx::bench
