/*
 * Tests the calibration-curve helpers through their observable results. InsertPoint keeps each
 * curve sorted by ascending voltage, with equal voltages in arrival order. It refuses a point once
 * the curve is full and stays within its arrays when the stored count is damaged. ClearCurves
 * empties every position's curve, and IsCalibrationReady needs at least three points on a position
 * that is occupied now. The parameterized suites feed point lists through InsertPoint and compare
 * the result with PointsOf.
 */
#include "charts/Eichkurve.h"
#include "charts/CalibrationTestFiles.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace prx::charts {
namespace {

using calibration_files::Points;
using calibration_files::PointsOf;

struct InsertCase {
    const char* name;
    Points arrivals;
    Points expected;
};

class InsertCases : public ::testing::TestWithParam<InsertCase> {};

// Every arrival must be accepted, and the count and order are checked only at the end, so the
// sorting has to happen as each point is inserted.
TEST_P(InsertCases, KeepsAscendingVoltageAndArrivalOrderOfEqualVoltages) {
    model::TEichkurve curve;
    for (const auto& [t, u] : GetParam().arrivals)
        ASSERT_TRUE(InsertPoint(curve, t, u));
    EXPECT_EQ(curve.count, static_cast<int>(GetParam().expected.size()));
    EXPECT_EQ(PointsOf(curve), GetParam().expected);
}

// The last lambda turns each case's name field into the generated test name, so a failure names
// the curve shape that broke.
INSTANTIATE_TEST_SUITE_P(
    Curves, InsertCases,
    ::testing::Values(
        InsertCase{
            "Ascending", {{150, 450}, {90, 530}, {20, 612}}, {{150, 450}, {90, 530}, {20, 612}}},
        // A calibration run steps down from hot to cold: voltages arrive rising.
        InsertCase{
            "Descending", {{20, 612}, {90, 530}, {150, 450}}, {{150, 450}, {90, 530}, {20, 612}}},
        InsertCase{
            "Middle", {{150, 450}, {20, 612}, {90, 530.5}}, {{150, 450}, {90, 530.5}, {20, 612}}},
        InsertCase{"EqualVoltagesKeepArrivalOrder",
                   {{100, 500}, {150, 450}, {101, 500}, {20, 612}, {102, 500}},
                   {{150, 450}, {100, 500}, {101, 500}, {102, 500}, {20, 612}}},
        InsertCase{"EqualToTheFirst", {{10, 450}, {11, 450}}, {{10, 450}, {11, 450}}},
        InsertCase{"NegativeTemperature", {{-20, 700}, {25, 600}}, {{25, 600}, {-20, 700}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InsertPointTest, FiftyFirstPointIsRefusedAndTheCurveStays) {
    model::TEichkurve curve;
    // Temperatures fall 200, 199, … while voltages rise 400, 401, …, so each point lands at the
    // end and the curve fills exactly to its limit.
    for (int i = 0; i < model::kMaxCalibrationPoints; ++i)
        ASSERT_TRUE(InsertPoint(curve, 200 - i, 400 + i)) << i;
    const Points before = PointsOf(curve);
    // A refusal returns false and must leave both the count and the stored points as they were.
    EXPECT_FALSE(InsertPoint(curve, 5, 300));
    EXPECT_EQ(curve.count, model::kMaxCalibrationPoints);
    EXPECT_EQ(PointsOf(curve), before);
}

TEST(InsertPointTest, DamagedCountsStayInsideTheArrays) {
    // Counts -3 and 0 both insert and end at 1, so a negative count is treated as empty. 49 takes
    // the last slot to reach 50. 50 and 9999 are refused and the stored count is left untouched.
    const struct {
        int32_t stored_count;
        bool inserted;
        int count_after;
    } cases[] = {{-3, true, 1}, {0, true, 1}, {49, true, 50}, {50, false, 50}, {9999, false, 9999}};
    for (const auto& c : cases) {
        model::TEichkurve curve;
        curve.count = c.stored_count;
        EXPECT_EQ(InsertPoint(curve, 20, 600), c.inserted) << c.stored_count;
        EXPECT_EQ(curve.count, c.count_after) << c.stored_count;
        // Even with a stored count of 9999, PointCount must report no more than the array holds.
        EXPECT_LE(PointCount(curve), model::kMaxCalibrationPoints);
    }
}

TEST(ClearCurvesTest, EveryPointZeroAndNoCount) {
    model::PerPosition<model::TEichkurve> curves{};
    InsertPoint(curves[0], 20, 600);
    InsertPoint(curves[35], 30, 500);
    ClearCurves(curves);
    // Every curve in the array is checked, including the ones that were never filled.
    for (const model::TEichkurve& curve : curves) {
        EXPECT_EQ(curve.count, 0);
        EXPECT_EQ(curve.temperatures[0], 0.0);
        EXPECT_EQ(curve.voltages[0], 0.0);
    }
}

struct ReadyCase {
    const char* name;
    int position;
    bool occupied_now;
    bool occupied_at_start;
    int points;
    bool ready;
};

class ReadyCases : public ::testing::TestWithParam<ReadyCase> {};

// The position under test gets `points` points with falling temperatures and rising voltages. A
// second position gets five points, but its occupancy flags stay false, so it must not make the
// order ready.
TEST_P(ReadyCases, NeedsThreePointsOnAPositionOccupiedNow) {
    const ReadyCase& c = GetParam();
    model::TVersuchskopfDaten order;
    const size_t at = model::PositionIndex(c.position);
    order.belegung_aktuell[at] = c.occupied_now;
    order.belegung[at] = c.occupied_at_start;
    for (int i = 0; i < c.points; ++i)
        InsertPoint(order.eichkurven[at], 150 - 10 * i, 450 + 10 * i);
    // Another position with a full curve that is free does not count.
    for (int i = 0; i < 5; ++i)
        InsertPoint(order.eichkurven[model::PositionIndex(c.position == 1 ? 2 : 1)], 100, 500);
    // The result depends only on the current occupancy and the point count of the position under
    // test.
    EXPECT_EQ(IsCalibrationReady(order), c.ready);
}

// OccupiedOnlyAtStart shows that the occupancy at the start alone is not enough. LastPosition
// covers position 36 with a full 50-point curve.
INSTANTIATE_TEST_SUITE_P(Ready, ReadyCases,
                         ::testing::Values(ReadyCase{"ThreePointsOccupied", 7, true, true, 3, true},
                                           ReadyCase{"TwoPointsOccupied", 7, true, true, 2, false},
                                           ReadyCase{"OnePointOccupied", 36, true, false, 1, false},
                                           ReadyCase{"ThreePointsFree", 7, false, false, 3, false},
                                           ReadyCase{"OccupiedOnlyAtStart", 7, false, true, 10,
                                                     false},
                                           ReadyCase{"LastPosition", 36, true, false, 50, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace prx::charts
