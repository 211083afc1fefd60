/*
 * Builds each controller command from an order and its settings and checks it field by field: "P"
 * parameters, "G" gate voltages, "L" references, "C" calibration curves, "V"/"S"/"K" run starts,
 * "EA" and the fixed single-letter commands. Every command is a word, comma-separated fields and a
 * closing ";", which Parse splits again so a test can name a field by its number. Decimal values
 * are scaled and rounded half to even, so several inputs are picked to land on exactly .5 after
 * scaling. SampleOrder is the common starting point that each test then changes.
 */
#include "link/CommandBuilders.h"

#include "link/CommandSettings.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace prx::link {
namespace {

using model::PositionIndex;
using model::TVersuchskopfDaten;

// The command word, its fields and the closing ";" taken apart again, so a test can name
// the field it means by its number.
struct Parsed {
    QString word;
    QStringList fields;
};

Parsed Parse(const QString& command, int word_length) {
    EXPECT_TRUE(command.endsWith(u';')) << command.toStdString();
    Parsed p;
    p.word = command.left(word_length);
    // The body runs from after the word up to, but not including, the final ";". For "C17,1;" with
    // a word length of 1 this gives "17,1".
    const QString body = command.mid(word_length, command.size() - word_length - 1);
    // Splitting an empty string would give one empty field, so a command with no fields parses to
    // an empty list instead.
    p.fields = body.isEmpty() ? QStringList() : body.split(u',');
    return p;
}

QStringList Repeat(const QString& text, int times) {
    QStringList list;
    for (int i = 0; i < times; ++i)
        list.append(text);
    return list;
}

// An order whose every parameter differs from the next, so a field out of place shows.
TVersuchskopfDaten SampleOrder() {
    TVersuchskopfDaten o;
    o.auftragkey = 17;
    o.versuchsnr = QStringLiteral("V-17");
    o.gesamtzyklusanzahl = 50000;
    o.anzahlzyklenbisher = 1234;
    o.anzahldatensaetze = 99;
    o.wasserkuehlung = 2;
    o.kuehltemperatur = {25, 30, 35};
    o.zuheizen = true;
    o.zuheizen_leistung = {10, 20, 30};
    // 12.75 and 12.25 scale by ten to 127.5 and 122.5, and their expected texts are 128 and 122.
    // Both round half to even, so each goes a different way.
    o.laststrom = {12.75, 12.25, 100};
    o.messstrom = 10.5;
    o.messpunkt_manfang = 10;
    o.messpunkt_lanfang = 20;
    o.lastdauer = {0.6, 1.5, 0};
    o.lastpause = {0.1, 2, 0.15};
    o.delta_tvm_epsilon = 2;
    o.grenzen_aktiv = true;
    o.delta_i_ot = 5.5;
    o.tc_ot = 160;
    o.vgate_ot = 16000;
    o.vgate_ut = 10000;
    o.igate_ot = 1.25;
    o.vfanstieg_proz_ot = 50;
    o.delta_tvm_kontrolle = true;
    o.delta_tvm_ot = 1.5;
    o.rth_anstieg_proz_ot = 49.5;
    o.durchfluss_ot = 36;
    o.durchfluss_ut = 2;
    o.durchfluss_ot_teil = 35.5;
    o.durchfluss_ut_teil = 2.5;
    o.durchflusskontrolle = true;
    o.tempdioden_verwenden = 1;
    o.bauteilart = 2;
    o.master_bt = 3;
    o.gatespannung_max = 12000;
    o.gatespannung_min = 8500;
    o.gatespannungregelgroesse = 50;
    o.gatespannung_off = 45;
    // Each position's gate voltage is 10000 plus its number, so position p shows up as 1000p in
    // "G". A shifted field shows at once.
    for (int p = 1; p <= model::kPositionCount; ++p)
        o.gatespannungen_bt[PositionIndex(p)] = 10000 + p;
    o.tempzuordnung = model::DefaultTemperatureChannels();
    return o;
}

// ---- "P" ----

TEST(ParametersCommandTest, AllFieldsInOrderWithTheirScales) {
    const QString command = ParametersCommand(SampleOrder(), CommandSettings{});
    // Most decimals go out times ten: 10.5 is sent as "10", 5.5 as "6", 1.25 as "12" and 49.5 as
    // "50", all rounded half to even. Fields 28 and 29 carry the gate test limits unscaled, one of
    // them negative.
    const QStringList expected = {"17",    "50000", "1234", "99",    "2",    "300", "250",  "300",
                                  "350",   "100",   "200",  "300",   "128",  "122", "1000", "10",
                                  "10",    "20",    "6",    "15",    "0",    "1",   "20",   "2",
                                  "20",    "25",    "0",    "10000", "-200", "1",   "6",    "1600",
                                  "16000", "10000", "12",   "50",    "15",   "50",  "360",  "20",
                                  "355",   "25",    "100",  "50",    "1"};
    // Guards the table itself: a missed or extra literal would otherwise make the comparison below
    // fail with a less clear message.
    ASSERT_EQ(expected.size(), 45);
    const Parsed p = Parse(command, 1);
    EXPECT_EQ(p.word, "P");
    EXPECT_EQ(p.fields, expected);
}

struct ParameterSwitchCase {
    const char* name;
    std::function<void(TVersuchskopfDaten&, CommandSettings&)> change;
    // Field numbers count from 1 as a protocol reader would, so the test indexes with field - 1.
    std::vector<std::pair<int, const char*>> fields; // field number (from 1), text
};

class ParameterSwitchCases : public ::testing::TestWithParam<ParameterSwitchCase> {};

TEST_P(ParameterSwitchCases, SwitchesDecideTheirFields) {
    TVersuchskopfDaten order = SampleOrder();
    CommandSettings settings;
    GetParam().change(order, settings);
    const Parsed p = Parse(ParametersCommand(order, settings), 1);
    // A switch may change a field's value but never the count of fields: the command stays 45
    // fields long.
    ASSERT_EQ(p.fields.size(), 45);
    for (const auto& [field, text] : GetParam().fields)
        EXPECT_EQ(p.fields[field - 1], text) << "field " << field;
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, ParameterSwitchCases,
    ::testing::Values(
        ParameterSwitchCase{"HeatingOffSendsZeroPower",
                            [](TVersuchskopfDaten& o, CommandSettings&) {
                                o.zuheizen = false;
                                // Nonzero powers are set while heating is off, so the zeros prove
                                // that the switch overrides the values rather than the values
                                // happening to be zero.
                                o.zuheizen_leistung = {80, 90, 100};
                            },
                            {{10, "0"}, {11, "0"}, {12, "0"}}},
        ParameterSwitchCase{"HeatingOnSendsPowerTimesTen",
                            [](TVersuchskopfDaten& o, CommandSettings&) {
                                o.zuheizen_leistung = {80, 90, 100};
                            },
                            {{10, "800"}, {11, "900"}, {12, "1000"}}},
        ParameterSwitchCase{
            "FlowControlOffSendsZeroDelay",
            [](TVersuchskopfDaten& o, CommandSettings&) { o.durchflusskontrolle = false; },
            {{43, "0"}}},
        ParameterSwitchCase{"FlowControlOnSendsTheConfiguredDelay",
                            [](TVersuchskopfDaten&, CommandSettings& s) {
                                // 12.25 s × 10 is 122.5, sent as "122" by the same rounding half
                                // to even.
                                s.durchflusskontrolle_aktiv_nach_s = 12.25;
                            },
                            {{43, "122"}}},
        ParameterSwitchCase{
            "DeltaTvmControlOffSendsZeroLimit",
            [](TVersuchskopfDaten& o, CommandSettings&) { o.delta_tvm_kontrolle = false; },
            {{37, "0"}}},
        ParameterSwitchCase{
            "LimitsOffFlagZero",
            [](TVersuchskopfDaten& o, CommandSettings&) { o.grenzen_aktiv = false; },
            {{30, "0"}}},
        ParameterSwitchCase{
            "SettingsGoToTheirFields",
            [](TVersuchskopfDaten&, CommandSettings& s) {
                // Each setting lands in its own field: 45 s bypass → 450, 3.75 × 10 = 37.5 → 38,
                // and the undercurrent delay 0.25 × 10 = 2.5 → 2.
                s.kuehlung_bypass_ab_s = 45;
                s.delta_tempregeln = 3.75;
                s.eichwerte_berechnung = 2;
                s.gatetest_limit_igbt = 9000;
                s.gatetest_limit_mosfet = -150;
                s.unterstrom_nach_s = 0.25;
            },
            {{6, "450"}, {26, "38"}, {27, "2"}, {28, "9000"}, {29, "-150"}, {44, "2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- "G" ----

TEST(GateVoltagesCommandTest, KeyMasterPositionsAndLimits) {
    // The field order is key, master position, one voltage per position, then maximum, minimum,
    // control variable and off value. With 36 positions that makes 2 + 36 + 4 = 42 fields.
    QStringList expected = {"17", "3"};
    for (int p = 1; p <= model::kPositionCount; ++p)
        expected.append(QString::number(10000 + p));
    expected << "12000"
             << "8500"
             << "50"
             << "45";
    const Parsed p = Parse(GateVoltagesCommand(SampleOrder()), 1);
    EXPECT_EQ(p.word, "G");
    EXPECT_EQ(p.fields.size(), 42);
    EXPECT_EQ(p.fields, expected);
}

// ---- "L" ----

constexpr double kUnknown = model::kNoReference;

// Chart data in which every position has references, position p: RTH A 0.1 + p/1000,
// RTH B 0.2 + p/1000, VF end 600 + p.
model::TChartDaten AllReferencesKnown() {
    model::TChartDaten data;
    for (int p = 1; p <= model::kPositionCount; ++p) {
        model::TKanaldaten& k = data.kanaele[PositionIndex(p)];
        // Each reference depends on p, so the block of every position can be told apart. Position
        // 4, for example, reads 104000, 204000, 6040.
        k.rth_a_referenz = 0.1 + p / 1000.0;
        k.rth_b_referenz = 0.2 + p / 1000.0;
        k.vf_ende_referenz = 600 + p;
    }
    return data;
}

TEST(ReferenceValuesCommandTest, ThreeScaledValuesPerPosition) {
    TVersuchskopfDaten order = SampleOrder();
    order.belegung_aktuell.fill(true);
    model::TChartDaten data = AllReferencesKnown();
    // Halves of the decimal value go to even at × 1 000 000 and × 10.
    data.kanaele[0] = {};
    // The Rth references go out times 1 000 000 and VF times 10. 0.1234565 becomes 123456.5 →
    // 123456, 0.0001265 becomes 126.5 → 126, and 612.45 becomes 6124.5 → 6124.
    data.kanaele[0].rth_a_referenz = 0.1234565;
    data.kanaele[0].rth_b_referenz = 0.0001265;
    data.kanaele[0].vf_ende_referenz = 612.45;

    const std::optional<QString> command = ReferenceValuesCommand(order, data);
    ASSERT_TRUE(command.has_value());
    const Parsed p = Parse(*command, 1);
    EXPECT_EQ(p.word, "L");
    // The key plus three fields for each of the 36 positions is 1 + 108 = 109. Position p holds
    // fields 3p − 1 to 3p + 1.
    ASSERT_EQ(p.fields.size(), 109);
    EXPECT_EQ(p.fields[0], "17");
    EXPECT_EQ(p.fields.mid(1, 3), (QStringList{"123456", "126", "6124"}));
    // Position 36: fields 107 to 109.
    EXPECT_EQ(p.fields.mid(106, 3), (QStringList{"136000", "236000", "6360"}));
}

struct ReferenceCase {
    const char* name;
    bool occupied;                // position 5 occupied?
    double rth_a, rth_b, vf_ende; // references of position 5
    bool sent;
};

class ReferenceCases : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceCases, UnknownReferencesOfAnOccupiedPositionWithholdTheCommand) {
    const ReferenceCase& c = GetParam();
    TVersuchskopfDaten order = SampleOrder();
    order.belegung_aktuell[PositionIndex(1)] = true;
    // Only positions 1 and 5 are set here. The cases decide whether position 5 counts as occupied.
    order.belegung_aktuell[PositionIndex(5)] = c.occupied;
    model::TChartDaten data = AllReferencesKnown();
    data.kanaele[PositionIndex(5)].rth_a_referenz = c.rth_a;
    data.kanaele[PositionIndex(5)].rth_b_referenz = c.rth_b;
    data.kanaele[PositionIndex(5)].vf_ende_referenz = c.vf_ende;

    const std::optional<QString> command = ReferenceValuesCommand(order, data);
    // A single unknown or NaN reference of an occupied position withholds the whole command. For a
    // free position the same values go out as zeros.
    ASSERT_EQ(command.has_value(), c.sent);
    if (!command) return;
    const Parsed p = Parse(*command, 1);
    ASSERT_EQ(p.fields.size(), 109);
    // Position 5 holds fields 14 to 16; position 4 and 6 are untouched.
    EXPECT_EQ(p.fields.mid(13, 3), (QStringList{"0", "0", "0"}));
    // The neighbours keep their own scaled references, whatever position 5 holds.
    EXPECT_EQ(p.fields.mid(10, 3), (QStringList{"104000", "204000", "6040"}));
    EXPECT_EQ(p.fields.mid(16, 3), (QStringList{"106000", "206000", "6060"}));
}

INSTANTIATE_TEST_SUITE_P(
    References, ReferenceCases,
    ::testing::Values(ReferenceCase{"OccupiedAllUnknown", true, kUnknown, kUnknown, kUnknown,
                                    false},
                      ReferenceCase{"OccupiedRthBUnknown", true, 0.2, kUnknown, 610, false},
                      ReferenceCase{"OccupiedVfNotANumber", true, 0.2, 0.3,
                                    std::numeric_limits<double>::quiet_NaN(), false},
                      ReferenceCase{"FreeAllUnknown", false, kUnknown, kUnknown, kUnknown, true},
                      ReferenceCase{"FreeVfUnknown", false, 0.2, 0.3, kUnknown, true},
                      ReferenceCase{"FreeMinusInfinity", false, -kUnknown, 0.3, 610, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReferenceValuesCommandTest, TestWithoutEvaluatedCyclesSendsNoL) {
    TVersuchskopfDaten order = SampleOrder();
    order.belegung_aktuell[PositionIndex(12)] = true;
    model::TChartDaten data;
    // After the reset no position has evaluated references, and position 12 is occupied.
    model::ResetChartData(data);
    EXPECT_FALSE(ReferenceValuesCommand(order, data).has_value());

    // Nothing occupied: the controller gets zeros for every position.
    order.belegung_aktuell.fill(false);
    const std::optional<QString> command = ReferenceValuesCommand(order, data);
    ASSERT_TRUE(command.has_value());
    // Same reset data, but with no position occupied the unknown references turn into 108 zeros
    // after the key.
    EXPECT_EQ(Parse(*command, 1).fields, QStringList{"17"} + Repeat("0", 108));
}

// ---- "C" ----

model::TEichkurve Curve(std::initializer_list<std::pair<double, double>> points) {
    model::TEichkurve curve;
    for (const auto& [t, u] : points) {
        // Points are stored in the order given, and count is the number of points filled.
        curve.temperatures[static_cast<size_t>(curve.count)] = t;
        curve.voltages[static_cast<size_t>(curve.count)] = u;
        ++curve.count;
    }
    return curve;
}

TEST(CalibrationCurveCommandsTest, OneCommandPerCurveOfMoreThanOnePointAscending) {
    TVersuchskopfDaten order = SampleOrder();
    order.belegung_aktuell[PositionIndex(2)] = true; // one point only
    // A curve of one point is not sent, even for an occupied position.
    order.eichkurven[PositionIndex(2)] = Curve({{150, 450}});
    // Position 7 is free but calibrated: it is sent all the same.
    order.eichkurven[PositionIndex(7)] = Curve({{150.25, 450.35}, {20, 612.4}});
    order.eichkurven[PositionIndex(1)] = Curve({{150, 450.5}, {90, 530}, {20.05, 612.45}});

    const QStringList commands = CalibrationCurveCommands(order);
    // The fields are key, position, point count, then temperature and voltage pairs, each times
    // ten. 150.25 → 1502.5 → 1502, 450.35 → 4503.5 → 4504 and 612.45 → 6124. Position 1 comes
    // before position 7 although it was filled later.
    EXPECT_EQ(commands,
              (QStringList{"C17,1,3,1500,4505,900,5300,200,6124;", "C17,7,2,1502,4504,200,6124;"}));
}

TEST(CalibrationCurveCommandsTest, NoCurvesNoCommands) {
    TVersuchskopfDaten order = SampleOrder();
    order.belegung_aktuell.fill(true);
    order.eichkurven[PositionIndex(36)] = Curve({{20, 600}});
    EXPECT_TRUE(CalibrationCurveCommands(order).isEmpty());
}

TEST(CalibrationCurveCommandsTest, DamagedCountNeverReadsBeyondFiftyPoints) {
    model::TEichkurve curve;
    for (int i = 0; i < model::kMaxCalibrationPoints; ++i) {
        curve.temperatures[static_cast<size_t>(i)] = i;
        curve.voltages[static_cast<size_t>(i)] = 100 + i;
    }
    // The stored count lies far beyond the array's 50 points. The command must cap it rather than
    // read past the arrays.
    curve.count = 1000;
    const Parsed p = Parse(CalibrationCurveCommand(5, 9, curve), 1);
    // With the count capped at 50, the command has 3 + 2 × 50 = 103 fields. The last voltage is
    // 100 + 49 = 149, sent ×10 as "1490".
    ASSERT_EQ(p.fields.size(), 3 + 2 * model::kMaxCalibrationPoints);
    EXPECT_EQ(p.fields[2], "50");
    EXPECT_EQ(p.fields.last(), "1490");
}

// ---- "V", "S", "K" ----

TVersuchskopfDaten TwoIgbtsOnChannelsFiveAndSix() {
    TVersuchskopfDaten order = SampleOrder();
    // Regulation letter C maps to index 2, which follows the key in "V", "S" and "K".
    order.regelung = u'C';
    order.bauteilart = 2;
    order.belegung_aktuell[PositionIndex(1)] = true;
    order.belegung_aktuell[PositionIndex(2)] = true;
    // Two occupied positions of kind 2 on temperature channels 5 and 6. Lists() expects exactly
    // these in the first two slots of each list.
    order.tempzuordnung[PositionIndex(1)] = 5;
    order.tempzuordnung[PositionIndex(2)] = 6;
    // A channel of a free position never reaches the controller.
    order.tempzuordnung[PositionIndex(3)] = 9;
    return order;
}

QString Lists() {
    // First the type list, then the channel list, each with 36 entries. Free positions get 0,
    // which is why position 3's channel 9 never appears.
    return QStringLiteral(",2,2") + Repeat(",0", 34).join(QString()) + QStringLiteral(",5,6") +
           Repeat(",0", 34).join(QString());
}

TEST(RunStartCommandTest, PreRunAndRecordingCarryModeTypesAndChannels) {
    const TVersuchskopfDaten order = TwoIgbtsOnChannelsFiveAndSix();
    EXPECT_EQ(PreRunStartCommand(order), QStringLiteral("V17,2") + Lists() + u';');
    EXPECT_EQ(RecordingStartCommand(order), QStringLiteral("S17,2") + Lists() + u';');
    // The key, the mode and two lists of 36 entries give 2 + 72 = 74 fields.
    EXPECT_EQ(Parse(PreRunStartCommand(order), 1).fields.size(), 74);
}

TEST(RunStartCommandTest, RegulationModeIndex) {
    const struct {
        char16_t letter;
        int index;
    } cases[] = {{u'A', 0}, {u'B', 1}, {u'C', 2}, {u'D', 3}, {u'E', 4}, {u'F', 5},
                 {u'c', 2}, {u'G', 0}, {u'0', 0}, {u' ', 0}, {0, 0}};
    // Letters A to F map to 0 to 5, and lowercase c also gives 2. Any other character, including
    // NUL, falls back to 0.
    for (const auto& c : cases)
        EXPECT_EQ(RegulationModeIndex(QChar(c.letter)), c.index) << int(c.letter);
}

TEST(RunStartCommandTest, DeviceKindThatIsNoDigitIsSentAsNoDevice) {
    TVersuchskopfDaten order = TwoIgbtsOnChannelsFiveAndSix();
    // A device kind of 12 is not a single digit, so every occupied position is sent as 0. Kind 3
    // is sent as it stands.
    order.bauteilart = 12;
    EXPECT_TRUE(TypeList(order).startsWith(QStringLiteral(",0,0,0")));
    order.bauteilart = 3;
    EXPECT_TRUE(TypeList(order).startsWith(QStringLiteral(",3,3,0")));
}

TEST(CalibrationStartCommandTest, RunValuesSettingsAndLists) {
    CalibrationRunValues run;
    run.start = 120.5; // rounded half to even: 120
    run.step = 10.4;
    run.end = 21.5;       // 22
    run.tau_s = 20.25;    // × 10: 202
    run.cycle_s = 0.5015; // × 1000: 502
    run.single = true;
    CommandSettings settings;
    settings.eichkurve_tempdiff_max_obenunten = 25;
    settings.eichkurve_single_temp_proz_offs = 3;

    const QString command = CalibrationStartCommand(TwoIgbtsOnChannelsFiveAndSix(), run, settings);
    // Temperatures are rounded half to even as they stand: 120.5 → 120, 21.5 → 22. τ goes out
    // times 10 (202.5 → 202) and the cycle time times 1000 (501.5 → 502). Then come the two
    // settings and the single flag.
    EXPECT_EQ(command, QStringLiteral("K17,120,10,22,202,502,25,3,1") + Lists() + u';');
    // The key, five run values, two settings and the flag make 9 fields, plus the two lists of 36
    // entries, for 81 in all.
    EXPECT_EQ(Parse(command, 1).fields.size(), 81);

    run.single = false;
    // The single flag is field 9, so index 8 after parsing.
    EXPECT_EQ(
        Parse(CalibrationStartCommand(TwoIgbtsOnChannelsFiveAndSix(), run, settings), 1).fields[8],
        "0");
}

// ---- "EA", polls, clock, stop, log off, HV ----

TEST(PowerSupplyCountCommandTest, SentOnlyWhileTheFeatureIsOn) {
    const struct {
        int count;
        std::optional<const char*> command;
        int count_after;
    } cases[] = {{5, "EA0;", 0}, {100, "EA0;", 0},       {4, "EA4;", 4},        {1, "EA1;", 1},
                 {0, "EA0;", 0}, {-1, std::nullopt, -1}, {-7, std::nullopt, -7}};
    for (const auto& c : cases) {
        // Counts 1 to 4 are sent and kept as they are. Above 4 the command is "EA0;" and the count
        // becomes 0. Zero sends "EA0;". A negative count sends nothing and stays unchanged.
        const PowerSupplySend send = PowerSupplyCountCommand(c.count);
        EXPECT_EQ(send.count, c.count_after) << c.count;
        ASSERT_EQ(send.command.has_value(), c.command.has_value()) << c.count;
        if (c.command) {
            EXPECT_EQ(*send.command, QString::fromLatin1(*c.command)) << c.count;
        }
    }
}

TEST(SimpleCommandTest, FixedTexts) {
    // The clock command writes a two-digit year, then month, day, hour, minute and second, each
    // padded to two digits. 2009-01-02 03:04:05 reads 090102030405.
    const QDateTime now(QDate(2023, 12, 4), QTime(15, 30, 12));
    const std::pair<QString, const char*> cases[] = {
        {StatusPollCommand(), "Z;"},
        {FetchRecordCommand(), "D;"},
        {FetchCalibrationCommand(), "E;"},
        {SetClockCommand(now), "T231204153012;"},
        {SetClockCommand(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5))), "T090102030405;"},
        {StopTestCommand(), "A;"},
        {LogOffCommand(), "B;"},
        {HvModeCommand(true), "Q0,1,0;"},
        {HvModeCommand(false), "Q0,1,1;"},
    };
    // In "Q" the last field is inverted: HV mode on sends 0 and off sends 1.
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(command, QString::fromLatin1(expected));
}

} // namespace
} // namespace prx::link
