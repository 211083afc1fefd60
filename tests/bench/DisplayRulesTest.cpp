/*
 * Checks the pure display rules of the bench screen, the functions that turn a LiveBenchState, the
 * link state and order data into label texts, colours, enabled buttons, the error label, the CAN
 * text, the string panels and the arguments of the 36 position displays. Most groups are tables: a
 * case struct holds the inputs and the expected result, and one parameterized test compares the
 * function's answer with it. Small builders (StateWith, Inputs, Running, Buttons) keep the rows
 * short. The expected texts show the number format: a comma as decimal sign and one decimal place.
 */
#include "bench/DisplayRules.h"

#include <gtest/gtest.h>

#include <string>

namespace prx::bench {
namespace {

// The clock is always "15:30", so every row whose clock is enabled expects that text, and only
// plant status and operating mode vary between rows.
LiveBenchState StateWith(int plant_status, int operating_mode) {
    LiveBenchState s;
    s.plant_status = plant_status;
    s.operating_mode = operating_mode;
    s.clock_text = QStringLiteral("15:30");
    return s;
}

// ---- status labels ----

struct LabelCase {
    // The first three fields are inputs and the rest are expected outputs. The texts are char16_t
    // so that umlauts such as "Störung" go through QString::fromUtf16 unchanged.
    bool link_up;
    int plant_status;
    int mode;
    const char16_t* status_text;
    Rgb status_colour;
    const char16_t* mode_text;
    bool clock_enabled;
    const char16_t* clock_text;
};

class StatusLabelsTest : public testing::TestWithParam<LabelCase> {};

TEST_P(StatusLabelsTest, TextsAndColours) {
    const LabelCase& c = GetParam();
    // kLime goes in as the colour for a running plant, and the rows with plant status 1 expect
    // exactly that colour back.
    const StatusLabels l = StatusLabelsFor(c.link_up, StateWith(c.plant_status, c.mode), kLime);
    EXPECT_EQ(l.status_text, QString::fromUtf16(c.status_text));
    EXPECT_EQ(l.status_colour, c.status_colour);
    EXPECT_EQ(l.mode_text, QString::fromUtf16(c.mode_text));
    EXPECT_EQ(l.clock_enabled, c.clock_enabled);
    EXPECT_EQ(l.clock_text, QString::fromUtf16(c.clock_text));
}

// A down link wins over every status: "Offline" in red, no mode text, the clock disabled and shown
// as "--:--". Plant status 3 shows "HV-Test" in yellow with an empty mode text even though mode 2
// is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLabelsTest,
    testing::Values(LabelCase{false, 1, 3, u"Offline", kRed, u"", false, u"--:--"},
                    LabelCase{true, 0, 0, u"Standby", kSilver, u"Inaktiv", true, u"15:30"},
                    LabelCase{true, 1, 1, u"in Betrieb", kLime, u"Kalibrierung", true, u"15:30"},
                    LabelCase{true, 1, 2, u"in Betrieb", kLime, u"Vorlauf", true, u"15:30"},
                    LabelCase{true, 2, 3, u"Störung", kRed, u"Dauerversuch", true, u"15:30"},
                    LabelCase{true, 3, 2, u"HV-Test", kYellow, u"", true, u"15:30"}));

// ---- status grid ----

TEST(StatusGridTest, RowOneValues) {
    // The values test rounding and sign: 250.46 becomes "250,5 A", the whole number 12 becomes
    // "12,0 V", and -1.5 keeps its minus in "-1,5 °C". Record count and cycle count share one
    // cell, joined by " / ".
    LiveBenchState s;
    s.controller_record_count = 789;
    s.controller_cycle_count = 123456;
    s.total_current = 250.46;
    s.bench_voltage = 12;
    s.active_device = 17;
    s.active_string = 2;
    s.water_temperature = -1.5;
    s.power_supply_count = 3;

    struct SmokeCase {
        bool ok, alarm;
        const char* text;
    };
    // Only the second cell depends on the smoke flags. "OK" and "Alarm" stand on either side of
    // one space, so with both flags false the cell is a single space. The other six cells are
    // checked again on each pass.
    for (const SmokeCase& smoke :
         {SmokeCase{true, false, "OK "}, SmokeCase{false, true, " Alarm"},
          SmokeCase{true, true, "OK Alarm"}, SmokeCase{false, false, " "}}) {
        s.smoke_detector_ok = smoke.ok;
        s.smoke_alarm = smoke.alarm;
        const auto row = StatusGridValues(s);
        EXPECT_EQ(row[0], "789 / 123456");
        EXPECT_EQ(row[1], QString::fromLatin1(smoke.text));
        EXPECT_EQ(row[2], "250,5 A");
        EXPECT_EQ(row[3], "12,0 V");
        EXPECT_EQ(row[4], "17 / 2");
        EXPECT_EQ(row[5], QStringLiteral("-1,5 °C"));
        EXPECT_EQ(row[6], "3");
    }
}

// ---- test identification ----

TEST(TestIdentificationTest, RegisteredShowsNumberOtherwiseSelector) {
    // A registered test shows its number with a leading space, and the third argument does not
    // change that result. Without registration the number is hidden, and only the last flag
    // follows the third argument.
    const TestIdentification registered = TestIdentificationFor(true, "V-17", false);
    EXPECT_EQ(registered, (TestIdentification{" V-17", true, false, false}));
    EXPECT_EQ(TestIdentificationFor(false, "V-17", false),
              (TestIdentification{"", false, true, true}));
    EXPECT_EQ(TestIdentificationFor(false, "V-17", true),
              (TestIdentification{"", false, true, false}));
    EXPECT_EQ(TestIdentificationFor(true, "V-17", true), registered);
}

// ---- button enabling ----

struct ButtonCase {
    const char* name;
    ButtonInputs in;
    ButtonEnabling expected;
};

// The booleans are positional and in the same order as the ButtonInputs fields they set. developer
// defaults to false, so only the developer rows pass it.
ButtonInputs Inputs(bool link_up, bool registered, bool hv, bool cal_ready, int order_key, int mode,
                    int plant, bool developer = false) {
    ButtonInputs in;
    in.link_up = link_up;
    in.test_registered = registered;
    in.hv_mode = hv;
    in.calibration_ready = cal_ready;
    in.current_order_key = order_key;
    in.operating_mode = mode;
    in.plant_status = plant;
    in.developer_mode = developer;
    return in;
}

// Copies the inputs and marks one action as still sending its commands.
ButtonInputs Running(ButtonInputs in, ActionButton action) {
    in.running_action = action;
    return in;
}

// transfer, prerun, recording, stop, new, calibration, log off, hv
ButtonEnabling Buttons(bool p, bool v, bool s, bool a, bool n, bool k, bool b, bool q) {
    return ButtonEnabling{p, v, s, a, n, k, b, q};
}

class ButtonEnablingTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonEnablingTest, Table) {
    EXPECT_EQ(ButtonEnablingFor(GetParam().in), GetParam().expected);
}

