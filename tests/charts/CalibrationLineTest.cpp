/*
 * Tests CalibrationLine, which writes a point as "position;temperature;millivolts" with a decimal
 * comma, one temperature decimal and whole millivolts. It also tests ParseCalibrationLine, which
 * reads a line back into an optional point. The parse cases set the reader's limits: comma or
 * point decimals, spaces around fields, a sign on the numbers, extra trailing fields, and
 * everything else refused. The last test ties both together: a written line reads back with its
 * voltage rounded.
 */
#include "charts/CalibrationLine.h"

#include "veklib/TextToolkit.h"

#include <gtest/gtest.h>

#include <optional>

namespace prx::charts {
namespace {

TEST(CalibrationLineTest, WritesPositionTemperatureOneDecimalAndWholeMillivolts) {
    const struct {
        CalibrationPoint point;
        const char* line;
    } cases[] = {
        {{5, 112.5, 612.4}, "5;112,5;612"},
        {{36, -5, 700.6}, "36;-5,0;701"},
        {{1, 150, 450}, "1;150,0;450"},
        {{12, 20.04, 1000.2}, "12;20,0;1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibrationLine(c.point), QString::fromUtf8(c.line));
}

TEST(CalibrationLineTest, DecimalCommaWhateverTheStationSeparator) {
    // The CSV export may be set to another decimal character; the calibration file keeps
    // its own format so it reads back on every station.
    const QChar before = veklib::DecimalSeparator();
    // A semicolon as decimal character would split the fields, so this is the harshest setting.
    veklib::SetDecimalSeparator(u';');
    const QString line = CalibrationLine({5, 112.5, 612.4});
    // The station-wide separator is restored before the check, so later tests see it back whatever
    // this result.
    veklib::SetDecimalSeparator(before);
    EXPECT_EQ(line, QStringLiteral("5;112,5;612"));
}

struct ParseCase {
    const char* line;
    std::optional<CalibrationPoint> point;
};

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, ReadsCommaOrPointAndRejectsWhatItCannotRead) {
    const ParseCase& c = GetParam();
    EXPECT_EQ(ParseCalibrationLine(QString::fromUtf8(c.line)), c.point) << c.line;
}

// A short name for the refused cases below.
constexpr std::nullopt_t kNone = std::nullopt;

// Accepted: a leading zero in the position, ",5" and "450." and a plus sign on the voltage.
// Refused: a sign, decimal or overflow in the position, thousands grouping, units, exponents, Inf,
// NaN, an inner minus, and other separators such as the header, commas or tabs.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCases,
    ::testing::Values(
        // Good lines.
        ParseCase{"5;112,5;612", CalibrationPoint{5, 112.5, 612}},
        ParseCase{"5;112.5;612.4", CalibrationPoint{5, 112.5, 612.4}},
        ParseCase{" 7 ; 20,0 ; 450 ", CalibrationPoint{7, 20, 450}},
        ParseCase{"36;-12,5;+450", CalibrationPoint{36, -12.5, 450}},
        ParseCase{"1;20;450;Kommentar", CalibrationPoint{1, 20, 450}},
        ParseCase{"01;,5;450.", CalibrationPoint{1, 0.5, 450}},
        ParseCase{"9;0;0", CalibrationPoint{9, 0, 0}},
        // Position outside 1..36 or not an integer.
        ParseCase{"0;20;450", kNone}, ParseCase{"37;20;450", kNone}, ParseCase{"-1;20;450", kNone},
        ParseCase{"5.0;20;450", kNone}, ParseCase{"+5;20;450", kNone}, ParseCase{"x;20;450", kNone},
        ParseCase{"99999999999;20;450", kNone},
        // Numbers that cannot be read.
        ParseCase{"5;abc;450", kNone}, ParseCase{"5;20;", kNone}, ParseCase{"5;;450", kNone},
        ParseCase{"5;20", kNone}, ParseCase{"5", kNone}, ParseCase{"", kNone},
        ParseCase{"5;1,2,3;450", kNone}, ParseCase{"5;1.234,5;450", kNone},
        ParseCase{"5;20 °C;450", kNone}, ParseCase{"5;,;450", kNone}, ParseCase{"5;-;450", kNone},
        ParseCase{"5;Inf;450", kNone}, ParseCase{"5;NaN;450", kNone}, ParseCase{"5;1e3;450", kNone},
        ParseCase{"5;20;4-50", kNone},
        // Another format altogether.
        ParseCase{"Position;Temperatur;Spannung", kNone}, ParseCase{"5,112.5,612.4", kNone},
        ParseCase{"5\t112,5\t612", kNone}));

TEST(CalibrationLineTest, WrittenLineReadsBackRounded) {
    const CalibrationPoint measured{17, 87.3, 612.4};
    // 87.3 survives with its one decimal, while 612.4 comes back as 612.
    EXPECT_EQ(ParseCalibrationLine(CalibrationLine(measured)), (CalibrationPoint{17, 87.3, 612}));
}

} // namespace
} // namespace prx::charts
