// Command parsing and reply building of the simulated controller.

#include "BenchCommands.h"
#include "sim/BenchOrder.h"
#include "sim/CommandParser.h"
#include "sim/ReplyEncoder.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace prx::sim {
namespace {

using sim_test::ReplyFields;

// Each inner list of fields belongs to the command at the same place in words, so both lists
// always have the same length; a command with no fields, such as "Z;", adds an empty list rather
// than a list holding one empty string.
struct TakeCase {
    const char* buffer;
    QList<QByteArray> words;         // commands taken, in order
    QList<QList<QByteArray>> fields; // their fields
    const char* rest;                // what stays in the buffer
};

// GoogleTest calls this overload to show a parameter in its output; only the input buffer is
// printed, with CR and LF written as escapes so that a case like "\r\n Z;\r\n" stays on one
// readable line.
void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << '"';
    for (const char* p = c.buffer; *p; ++p) {
        if (*p == '\r') {
            *os << "\\r";
        } else if (*p == '\n') {
            *os << "\\n";
        } else {
            *os << *p;
        }
    }
    *os << '"';
}

// The fixture is empty and exists only to carry TakeCase through GetParam.
class TakeCommandTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeCommandTest, CutsCommandsOutOfTheStream) {
    const TakeCase& c = GetParam();
    QByteArray buffer(c.buffer);
    QList<QByteArray> words;
    QList<QList<QByteArray>> fields;
    // TakeCommand removes what it consumes from buffer and returns an empty result once no
    // complete command is left, so the loop drains every command and leaves behind exactly the
    // text compared with rest below.
    while (const auto command = CommandParser::TakeCommand(buffer)) {
        words << command->word;
        fields << command->fields;
    }
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(fields, c.fields);
    EXPECT_EQ(buffer, QByteArray(c.rest));
}

// The cases pin down the framing. ';' ends a command. Leading CR, LF and spaces and empty commands
// (";;") are skipped. Text without ';' stays in the buffer, as does trailing whitespace after the
// last ';'. The word is the leading run of capital letters ("EA2;" gives word EA and field 2).
// Lowercase text ("z;") therefore yields an empty word with the text as its field. An empty field
// between commas is kept.
INSTANTIATE_TEST_SUITE_P(
    Examples, TakeCommandTest,
    ::testing::Values(TakeCase{"Z;", {"Z"}, {{}}, ""}, TakeCase{"D;", {"D"}, {{}}, ""},
                      TakeCase{"T231204153012;", {"T"}, {{"231204153012"}}, ""},
                      TakeCase{"EA2;", {"EA"}, {{"2"}}, ""},
                      TakeCase{"Q0,1,1;", {"Q"}, {{"0", "1", "1"}}, ""},
                      TakeCase{"C1,,3;", {"C"}, {{"1", "", "3"}}, ""},
                      TakeCase{"Z;D;E;", {"Z", "D", "E"}, {{}, {}, {}}, ""},
                      TakeCase{"\r\n Z;\r\n", {"Z"}, {{}}, "\r\n"},
                      TakeCase{";;Z;", {"Z"}, {{}}, ""}, TakeCase{"P1,2", {}, {}, "P1,2"},
                      TakeCase{"Z;P1,2", {"Z"}, {{}}, "P1,2"}, TakeCase{"z;", {""}, {{"z"}}, ""},
                      TakeCase{"ZZ;", {"ZZ"}, {{}}, ""}));

// The input has no ';' and is one byte longer than kMaxPendingBytes, so it is longer than the
// parser is allowed to hold.
TEST(TakeCommandTest, DropsAnEndlessTextWithoutTerminator) {
    QByteArray buffer(CommandParser::kMaxPendingBytes + 1, 'x');
    EXPECT_FALSE(CommandParser::TakeCommand(buffer));
    // The whole oversized buffer is discarded, not kept for a terminator that may never come.
    EXPECT_TRUE(buffer.isEmpty());
    buffer = "Z;";
    // After the discard a normal command is taken again, so dropping the text leaves no state
    // behind that blocks later input.
    EXPECT_TRUE(CommandParser::TakeCommand(buffer));
}

