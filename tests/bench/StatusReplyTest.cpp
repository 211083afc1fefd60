/*
 * Feeds DecodeStatusReply the comma-separated payloads built from StatusReplyText.h and checks
 * where each field lands and how it is scaled. It also checks what short, malformed, extra or
 * empty input yields: missing and malformed numbers read 0 and decoding carries on, except in the
 * smoke detector field. The last test checks which reply route RouteForLetter gives each letter.
 */
#include "link/StatusReply.h"
#include "StatusReplyText.h"
#include "link/ReplyRoute.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace prx::link {
namespace {

using Slot = DeviceLiveValues::Slot;

QStringList FullFields() {
    return test::StatusFields();
}

QString Payload(const QStringList& fields) {
    return test::StatusPayload(fields);
}

TEST(StatusReplyTest, FullReplyTakesEveryFieldWithItsScale) {
    const QStringList fields = FullFields();
    // Every check below depends on the field positions, so a list of the wrong length would shift
    // them all.
    ASSERT_EQ(fields.size(), kStatusReplyFields);
    const StatusReply r = DecodeStatusReply(Payload(fields));

    EXPECT_EQ(r.time_text, "20231204153012");
    EXPECT_EQ(r.plant_status, 1);
    EXPECT_EQ(r.operating_mode, 3);
    EXPECT_EQ(r.controller_order_key, 42);
    EXPECT_TRUE(r.calibration_waiting);
    EXPECT_EQ(r.active_string, 2);
    EXPECT_EQ(r.active_device, 17);
    EXPECT_EQ(r.error_number, 113);
    EXPECT_EQ(r.error_sub_number, 205);
    // Field 11 is copied as raw text, not parsed.
    EXPECT_EQ(r.can_status, fields[10]);
    // Field 12, "10", gives one flag per character: '1' sets smoke_detector_ok and '0' leaves
    // smoke_alarm false.
    EXPECT_EQ(r.smoke_detector_ok, true);
    EXPECT_EQ(r.smoke_alarm, false);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.controller_cycle_count, 123456);
    EXPECT_EQ(r.controller_record_count, 789);
    EXPECT_EQ(r.device_position, 17);
    EXPECT_TRUE(r.HasValidDevicePosition());

    const auto& v = r.device.values;
    // Fields 16 to 28 are divided by ten: "251" reads 25.1 and "-52" reads -5.2.
    EXPECT_DOUBLE_EQ(v[Slot::kTempMaxA], 25.1);
    EXPECT_DOUBLE_EQ(v[Slot::kTempMinA], -5.2);
    EXPECT_DOUBLE_EQ(v[Slot::kTempMaxB], 24.3);
    EXPECT_DOUBLE_EQ(v[Slot::kTempMinB], 20.1);
    EXPECT_DOUBLE_EQ(v[Slot::kTempMaxKk], 30.5);
    EXPECT_DOUBLE_EQ(v[Slot::kTempMinKk], 29.9);
    EXPECT_DOUBLE_EQ(v[Slot::kVfStart], 654.3);
    EXPECT_DOUBLE_EQ(v[Slot::kVfEnd], 601.2);
    EXPECT_DOUBLE_EQ(v[Slot::kVmStart], 432.1);
    EXPECT_DOUBLE_EQ(v[Slot::kVmEnd], 410.0);
    EXPECT_DOUBLE_EQ(v[Slot::kTvmStart], 155.5);
    EXPECT_DOUBLE_EQ(v[Slot::kTvmEnd], 144.4);
    EXPECT_DOUBLE_EQ(v[Slot::kDeltaTvm], 11.1);
    EXPECT_EQ(r.device.StateCode(), 3);
    EXPECT_DOUBLE_EQ(v[Slot::kGateCurrent], 12.5);
    // Field 31, "15000", is taken unscaled.
    EXPECT_DOUBLE_EQ(v[Slot::kGateVoltage], 15000);
    // Fields 32 and 33 are divided by a million: "1234567" reads 1.234567 and "2500000" reads 2.5.
    EXPECT_DOUBLE_EQ(v[Slot::kRthA], 1.234567);
    EXPECT_DOUBLE_EQ(v[Slot::kRthB], 2.5);
    EXPECT_DOUBLE_EQ(v[Slot::kCoolantFlow], 8.5);