// Rows to note: with the link down and nothing registered only "new" stays enabled. Order key 0
// blocks the transfer even with the link up. In HV mode only the HV button remains. Pre-run
// enables recording only when calibration is ready. Developer mode enables all eight buttons, even
// with the link down, but once an action is running it grants no more than the running rows allow.
const ButtonCase kButtonCases[] = {
    {"LinkDownNoOrder", Inputs(false, false, false, false, 0, 0, 0),
     Buttons(false, false, false, false, true, false, false, false)},
    {"LinkUpOrderLoadedNotRegistered", Inputs(true, false, false, false, 5, 0, 0),
     Buttons(true, false, false, false, true, false, false, true)},
    {"RegisteredIdleNotCalibrated", Inputs(true, true, false, false, 5, 0, 0),
     Buttons(true, false, false, false, false, true, true, true)},
    {"RegisteredIdleCalibrated", Inputs(true, true, false, true, 5, 0, 0),
     Buttons(true, true, false, false, false, true, true, true)},
    {"Calibrating", Inputs(true, true, false, true, 5, 1, 1),
     Buttons(false, false, false, true, false, false, true, false)},
    {"PreRun", Inputs(true, true, false, true, 5, 2, 1),
     Buttons(true, true, true, true, false, false, true, false)},
    {"PreRunNotCalibrated", Inputs(true, true, false, false, 5, 2, 1),
     Buttons(true, false, false, true, false, false, true, false)},
    {"EnduranceRun", Inputs(true, true, false, true, 5, 3, 1),
     Buttons(false, false, false, true, false, false, true, false)},
    {"HvModeBlocksAllButHv", Inputs(true, true, true, true, 5, 0, 3),
     Buttons(false, false, false, false, false, false, false, true)},
    {"HvModeNotRegistered", Inputs(true, false, true, false, 0, 0, 3),
     Buttons(false, false, false, false, false, false, false, true)},
    {"FaultStatusNoHvButton", Inputs(true, true, false, true, 5, 0, 2),
     Buttons(true, true, false, false, false, true, true, false)},
    {"LinkDownRegisteredFromOldState", Inputs(false, true, false, true, 5, 2, 1),
     Buttons(false, true, true, true, false, false, true, false)},
    {"OrderKeyZeroNoTransfer", Inputs(true, false, false, false, 0, 2, 0),
     Buttons(false, false, false, false, true, false, false, true)},
    {"DeveloperModeEnablesAll", Inputs(false, false, true, false, 0, 3, 2, true),
     Buttons(true, true, true, true, true, true, true, true)},
    // While an action's commands go out only stop and log-off stay, each but its own.
    {"PreRunStartGoingOut",
     Running(Inputs(true, true, false, true, 5, 2, 1), ActionButton::StartRecording),
     Buttons(false, false, false, true, false, false, true, false)},
    {"StopGoingOut", Running(Inputs(true, true, false, true, 5, 2, 1), ActionButton::StopTest),
     Buttons(false, false, false, false, false, false, true, false)},
    {"LogOffGoingOut", Running(Inputs(true, true, false, true, 5, 0, 0), ActionButton::LogOff),
     Buttons(false, false, false, false, false, false, false, false)},
    {"DeveloperModeStillGuardsTheWire",
     Running(Inputs(false, false, true, false, 0, 3, 2, true), ActionButton::TransferParameters),
     Buttons(false, false, false, true, false, false, true, false)},
};