TEST(ParseIntTest, AcceptsOnlyDecimalIntegers) {
    // Only an optional sign followed by digits passes. Empty text, a lone sign, a trailing letter,
    // a decimal point and a leading space are all refused. A 19-digit value is expected to be
    // refused even though it would fit in qint64, while a 12-digit one passes.
    const std::vector<std::pair<const char*, std::optional<qint64>>> cases = {
        {"12", 12},
        {"-7", -7},
        {"+5", 5},
        {"0", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1a", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1234567890123456789", std::nullopt},
        {"123456789012", 123456789012}};
    // The text is streamed with each failure so the failing case can be told apart.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CommandParser::ParseInt(text), expected) << text;
    }
}

// Every reply ends in '#' after its command letter. An unknown command answers with '?'. An error
// answers with 'E' and the error number.
TEST(ReplyEncoderTest, FramesErrorAndUnknownForms) {
    EXPECT_EQ(UnknownReply('X'), "X?#");
    EXPECT_EQ(ErrorReply('D', 107), "DE107#");
    EXPECT_EQ(ErrorReply('E', 104), "EE104#");
    EXPECT_EQ(FrameReply('P', "7"), "P7#");
}

// Scaled multiplies by the factor and rounds to the nearest integer. 12.75 times 10 is 127.5,
// which goes up to 128. 12.74 gives 127.4, which becomes 127. -3.26 gives -32.6, which becomes
// -33. 0.8123456 times 1e6 gives 812345.6, which becomes 812346. NaN comes out as 0.
TEST(ReplyEncoderTest, ScalesRoundToTheNearestInteger) {
    EXPECT_EQ(Scaled(12.75, 10), 128);
    EXPECT_EQ(Scaled(12.74, 10), 127);
    EXPECT_EQ(Scaled(-3.26, 10), -33);
    EXPECT_EQ(Scaled(0.8123456, 1e6), 812346);
    EXPECT_EQ(Scaled(std::numeric_limits<double>::quiet_NaN(), 10), 0);
}

// The fixed local time built here appears in the replies as a 14-digit field running from year to
// second, for example field 1 of the status reply and field 2 of a record.
qint64 Dec4At1530() {
    return BenchTimeMs(QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)));
}

// Each value differs from the others, so every expected reply field can be traced to exactly one
// source. For example, 81.26 times 10 gives "813", 1071.26 gives "10713", 0.6543219 times 1e6
// gives "654322", and 15003.4 times 1 gives "15003".
DeviceValues DistinctDevice() {
    DeviceValues d;
    d.temp_max_a = 81.26;
    d.temp_min_a = 30.1;
    d.temp_max_b = 60.2;
    d.temp_min_b = 28.3;
    d.temp_max_kk = 40.4;
    d.temp_min_kk = 27.5;
    d.vf_start = 1071.26;
    d.vf_end = 1099.94;
    d.vm_start = 610.5;
    d.vm_end = 512.3;
    d.tvm_start = 29.9;
    d.tvm_end = 78.8;
    d.delta_tvm = 48.9;
    d.state_code = 3;
    d.gate_current_ua = 3.14;
    d.gate_voltage_mv = 15003.4;
    d.rth_a = 0.6543219;
    d.rth_b = 0.9123456;
    d.flow_lpm = 1.23;
    return d;
}