    // Field 35 stays an integer. Fields 36 to 38 are divided by ten: "2505" reads 250.5 and "215"
    // reads 21.5.
    EXPECT_EQ(r.gate_voltage, 14500);
    EXPECT_DOUBLE_EQ(r.total_current, 250.5);
    EXPECT_DOUBLE_EQ(r.bench_voltage, 12.3);
    EXPECT_DOUBLE_EQ(r.water_temperature, 21.5);
    for (int s = 0; s < kStrings; ++s) {
        SCOPED_TRACE(s);
        // String s starts at field 39 + 5·s, so string 1 reads field 44, where "302" gives 30.2.
        EXPECT_DOUBLE_EQ(r.strings[s].flow_temperature, 30.1 + 0.1 * s);
        EXPECT_DOUBLE_EQ(r.strings[s].return_temperature, 28.5 + 0.1 * s);
        EXPECT_DOUBLE_EQ(r.strings[s].coolant_flow, 12.0 + 0.1 * s);
    }
    // Alarm words come from fields 41, 46 and 51 unscaled.
    EXPECT_EQ(r.strings[0].alarm_word, 300);
    EXPECT_EQ(r.strings[1].alarm_word, 0);
    EXPECT_EQ(r.strings[2].alarm_word, 65535);
    // Fields 42, 47 and 52 are taken as character codes: 65 gives 'A', 66 gives 'B', and 0 gives
    // the null character.
    EXPECT_EQ(r.strings[0].mode_char, 'A');
    EXPECT_EQ(r.strings[1].mode_char, 'B');
    EXPECT_EQ(r.strings[2].mode_char, 0);
    EXPECT_EQ(r.power_supply_count, 3);
}

// Short and malformed replies: nothing fails, missing or malformed numbers read 0, and a
// non-digit in the smoke detector field ends the decoding there.
struct DecodeCase {
    // The name becomes the gtest case name, so each entry needs a unique identifier-like name.
    const char* name;
    std::function<QString()> payload;
    std::function<void(const StatusReply&)> check;
};

// n is one-based, matching the field numbers in StatusReplyText.h.
QString WithField(int n, const QString& value) {
    QStringList f = FullFields();
    f[n - 1] = value;
    return Payload(f);
}

// Keeps only the leading count fields, which simulates a reply that stops early.
QString FirstFields(int count) {
    return Payload(FullFields().mid(0, count));
}

class StatusReplyDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(StatusReplyDecodeTest, Decodes) {
    GetParam().check(DecodeStatusReply(GetParam().payload()));
}