// The name generator turns each row's name into the test name. gtest accepts only letters, digits
// and underscores there, so names must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonEnablingTest, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PowerSupplyButtonTest, VisibilityAndCaption) {
    // -1 hides the button. 0 shows it, but its caption still carries no number; only 3 is appended
    // to "NT = ".
    EXPECT_EQ(PowerSupplyButtonFor(-1), (PowerSupplyButton{false, "NT = "}));
    EXPECT_EQ(PowerSupplyButtonFor(0), (PowerSupplyButton{true, "NT = "}));
    EXPECT_EQ(PowerSupplyButtonFor(3), (PowerSupplyButton{true, "NT = 3"}));
}

// A position counts only when its calibration curve has at least three points and belegung_aktuell
// marks it. Index 4 is position 5; belegung alone is not enough, even with ten points.
TEST(CalibrationReadyTest, NeedsThreePointsOnAnOccupiedPosition) {
    model::TVersuchskopfDaten order;
    EXPECT_FALSE(IsCalibrationReady(order));
    order.eichkurven[4].count = 3; // position 5, not occupied
    EXPECT_FALSE(IsCalibrationReady(order));
    order.belegung_aktuell[4] = true;
    EXPECT_TRUE(IsCalibrationReady(order));
    order.eichkurven[4].count = 2;
    EXPECT_FALSE(IsCalibrationReady(order));
    order.belegung[4] = true; // occupied at creation only does not count
    order.belegung_aktuell[4] = false;
    order.eichkurven[4].count = 10;
    EXPECT_FALSE(IsCalibrationReady(order));
}

// ---- error label ----

struct ErrorCase {
    const char* name;
    int number;
    int sub;
    bool limits_active;
    int mode;
    ErrorLabel expected;
};

class ErrorLabelTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorLabelTest, Table) {
    const ErrorCase& c = GetParam();
    // A previous label, black on white and not blinking, is passed in. None of the expected rows
    // keeps its "alt" text or its colours.
    const ErrorLabel current{"alt", kBlack, kWhite, false};
    // The caller supplies the text for error number 113. Every other number gets an empty text, so
    // any other text in the results comes from the rule itself.
    const QString text = c.number == 113 ? QStringLiteral("Delta I") : QString();
    EXPECT_EQ(ErrorLabelFor(current, c.number, c.sub, c.limits_active, c.mode, text), c.expected);
}

const QString kInactive = QStringLiteral("Versuchsüberwachung inaktiv!");

// Sub-codes as the table shows them: 205 gives " 5", 150 gives " 50", 100 gives " 100", 200 gives
// " 0", and 0 gives no suffix. An error is shown even with monitoring off. With no error and
// limits off, idle and calibration stay empty, pre-run shows the inactive text steady, and an
// endurance run blinks. A negative number counts as no error.
const ErrorCase kErrorCases[] = {
    {"Sub205", 113, 205, true, 3, {"Delta I 5", kButtonFace, kRed, false}},
    {"Sub150", 113, 150, true, 3, {"Delta I 50", kButtonFace, kRed, false}},
    {"Sub100", 113, 100, true, 3, {"Delta I 100", kButtonFace, kRed, false}},
    {"Sub200", 113, 200, true, 3, {"Delta I 0", kButtonFace, kRed, false}},
    {"Sub0", 113, 0, true, 3, {"Delta I", kButtonFace, kRed, false}},
    {"ErrorWinsOverMonitoringOff", 113, 1, false, 3, {"Delta I 1", kButtonFace, kRed, false}},
    {"NoErrorLimitsOn", 0, 0, true, 3, {"", kButtonFace, kRed, false}},
    {"NoErrorIdleLimitsOff", 0, 0, false, 0, {"", kButtonFace, kRed, false}},
    {"NoErrorCalibrationLimitsOff", 0, 0, false, 1, {"", kButtonFace, kRed, false}},
    {"PreRunLimitsOffSteady", 0, 0, false, 2, {kInactive, kRed, kWhite, false}},
    {"EnduranceLimitsOffBlinks", 0, 7, false, 3, {kInactive, kBlack, kWhite, true}},
    {"NegativeNumberCountsAsNone", -4, 0, true, 0, {"", kButtonFace, kRed, false}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ErrorLabelTest, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             return std::string(info.param.name);
                         });

// The blink step only swaps white-on-red with red-on-button-face. Any other colour pair, and any
// label that is not blinking, comes back unchanged.
TEST(ErrorLabelBlinkTest, TogglesWhiteAndRedOnly) {
    const ErrorLabel white_on_red{kInactive, kRed, kWhite, true};
    const ErrorLabel red_on_face{kInactive, kButtonFace, kRed, true};
    EXPECT_EQ(BlinkStep(white_on_red), red_on_face);
    EXPECT_EQ(BlinkStep(red_on_face), white_on_red);
    const ErrorLabel black{kInactive, kYellow, kBlack, true};
    EXPECT_EQ(BlinkStep(black), black);
    const ErrorLabel steady{kInactive, kRed, kWhite, false};
    EXPECT_EQ(BlinkStep(steady), steady);
}

TEST(ErrorLabelBlinkTest, RefreshDuringEnduranceRunKeepsTheBlinkPhase) {
    // When the label built this way is passed back in after one blink step, it comes back
    // unchanged. A status reply between two steps therefore does not reset the phase, and two
    // steps return to the same colours.
    ErrorLabel label = ErrorLabelFor({}, 0, 0, false, 3, {});
    ASSERT_TRUE(label.blinking);
    const ErrorLabel first = label;
    label = BlinkStep(label);
    ASSERT_NE(label.font, first.font);
    // A status reply arrives between two blink steps: the colours stay where they are.
    EXPECT_EQ(ErrorLabelFor(label, 0, 0, false, 3, {}), label);
    EXPECT_EQ(BlinkStep(BlinkStep(label)), label);
}

// ---- test panel and state colour ----