TEST(ReplyEncoderTest, StatusReplyCarriesEveryFieldInItsScale) {
    StatusSnapshot s;
    s.clock_ms = Dec4At1530();
    s.plant_status = 1;
    s.mode = 3;
    s.order_key = 4711;
    s.calibration_waiting = true;
    s.active_string = 2;
    s.active_device = 14;
    s.error_number = 112;
    s.error_sub = 114;
    // The CAN status is passed through as raw text, expected unchanged as field 11.
    s.can_status = QByteArray(56, '1');
    s.smoke_ok = true;
    s.smoke_alarm = false;
    s.cycle_count = 123456;
    s.record_count = 789;
    s.device_position = 14;
    s.device = DistinctDevice();
    s.gate_setting = 15000;
    s.total_current_a = 150.04;
    s.voltage_v = 13.26;
    s.water_temp = 18.44;
    // Each string contributes five fields (39 to 43 for the first). The two temperatures and the
    // flow are scaled by 10, and the middle value is printed as is. The character is written as
    // its character code, so 'D' gives "68" and 'V' gives "86".
    s.strings[0] = {25.1, 25.6, 0, 'D', 8.04};
    s.strings[1] = {26.1, 26.6, 300, 'V', 7.96};
    s.strings[2] = {27.1, 27.6, 0, 'I', 8.0};
    s.power_supplies = 3;

    // The reply must start with the 'Z' word and end with '#' before its fields can be split.
    const QByteArray reply = StatusReply(s);
    ASSERT_TRUE(reply.startsWith('Z'));
    ASSERT_TRUE(reply.endsWith('#'));
    const QList<QByteArray> f = ReplyFields(reply);
    ASSERT_EQ(f.size(), kStatusFieldCount);
    // Numbers are 1-based field positions. Fields 4, 50 and 53 are not checked. Field 12 reads
    // "10" from smoke_ok true followed by smoke_alarm false. Field 36 is 150.04 times 10, which is
    // "1500".
    const std::vector<std::pair<int, QByteArray>> expected = {{1, "20231204153012"},
                                                              {2, "1"},
                                                              {3, "3"},
                                                              {5, "4711"},
                                                              {6, "1"},
                                                              {7, "2"},
                                                              {8, "14"},
                                                              {9, "112"},
                                                              {10, "114"},
                                                              {11, QByteArray(56, '1')},
                                                              {12, "10"},
                                                              {13, "123456"},
                                                              {14, "789"},
                                                              {15, "14"},
                                                              {16, "813"},
                                                              {17, "301"},
                                                              {18, "602"},
                                                              {19, "283"},
                                                              {20, "404"},
                                                              {21, "275"},
                                                              {22, "10713"},
                                                              {23, "10999"},
                                                              {24, "6105"},
                                                              {25, "5123"},
                                                              {26, "299"},
                                                              {27, "788"},
                                                              {28, "489"},
                                                              {29, "3"},
                                                              {30, "31"},
                                                              {31, "15003"},
                                                              {32, "654322"},
                                                              {33, "912346"},
                                                              {34, "12"},
                                                              {35, "15000"},
                                                              {36, "1500"},
                                                              {37, "133"},
                                                              {38, "184"},
                                                              {39, "251"},
                                                              {40, "256"},
                                                              {41, "0"},
                                                              {42, "68"},
                                                              {43, "80"},
                                                              {44, "261"},
                                                              {45, "266"},
                                                              {46, "300"},
                                                              {47, "86"},
                                                              {48, "80"},
                                                              {49, "271"},
                                                              {51, "0"},
                                                              {52, "73"},
                                                              {54, "3"}};
    // Positions are 1-based, so f.at(n - 1) is used.
    for (const auto& [n, text] : expected)
        EXPECT_EQ(f.at(n - 1), text) << "field " << n;
}

// With has_measurement set, the record carries all 34 fields.
TEST(ReplyEncoderTest, MeasurementRecordHas34FieldsInTheirScales) {
    BenchRecord r;
    r.order_key = 4711;
    r.time_ms = Dec4At1530();
    r.record_number = 12;
    r.cycle = 5000;
    r.event = 4;
    r.position = 14;
    r.string = 2;
    r.has_measurement = true;
    r.device = DistinctDevice();
    r.gate_setting = 15000;
    r.string_flow_lpm = 8.04;
    r.total_current_a = 100.0;
    r.voltage_v = 13.26;
    r.flow_temp = 25.1;
    r.return_temp = 25.6;
    r.water_temp = 18.44;

    const QList<QByteArray> f = ReplyFields(RecordReply(r));
    ASSERT_EQ(f.size(), kMeasurementFieldCount);
    // Most device values keep the scales of the status reply, but their order differs. Here
    // state_code is field 26, after the two rth fields, while in the status reply it is field 29,
    // before the gate current. The flow 8.04 becomes "80" and the total current 100.0 becomes
    // "1000".
    const std::vector<std::pair<int, QByteArray>> expected = {{1, "4711"},    {2, "20231204153012"},
                                                              {3, "12"},      {4, "5000"},
                                                              {5, "4"},       {6, "14"},
                                                              {7, "2"},       {8, "813"},
                                                              {13, "275"},    {14, "10713"},
                                                              {15, "10999"},  {19, "788"},
                                                              {20, "489"},    {21, "0"},
                                                              {22, "31"},     {23, "15003"},
                                                              {24, "654322"}, {25, "912346"},
                                                              {26, "3"},      {27, "15000"},
                                                              {28, "12"},     {29, "80"},
                                                              {30, "1000"},   {31, "133"},
                                                              {32, "251"},    {33, "256"},
                                                              {34, "184"}};
    for (const auto& [n, text] : expected)
        EXPECT_EQ(f.at(n - 1), text) << "field " << n;
}