const DecodeCase kDecodeCases[] = {
    {"Empty", [] { return QString(); },
     [](const StatusReply& r) {
         EXPECT_TRUE(r.time_text.isEmpty());
         EXPECT_EQ(r.plant_status, 0);
         EXPECT_EQ(r.smoke_detector_ok, false);
         EXPECT_EQ(r.smoke_alarm, false);
         EXPECT_TRUE(r.complete);
         EXPECT_EQ(r.controller_record_count, 0);
         EXPECT_EQ(r.power_supply_count, 0);
         EXPECT_FALSE(r.HasValidDevicePosition());
     }},
    {"TwoFields", [] { return FirstFields(2); },
     [](const StatusReply& r) {
         EXPECT_EQ(r.time_text, "20231204153012");
         EXPECT_EQ(r.plant_status, 1);
         EXPECT_EQ(r.operating_mode, 0);
         EXPECT_TRUE(r.complete);
         // Device values not present keep the defaults of a fresh DeviceLiveValues.
         EXPECT_EQ(r.device.values, DeviceLiveValues().values);
     }},
    {"EndsAfterRecordCount", [] { return FirstFields(14); },
     [](const StatusReply& r) {
         EXPECT_TRUE(r.complete);
         EXPECT_EQ(r.controller_record_count, 789);
         EXPECT_EQ(r.device_position, 0);
         EXPECT_DOUBLE_EQ(r.total_current, 0);
         EXPECT_EQ(r.strings[2], StringLiveValues());
     }},
    {"EndsInsideString2", [] { return FirstFields(44); },
     [](const StatusReply& r) {
         EXPECT_DOUBLE_EQ(r.strings[1].flow_temperature, 30.2);
         EXPECT_DOUBLE_EQ(r.strings[1].return_temperature, 0);
         EXPECT_EQ(r.power_supply_count, 0);
     }},
    {"MalformedNumbersReadZero", [] { return WithField(2, "x1"); },
     [](const StatusReply& r) {
         EXPECT_EQ(r.plant_status, 0);
         EXPECT_EQ(r.operating_mode, 3);
         EXPECT_TRUE(r.complete);
     }},
    {"DecimalPointInScaledFieldReadsZero", [] { return WithField(36, "25.5"); },
     [](const StatusReply& r) { EXPECT_DOUBLE_EQ(r.total_current, 0); }},
    {"NegativeScaled", [] { return WithField(38, "-15"); },
     [](const StatusReply& r) { EXPECT_DOUBLE_EQ(r.water_temperature, -1.5); }},
    {"SmokeFieldLetterFirstAbandons", [] { return WithField(12, "x0"); },
     [](const StatusReply& r) {
         EXPECT_FALSE(r.complete);
         EXPECT_FALSE(r.smoke_detector_ok.has_value());
         EXPECT_FALSE(r.smoke_alarm.has_value());
         EXPECT_EQ(r.error_sub_number, 205); // before the field: taken
         EXPECT_TRUE(r.can_status.startsWith("0123"));
         EXPECT_EQ(r.controller_cycle_count, 0); // after it: not taken
         EXPECT_EQ(r.controller_record_count, 0);
         EXPECT_EQ(r.power_supply_count, 0);
     }},
    {"SmokeFieldLetterSecondAbandonsAfterFirst", [] { return WithField(12, "1?"); },
     [](const StatusReply& r) {
         EXPECT_FALSE(r.complete);
         EXPECT_EQ(r.smoke_detector_ok, true);
         EXPECT_FALSE(r.smoke_alarm.has_value());
         EXPECT_EQ(r.controller_record_count, 0);
     }},
    {"SmokeFieldBlankAbandons", [] { return WithField(12, " 1"); },
     [](const StatusReply& r) { EXPECT_FALSE(r.complete); }},
    {"SmokeFieldAnyDigitIsTrue", [] { return WithField(12, "92"); },
     [](const StatusReply& r) {
         EXPECT_EQ(r.smoke_detector_ok, true);
         EXPECT_EQ(r.smoke_alarm, true);
         EXPECT_TRUE(r.complete);
     }},
    {"SmokeFieldOneCharacter", [] { return WithField(12, "0"); },
     [](const StatusReply& r) {
         EXPECT_EQ(r.smoke_detector_ok, false);
         EXPECT_EQ(r.smoke_alarm, false);
         EXPECT_TRUE(r.complete);
         EXPECT_EQ(r.controller_record_count, 789);
     }},
    {"SmokeFieldEmptyReadsZeroAndGoesOn", [] { return WithField(12, ""); },
     [](const StatusReply& r) {
         EXPECT_TRUE(r.complete);
         EXPECT_EQ(r.controller_record_count, 789);
     }},
    {"DevicePositionOutOfRange", [] { return WithField(15, "37"); },
     [](const StatusReply& r) {
         EXPECT_EQ(r.device_position, 37);
         EXPECT_FALSE(r.HasValidDevicePosition());
     }},
    {"DevicePositionZero", [] { return WithField(15, "0"); },
     [](const StatusReply& r) { EXPECT_FALSE(r.HasValidDevicePosition()); }},
    {"CalibrationWaitingOnlyForOne", [] { return WithField(6, "2"); },
     [](const StatusReply& r) { EXPECT_FALSE(r.calibration_waiting); }},
    {"ExtraFieldsIgnored", [] { return Payload(FullFields()) + ",99,98"; },
     [](const StatusReply& r) {
         EXPECT_EQ(r.power_supply_count, 3);
         EXPECT_TRUE(r.complete);
     }},
    {"OnlyCommas", [] { return QString(60, QLatin1Char(',')); },
     [](const StatusReply& r) {
         EXPECT_TRUE(r.complete);
         EXPECT_EQ(r.controller_order_key, 0);
         EXPECT_DOUBLE_EQ(r.device.values[Slot::kRthA], 0);
     }},
    {"AlarmWordKeepsLow16Bits", [] { return WithField(41, "65537"); },
     [](const StatusReply& r) { EXPECT_EQ(r.strings[0].alarm_word, 1); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatusReplyDecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             return std::string(info.param.name);
                         });

// Letters are case-sensitive: 'Z' and 'D' route while 'z' and 'd' give Nothing. Digits,
// punctuation and the blank also give Nothing.
TEST(ReplyRouteTest, EveryLetterGoesWhereTheBenchExpects) {
    const QString poll_at_once = QStringLiteral("ABCFGKLQRSTV");
    const QString nothing = QStringLiteral("HIJMNOPUWXYzad1#?; ");
    EXPECT_EQ(RouteForLetter(u'Z'), ReplyRoute::Status);
    EXPECT_EQ(RouteForLetter(u'D'), ReplyRoute::CycleRecord);
    EXPECT_EQ(RouteForLetter(u'E'), ReplyRoute::Calibration);
    for (QChar c : poll_at_once)
        EXPECT_EQ(RouteForLetter(c), ReplyRoute::PollAtOnce) << c.toLatin1();
    for (QChar c : nothing)
        EXPECT_EQ(RouteForLetter(c), ReplyRoute::Nothing) << c.toLatin1();
}

} // namespace
} // namespace prx::link