struct PanelCase {
    bool registered;
    int order_key;
    int plant;
    int mode;
    TestPanel expected;
};

class TestPanelTest : public testing::TestWithParam<PanelCase> {};

TEST_P(TestPanelTest, Table) {
    const PanelCase& c = GetParam();
    // kFuchsia goes in as a colour argument. The rows expect it for calibration mode and for the
    // two rows with order key 0, one registered under plant status 3 and one not registered.
    EXPECT_EQ(TestPanelFor(c.registered, c.order_key, c.plant, c.mode, kFuchsia), c.expected);
}

// The state colour by plant status and mode: 0 gives silver; 1 gives gray for mode 0, yellow for 2
// and lime for 3; 2 gives red. Not registered with order key 5 keeps the first flag true but shows
// button face and clears the last flag.
INSTANTIATE_TEST_SUITE_P(Cases, TestPanelTest,
                         testing::Values(PanelCase{true, 5, 0, 0, {true, kSilver, true}},
                                         PanelCase{true, 5, 1, 0, {true, kGray, true}},
                                         PanelCase{true, 5, 1, 1, {true, kFuchsia, true}},
                                         PanelCase{true, 5, 1, 2, {true, kYellow, true}},
                                         PanelCase{true, 5, 1, 3, {true, kLime, true}},
                                         PanelCase{true, 5, 2, 3, {true, kRed, true}},
                                         PanelCase{true, 0, 3, 3, {true, kFuchsia, true}},
                                         PanelCase{false, 0, 1, 3, {false, kFuchsia, false}},
                                         PanelCase{false, 5, 1, 3, {true, kButtonFace, false}}));

// ---- CAN bus status ----

TEST(CanStatusTest, GroupsOfTenAndColour) {
    // 55 characters, and the first case appends one more. The shown text groups them in tens
    // joined by spaces, with the six fives in the last group. Short inputs come back with trailing
    // spaces, as each row shows.
    const QString text = QStringLiteral("0000000000111111111122222222223333333333444444444455555");
    const struct {
        QString in;
        QString shown;
        Rgb colour;
    } cases[] = {
        {text + "5", "0000000000 1111111111 2222222222 3333333333 4444444444 555555", kWhite},
        {"AB", "AB     ", kWhite},
        {"", "     ", kWhite},
        {"12+4", "12+4     ", kYellow},
        {"1?", "1?     ", kYellow},
        {"F", "F     ", kRed},
        {"0+00F00000?", "0+00F00000 ?    ", kRed},
        {"f", "f     ", kWhite},
    };
    // The colour is white by default and yellow when "+" or "?" appears. An uppercase "F" makes it
    // red, even next to "?". A lowercase "f" stays white.
    for (const auto& c : cases) {
        const CanStatusDisplay d = CanStatusFor(c.in);
        EXPECT_EQ(d.text, c.shown) << c.in.toStdString();
        EXPECT_EQ(d.colour, c.colour) << c.in.toStdString();
    }
}

// ---- string panels ----

TEST(StringDisplayTest, ValuesPanelsAndAlarms) {
    // The third string's value 0xFFFF checks four uppercase hex digits. String 1's 300 becomes
    // "012C", padded to four digits. A zero character shows as an empty text. 0.06 rounds to
    // "0,1".
    std::array<link::StringLiveValues, 3> strings{};
    strings[0] = {30.14, 28.5, 300, 'A', 12};
    strings[1] = {-2, 0, 0, 0, 0.06};
    strings[2] = {0, 0, 0xFFFF, 'c', 0};

    // Active string 2 is strings[1], so only that panel takes the kLime colour passed in. Active
    // string 0 highlights no panel, and a down link turns every panel into a default
    // StringDisplay.
    const auto up = StringDisplaysFor(true, 2, kLime, strings);
    EXPECT_EQ(up[0], (StringDisplay{kButtonFace, "30,1", "28,5", "12,0", "A", "012C", true}));
    EXPECT_EQ(up[1], (StringDisplay{kLime, "-2,0", "0,0", "0,1", "", "0000", false}));
    EXPECT_EQ(up[2], (StringDisplay{kButtonFace, "0,0", "0,0", "0,0", "c", "FFFF", true}));

    const auto none_active = StringDisplaysFor(true, 0, kLime, strings);
    for (const StringDisplay& d : none_active)
        EXPECT_EQ(d.panel_colour, kButtonFace);

    const auto down = StringDisplaysFor(false, 2, kLime, strings);
    for (const StringDisplay& d : down)
        EXPECT_EQ(d, StringDisplay());
}