// With has_measurement left unset, the record shrinks to key, time, record number, cycle and
// event, followed by two zero fields.
TEST(ReplyEncoderTest, EventRecordHasSevenFields) {
    BenchRecord r;
    r.order_key = 4711;
    r.time_ms = Dec4At1530();
    r.record_number = 13;
    r.cycle = 5000;
    r.event = 6;
    EXPECT_EQ(RecordReply(r), "D4711,20231204153012,13,5000,6,0,0#");
}

// The three expected texts are fields 37 and 38, which are the slots of position 19, and field 73.
struct CalibrationCase {
    const char* name;
    bool last;
    bool point_at_19;
    QByteArray field37, field38, field73;
};

void PrintTo(const CalibrationCase& c, std::ostream* os) {
    *os << c.name;
}

class CalibrationReplyTest : public ::testing::TestWithParam<CalibrationCase> {};

// Each of the 36 positions takes two fields, temperature then voltage, both times 10, at fields
// 2n-1 and 2n. Field 73 is the last-set flag.
TEST_P(CalibrationReplyTest, PairsPositionsAndMarksTheLastSet) {
    const CalibrationCase& c = GetParam();
    CalibrationSet set;
    set.temperature[0] = 25.04;
    set.voltage[0] = 612.44;
    set.temperature[35] = 25.1;
    set.voltage[35] = 598.06;
    // Index 18 is position 19. 25.2 and 605.0 become "252" and "6050" in fields 37 and 38.
    if (c.point_at_19) {
        set.temperature[18] = 25.2;
        set.voltage[18] = 605.0;
    }
    set.last = c.last;
    const QList<QByteArray> f = ReplyFields(CalibrationReply(set));
    // 36 pairs plus one flag gives 73 fields.
    ASSERT_EQ(f.size(), 73);
    EXPECT_EQ(f.at(0), "250"); // position 1: fields 1 and 2
    EXPECT_EQ(f.at(1), "6124");
    EXPECT_EQ(f.at(2), "0"); // position 2 has no point
    EXPECT_EQ(f.at(3), "0");
    EXPECT_EQ(f.at(70), "251"); // position 36: fields 71 and 72
    EXPECT_EQ(f.at(71), "5981");
    // In the Last case the test expects field 37 to read "1" as well as field 73, although no
    // point was set at position 19.
    EXPECT_EQ(f.at(36), c.field37);
    EXPECT_EQ(f.at(37), c.field38);
    EXPECT_EQ(f.at(72), c.field73);
}

