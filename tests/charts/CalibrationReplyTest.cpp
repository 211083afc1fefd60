/*
 * Tests DecodeCalibrationReply, which turns a calibration reply's comma-separated payload into
 * MeasuredPoints. The payload holds 36 temperature/voltage pairs in tenths, one per position, then
 * the run-finished field. Payload builds such a text from integer tenths. A pair is a point only
 * when both of its numbers are nonzero, and only "1" in the field after the pairs finishes the
 * run. Short or damaged payloads give points only where a whole pair could be read.
 */
#include "charts/CalibrationReply.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>

namespace prx::charts {
namespace {

// A calibration reply payload: 36 pairs (× 10), zero where `pairs` has none, then the
// run-finished field.
QString Payload(const std::map<int, std::pair<int, int>>& pairs, const QString& finished) {
    QStringList fields;
    // Temperature then voltage for each position in order, so with the finished field the payload
    // has 2 × 36 + 1 = 73 fields.
    for (int position = 1; position <= model::kPositionCount; ++position) {
        const auto it = pairs.find(position);
        fields << QString::number(it == pairs.end() ? 0 : it->second.first)
               << QString::number(it == pairs.end() ? 0 : it->second.second);
    }
    fields << finished;
    return fields.join(u',');
}

TEST(DecodeCalibrationReplyTest, PairsByPositionDividedByTen) {
    const MeasuredPoints points = DecodeCalibrationReply(
        Payload({{1, {1125, 6124}}, {19, {1, 4500}}, {36, {-50, 7006}}}, QStringLiteral("0")));
    for (int position = 1; position <= model::kPositionCount; ++position) {
        const MeasuredPair& pair = points.pairs[model::PositionIndex(position)];
        const bool expected_point = position == 1 || position == 19 || position == 36;
        EXPECT_EQ(pair.IsPoint(), expected_point) << position;
    }
    // Index 0 is position 1: 1125 tenths are 112.5 °C and 6124 are 612.4 mV.
    EXPECT_DOUBLE_EQ(points.pairs[0].temperature, 112.5);
    EXPECT_DOUBLE_EQ(points.pairs[0].voltage, 612.4);
    // Index 18 is position 19, whose single tenth gives 0.1 °C.
    EXPECT_DOUBLE_EQ(points.pairs[18].temperature, 0.1);
    EXPECT_DOUBLE_EQ(points.pairs[35].temperature, -5.0);
    EXPECT_DOUBLE_EQ(points.pairs[35].voltage, 700.6);
    EXPECT_FALSE(points.run_finished);
}

TEST(DecodeCalibrationReplyTest, RunFinishedIsTheFieldAfterThePairs) {
    const struct {
        const char* finished;
        bool expected;
    } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"", false}, {"x", false}};
    for (const auto& c : cases) {
        // Position 19's temperature 0.1 °C travels as "1" in field 37; it is a value,
        // not the end of the run.
        const MeasuredPoints points =
            DecodeCalibrationReply(Payload({{19, {1, 4500}}}, QString::fromLatin1(c.finished)));
        EXPECT_EQ(points.run_finished, c.expected) << c.finished;
    }
}

TEST(DecodeCalibrationReplyTest, PairWithOneZeroIsNoPoint) {
    const MeasuredPoints points = DecodeCalibrationReply(
        Payload({{2, {0, 6000}}, {3, {200, 0}}, {4, {200, 6000}}}, QStringLiteral("1")));
    // Position 2 has a zero temperature and position 3 a zero voltage, so neither is a point;
    // position 4 has both.
    EXPECT_FALSE(points.pairs[1].IsPoint());
    EXPECT_FALSE(points.pairs[2].IsPoint());
    EXPECT_TRUE(points.pairs[3].IsPoint());
    EXPECT_TRUE(points.run_finished);
}

TEST(DecodeCalibrationReplyTest, ShortOrDamagedReplyGivesNoPointsWhereItHasNoNumbers) {
    // The reply to "EA" also begins with "E" and carries no pairs.
    const struct {
        const char* payload;
        int points;
    } cases[] = {{"", 0}, {"0", 0}, {"1125,6124", 1}, {"1125,abc,200,6000", 1}, {"1125", 0}};
    for (const auto& c : cases) {
        const MeasuredPoints points = DecodeCalibrationReply(QString::fromLatin1(c.payload));
        int point_count = 0;
        for (const MeasuredPair& pair : points.pairs)
            point_count += pair.IsPoint() ? 1 : 0;
        EXPECT_EQ(point_count, c.points) << c.payload;
        EXPECT_FALSE(points.run_finished) << c.payload;
    }
}

} // namespace
} // namespace prx::charts