// ---- device group displays ----

TEST(GroupDisplayTest, ArgumentsOfAllThirtySixPositions) {
    // Each slot value is position index × 100 + slot, so every expected number names its source.
    // For position 14 (index 13), slot 13 gives the state code 1313 and slot 18 gives the coolant
    // flow 1318.
    LiveBenchState s = StateWith(1, 2);
    s.active_device = 14;
    for (int p = 0; p < 36; ++p)
        for (int slot = 0; slot < link::kDeviceSlots; ++slot)
            s.devices[p].values[slot] = p * 100 + slot;
    model::PerPosition<bool> occupied{};
    occupied[13] = true; // position 14
    occupied[35] = true; // position 36

    // Occupied positions take picture index 2 from the argument; free position 1 gets 0 and zero
    // values. Only the active device 14 blinks, while position 36 is occupied but still.
    const auto all = GroupDisplaysFor(s, occupied, 2);
    const GroupDisplayArgs& p14 = all[13];
    EXPECT_TRUE(p14.blinking);
    EXPECT_FALSE(p14.endurance);
    EXPECT_FALSE(p14.vm_mode);
    EXPECT_EQ(p14.picture_index, 2);
    EXPECT_EQ(p14.state_code, 1313);
    EXPECT_DOUBLE_EQ(p14.tmax_a, 1300);
    EXPECT_DOUBLE_EQ(p14.tmin_a, 1301);
    EXPECT_DOUBLE_EQ(p14.tmax_b, 1302);
    EXPECT_DOUBLE_EQ(p14.tmin_b, 1303);
    EXPECT_DOUBLE_EQ(p14.tmax_kk, 1304);
    EXPECT_DOUBLE_EQ(p14.vf_start, 1306);
    EXPECT_DOUBLE_EQ(p14.vf_end, 1307);
    EXPECT_DOUBLE_EQ(p14.vm_start, 1308);
    EXPECT_DOUBLE_EQ(p14.vm_end, 1309);
    EXPECT_DOUBLE_EQ(p14.tvm_start, 1310);
    EXPECT_DOUBLE_EQ(p14.tvm_end, 1311);
    EXPECT_DOUBLE_EQ(p14.gate_current, 1314);
    EXPECT_DOUBLE_EQ(p14.gate_voltage, 1315);
    EXPECT_DOUBLE_EQ(p14.coolant_flow, 1318);

    EXPECT_FALSE(all[35].blinking);
    EXPECT_EQ(all[35].picture_index, 2);
    EXPECT_DOUBLE_EQ(all[35].coolant_flow, 3518);
    EXPECT_EQ(all[0].picture_index, 0); // free position: the display goes blank
    EXPECT_DOUBLE_EQ(all[0].tmax_a, 0);

    // Blinking only while the plant runs; endurance follows the operating mode.
    const struct {
        int plant, mode;
        bool blinking, endurance;
    } cases[] = {
        {1, 3, true, true}, {0, 3, false, true}, {2, 2, false, false}, {3, 1, false, false}};
    for (const auto& c : cases) {
        s.plant_status = c.plant;
        s.operating_mode = c.mode;
        // Here the position is passed 1-based as 14 with occupied true and picture 3. Every row
        // expects 3 back whatever the plant status and mode.
        const GroupDisplayArgs a = GroupDisplayFor(14, s, true, 3);
        EXPECT_EQ(a.blinking, c.blinking) << c.plant << "/" << c.mode;
        EXPECT_EQ(a.endurance, c.endurance) << c.plant << "/" << c.mode;
        EXPECT_EQ(a.picture_index, 3);
    }
}

} // namespace
} // namespace prx::bench