// The lambda names each instance after its case name, so results read Cases/Last rather than
// Cases/2.
INSTANTIATE_TEST_SUITE_P(Cases, CalibrationReplyTest,
                         ::testing::Values(CalibrationCase{"Running", false, false, "0", "0", "0"},
                                           CalibrationCase{"RunningWith19", false, true, "252",
                                                           "6050", "0"},
                                           CalibrationCase{"Last", true, false, "1", "0", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields are the key, the mode, then 36 device types, then 36 channels: 74 values in all.
TEST(RunProfileTest, ReadsTheRegulationModeTypeAndChannelLists) {
    // Regulation mode "C", device type 2 on positions 1 and 2, channels 5 and 6.
    QByteArray text = "V7,2,2,2";
    for (int i = 0; i < 34; ++i)
        text += ",0";
    text += ",5,6";
    for (int i = 0; i < 34; ++i)
        text += ",0";
    // Parse is given the text of one command without ';', not a stream.
    const SimCommand command = CommandParser::Parse(text);
    ASSERT_EQ(command.word, "V");
    QList<qint64> values;
    // Int takes a 1-based field number. It is dereferenced without a check because every field
    // here is numeric.
    for (int n = 1; n <= command.fields.size(); ++n)
        values << *command.Int(n);
    const auto profile = RunProfile::FromFields(values);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->key, 7);
    EXPECT_EQ(profile->regulation_mode, 2);
    EXPECT_EQ(profile->types[0], 2);
    EXPECT_EQ(profile->types[1], 2);
    EXPECT_EQ(profile->types[2], 0);
    EXPECT_EQ(profile->channels[0], 5);
    EXPECT_EQ(profile->channels[1], 6);
    EXPECT_EQ(profile->channels[35], 0);
    // With 73 values FromFields refuses, so the full count is required.
    values.removeLast();
    EXPECT_FALSE(RunProfile::FromFields(values));
}

// The values are sent as scaled integers, and FromFields scales them back.
TEST(OrderParametersTest, TakesScaledValuesFromTheirFields) {
    sim_test::OrderText o;
    o.key = 9;
    o.total_cycles = 1000;
    o.cycles_so_far = 10;
    o.record_count = 3;
    o.load_current_a = {12.75, 50, 60.5};
    o.load_s = {1.5, 2, 3};
    o.pause_s = {2.5, 3, 4};
    o.limits_active = true;
    QByteArray text = sim_test::ParameterCommand(o);
    // The last character of the built command is cut before Parse, so that Parse sees the same
    // form as in the V test above.
    text.chop(1);
    const SimCommand command = CommandParser::Parse(text);
    QList<qint64> values;
    for (int n = 1; n <= command.fields.size(); ++n)
        values << *command.Int(n);
    const auto p = OrderParameters::FromFields(values);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->key, 9);
    EXPECT_EQ(p->total_cycles, 1000);
    EXPECT_EQ(p->cycles_so_far, 10);
    EXPECT_EQ(p->record_count, 3);
    // 12.75 is scaled to 128, so it reads back as 12.8, not 12.75. 60.5 survives exactly as 605.
    EXPECT_DOUBLE_EQ(p->load_current_a[0], 12.8); // sent as 128
    EXPECT_DOUBLE_EQ(p->load_current_a[2], 60.5);
    EXPECT_DOUBLE_EQ(p->load_s[0], 1.5);
    EXPECT_DOUBLE_EQ(p->pause_s[2], 4.0);
    // This field and the two rise limits are not set on o above, so their expected values come
    // from what OrderText and ParameterCommand supply when left unset.
    EXPECT_DOUBLE_EQ(p->measuring_current_ma, 100);
    EXPECT_TRUE(p->limits_active);
    EXPECT_DOUBLE_EQ(p->vf_rise_limit_pct, 5);
    EXPECT_DOUBLE_EQ(p->rth_rise_limit_pct, 20);
    // Dropping one value makes FromFields refuse the whole list.
    values.removeLast();
    EXPECT_FALSE(OrderParameters::FromFields(values));
}

// Each point is a pair of temperature and voltage.
TEST(CurveTest, InterpolatesTemperatureFromVoltageAndExtendsBeyondTheEnds) {
    CurvePoints points = {{25, 600}, {125, 400}, {75, 500}};
    // The points are listed out of order and must be sorted by voltage before interpolation.
    SortByVoltage(points);
    // Between points the temperature is linear: 450 lies midway between 500 and 400, giving 100.
    // Beyond the ends the nearest segment is extended at -0.5 degrees per volt, so 650 gives 25 -
    // 25 = 0 and 350 gives 125 + 25 = 150.
    const std::vector<std::pair<double, double>> cases = {{600, 25}, {500, 75}, {450, 100},
                                                          {550, 50}, {650, 0},  {350, 150}};
    for (const auto& [voltage, temperature] : cases) {
        EXPECT_NEAR(*TemperatureFromCurve(points, voltage), temperature, 1e-9) << voltage;
    }
    // A single point defines no slope, so no temperature is returned.
    EXPECT_FALSE(TemperatureFromCurve({{25, 600}}, 600));
}

} // namespace
} // namespace prx::sim
