/*
 * Tests how records become chart lists. AppendDeviceValues fills one position's lists and computes
 * the VF rise against a reference taken from the first positive value. AppendRecord routes a
 * record by position, string and event to position, string and plant entries, and skips events
 * without measurements. SortByTime must turn rows loaded out of time order into exactly what
 * in-order appending gives, references and limit-error indexes included. The trim and reset
 * functions are checked for what they keep and for the memory they release.
 */
#include "model/TChartDaten.h"

#include <gtest/gtest.h>
#include <ostream>

namespace prx::model {
namespace {

// Only vf_ende and the two Rth fields are set; every other field keeps the TDeviceValues default.
TDeviceValues Values(double vf_ende, double rth_a = 0, double rth_b = 0) {
    TDeviceValues v;
    v.vf_ende = vf_ende;
    v.rth_a = rth_a;
    v.rth_b = rth_b;
    return v;
}

// One appended record and the entry state expected right after it; expected_rise is VF as a
// percent of the VF reference, and 100 while there is no reference.
struct Step {
    int event;
    double vf_ende;
    double rth_a;
    double expected_rise;
    double expected_vf_reference;
    double expected_rth_reference;
};

struct RiseCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const RiseCase& c, std::ostream* os) {
    *os << c.name;
}

class VfRiseTest : public ::testing::TestWithParam<RiseCase> {};

// Each step appends one record to the same entry and checks the newest rise together with both
// references.
TEST_P(VfRiseTest, FollowsTheFirstPositiveCycleValue) {
    TKanaldaten entry;
    int cycle = 0;
    for (const Step& s : GetParam().steps) {
        ++cycle;
        // Time is 1000 + cycle, so each step is later than the one before.
        AppendDeviceValues(entry, s.event, 0, cycle, 1000.0 + cycle, Values(s.vf_ende, s.rth_a));
        SCOPED_TRACE(cycle);
        // The rise is a quotient of doubles, e.g. 1.53 / 1.50 × 100, which is not exactly 102,
        // hence the tolerance.
        EXPECT_NEAR(entry.vf_anstieg.back(), s.expected_rise, 1e-9);
        EXPECT_EQ(entry.vf_ende_referenz, s.expected_vf_reference);
        EXPECT_EQ(entry.rth_a_referenz, s.expected_rth_reference);
    }
}

// The reference value an entry holds until a positive value has set it.
constexpr double kNone = kNoReference;

// In ZeroBeforeFirstValue, VF 0 sets no reference; 2.0 becomes the reference and 3.0 then gives
// 3.0 / 2.0 × 100 = 150.
INSTANTIATE_TEST_SUITE_P(
    Sequences, VfRiseTest,
    ::testing::Values(RiseCase{"FirstThenRise",
                               {{4, 1.50, 0.2, 100, 1.50, 0.2}, {4, 1.53, 0.3, 102, 1.50, 0.2}}},
                      RiseCase{"ZeroBeforeFirstValue",
                               {{4, 0, 0, 100, kNone, kNone},
                                {4, 2.0, 0.5, 100, 2.0, 0.5},
                                {4, 3.0, 0.6, 150, 2.0, 0.5}}},
                      // Limit errors carry measurements but never set a reference; against a known
                      // reference their rise shows the jump that stopped the device.
                      RiseCase{"ErrorRecordsLeaveReferences",
                               {{112, 5.0, 0.9, 100, kNone, kNone},
                                {4, 2.0, 0.5, 100, 2.0, 0.5},
                                {112, 3.0, 0.9, 150, 2.0, 0.5}}},
                      RiseCase{"NegativeValuesSetNoReference",
                               {{4, -1.0, -0.1, 100, kNone, kNone}, {4, 1.0, 0.1, 100, 1.0, 0.1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two appends: every list must have length 2 and end with the second call's value, so one list
// left behind breaks the equal-length rule.
TEST(AppendDeviceValues, KeepsEveryListTheSameLengthAndStoresTheValuesInPlace) {
    TKanaldaten entry;
    TDeviceValues v;
    v.temp_max_a = 1;
    v.temp_min_a = 2;
    v.temp_max_b = 3;
    v.temp_min_b = 4;
    v.temp_maxkk = 5;
    v.temp_minkk = 6;
    v.vf_anfang = 7;
    v.vf_ende = 8;
    v.vm_anfang = 9;
    v.vm_ende = 10;
    v.tvm_anfang = 11;
    v.tvm_ende = 12;
    v.delta_tvm = 13;
    v.ig = 14;
    v.vg = 15;
    v.rth_a = 16;
    v.rth_b = 17;
    v.durchfluss_bauteil = 18;
    // The fourth argument ends up in zyklus, as the 4712 expected below shows; the fifth ends up
    // in zeit.
    AppendDeviceValues(entry, 4, 99, 4711, 1.7e9, v);
    AppendDeviceValues(entry, 4, 99, 4712, 1.7e9 + 1, v);
    ASSERT_EQ(entry.Count(), 2);
    // vf_anstieg is 100 both times: the first call sets reference 8, and the second divides 8 by
    // 8.
    const std::vector<std::pair<const TChartValues*, double>> expected = {
        {&entry.zeit, 1.7e9 + 1},
        {&entry.temp_max_a, 1},
        {&entry.temp_min_a, 2},
        {&entry.temp_max_b, 3},
        {&entry.temp_min_b, 4},
        {&entry.temp_maxkk, 5},
        {&entry.temp_minkk, 6},
        {&entry.vf_anfang, 7},
        {&entry.vf_ende, 8},
        {&entry.vm_anfang, 9},
        {&entry.vm_ende, 10},
        {&entry.tvm_anfang, 11},
        {&entry.tvm_ende, 12},
        {&entry.delta_tvm, 13},
        {&entry.ig, 14},
        {&entry.vg, 15},
        {&entry.rth_a, 16},
        {&entry.rth_b, 17},
        {&entry.durchfluss_bauteil, 18},
        {&entry.vf_anstieg, 100},
        {&entry.zyklus, 4712},
    };
    for (const auto& [list, value] : expected) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ(list->back(), value);
    }
}

// Which position entry and which string entry a record with this position and string must reach.
struct RouteCase {
    int position;
    int string;
    int expected_position_entry; // 0 = none
    int expected_string_entry;   // 0 = none
};

void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << "position " << c.position << " string " << c.string;
}

class AppendRecordTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(AppendRecordTest, TouchesOnlyTheListsTheRecordBelongsTo) {
    const RouteCase& c = GetParam();
    TChartDaten data;
    TMessdatensatz r;
    r.bauteilnr = c.position;
    r.strang = c.string;
    r.ereignisnr = 4;
    r.zyklusnr = 10;
    r.vf_ende = 1.5;
    r.wassertemperatur = 21.5;
    r.vorlauftemperatur = 30;
    // The plant entry takes the record whatever its position or string, as the check below
    // requires in every case, including the out-of-range ones.
    AppendRecord(data, r, 5.0);
    for (int p = 1; p <= kPositionCount; ++p) {
        EXPECT_EQ(data.kanaele[PositionIndex(p)].Count(), p == c.expected_position_entry ? 1 : 0)
            << "position " << p;
    }
    for (int s = 1; s <= kStringCount; ++s) {
        EXPECT_EQ(data.straenge[StringIndex(s)].Count(), s == c.expected_string_entry ? 1 : 0)
            << "string " << s;
    }
    ASSERT_EQ(data.anlage.Count(), 1);
    EXPECT_EQ(data.anlage.wassertemperatur[0], 21.5);
    EXPECT_EQ(data.anlage.zyklus[0], 10);
    // Only a record that reached a string can be checked for the string's supply temperature.
    if (c.expected_string_entry > 0) {
        EXPECT_EQ(data.straenge[StringIndex(c.expected_string_entry)].vorlauftemperatur[0], 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, AppendRecordTest,
                         ::testing::Values(RouteCase{1, 1, 1, 1}, RouteCase{36, 3, 36, 3},
                                           RouteCase{0, 2, 0, 2}, // string or plant record
                                           RouteCase{0, 0, 0, 0},
                                           RouteCase{37, 4, 0, 0}, // not on this bench
                                           RouteCase{-1, -1, 0, 0}));

// grenzfehler pairs a row index with its event: 112 is the third row (index 2) and 117 the fifth
// (index 4). Rows of event 4 count toward the index but are not listed.
TEST(AppendRecord, RowsOtherThanCycleDataAreListedWithTheirEvent) {
    // The end-of-life evaluation tells a controller stop (VF overflow, Rth) from cycle data.
    TChartDaten data;
    TMessdatensatz r;
    r.bauteilnr = 5;
    r.strang = 1;
    r.vf_ende = 2;
    for (int event : {4, 4, 112, 4, 117}) {
        r.ereignisnr = event;
        AppendRecord(data, r, 1.0);
    }
    const TKanaldaten& entry = data.kanaele[PositionIndex(5)];
    EXPECT_EQ(entry.grenzfehler, (std::vector<TGrenzfehler>{{2, 112}, {4, 117}}));
    // TrimChartData must keep the error list and must not raise the byte count.
    const size_t bytes = ChartDataBytes(data);
    TrimChartData(data);
    EXPECT_EQ(entry.grenzfehler.size(), 2u);
    EXPECT_LE(ChartDataBytes(data), bytes);
    ResetChartData(data);
    EXPECT_TRUE(entry.grenzfehler.empty());
    // Capacity 0 shows that the reset releases the vector's storage rather than only clearing it.
    EXPECT_EQ(entry.grenzfehler.capacity(), 0u);
}

// The first record, event 4, gives one row in each entry. Water temperature is then set to 0, so
// any further append would show in the counts, and none may.
TEST(AppendRecord, RecordsWithoutMeasurementsTouchNoList) {
    // Change documentation, test start and end, an error that stops no position by its
    // values: their value fields are empty and would draw every curve down to 0.
    TChartDaten data;
    TMessdatensatz r;
    r.bauteilnr = 5;
    r.strang = 1;
    r.ereignisnr = 4;
    r.wassertemperatur = 20;
    AppendRecord(data, r, 1.0);
    r.wassertemperatur = 0;
    for (int event : {0, 1, 2, 9, 11, 101, 109, 118, 130}) {
        r.ereignisnr = event;
        AppendRecord(data, r, 2.0);
        EXPECT_EQ(data.anlage.Count(), 1) << event;
        EXPECT_EQ(data.straenge[StringIndex(1)].Count(), 1) << event;
        EXPECT_EQ(data.kanaele[PositionIndex(5)].Count(), 1) << event;
    }
}

// Fills all 36 positions with one record each, so the reset is checked against non-empty lists and
// set references everywhere.
TEST(ResetChartData, EmptiesEveryListAndForgetsTheReferences) {
    TChartDaten data;
    TMessdatensatz r;
    r.ereignisnr = 4;
    r.vf_ende = 2;
    r.rth_a = 1;
    r.rth_b = 1;
    for (int p = 1; p <= kPositionCount; ++p) {
        r.bauteilnr = p;
        // StringOfPosition keeps each record's string consistent with its position, so all three
        // strings get rows too.
        r.strang = StringOfPosition(p);
        AppendRecord(data, r, 1.0);
    }
    EXPECT_GT(ChartDataBytes(data), 0u);
    ResetChartData(data);
    EXPECT_EQ(ChartDataBytes(data), 0u); // the memory is given back, not only cleared
    for (const TKanaldaten& entry : data.kanaele) {
        EXPECT_EQ(entry.Count(), 0);
        EXPECT_TRUE(entry.vf_anstieg.empty());
        EXPECT_EQ(entry.vf_ende_referenz, kNoReference);
        EXPECT_EQ(entry.rth_a_referenz, kNoReference);
        EXPECT_EQ(entry.rth_b_referenz, kNoReference);
    }
    for (const TStrangDaten& entry : data.straenge)
        EXPECT_EQ(entry.Count(), 0);
    EXPECT_EQ(data.anlage.Count(), 0);
}

// Every list of an entry, for comparing whole entries.
template <typename Entry>
std::vector<std::vector<double>> ListsOf(Entry& entry) {
    // Copies every list that ForEachList visits, in its order, so two entries compare as a whole.
    std::vector<std::vector<double>> lists;
    ForEachList(entry,
                [&lists](TChartValues& list) { lists.emplace_back(list.begin(), list.end()); });
    return lists;
}

// Rows appended in time order give the expected entries; the same rows appended in the shuffled
// order must match them after SortByTime.
TEST(SortByTime, GivesWhatAppendingInTimeOrderGives) {
    struct Row {
        double time;
        int event;
        double vf_ende, rth_a;
        int cycle;
    };
    // In time order. The earliest row has no VF yet, so the references come from the
    // second; a VF overflow shares its time with the cycle record before it.
    const std::vector<Row> in_time = {
        {10, 4, 0, 0, 1},     {11, 4, 2.0, 0.5, 2}, {11, 112, 3.0, 0.9, 3},
        {12, 4, 2.5, 0.6, 4}, {13, 4, 1.0, 0.7, 5},
    };
    // As a load may read them: a test's rows stored into space a deleted test freed.
    const std::vector<size_t> stored = {3, 1, 4, 0, 2};

    TKanaldaten expected, sorted;
    TStrangDaten expected_string, sorted_string;
    TAnlageDaten expected_plant, sorted_plant;
    for (const Row& r : in_time) {
        AppendDeviceValues(expected, r.event, 0, r.cycle, r.time, Values(r.vf_ende, r.rth_a));
        AppendStringValues(expected_string, r.cycle, r.time, r.vf_ende, r.rth_a, r.cycle);
        AppendPlantValues(expected_plant, r.cycle, r.time, r.vf_ende, r.rth_a, r.cycle);
    }
    for (size_t i : stored) {
        const Row& r = in_time[i];
        AppendDeviceValues(sorted, r.event, 0, r.cycle, r.time, Values(r.vf_ende, r.rth_a));
        AppendStringValues(sorted_string, r.cycle, r.time, r.vf_ende, r.rth_a, r.cycle);
        AppendPlantValues(sorted_plant, r.cycle, r.time, r.vf_ende, r.rth_a, r.cycle);
    }
    // Proves the shuffled entry really differs, so a SortByTime that did nothing could not pass.
    ASSERT_NE(ListsOf(sorted), ListsOf(expected));
    // Stored order meets VF 2.5 first, so sorting must also recompute references and rises, not
    // only reorder values.
    SortByTime(sorted);
    SortByTime(sorted_string);
    SortByTime(sorted_plant);

    EXPECT_EQ(ListsOf(sorted), ListsOf(expected));
    // The reference 2.0 comes from the row at time 11, giving 100 (VF 0), 100, 150 (3.0/2.0), 125
    // (2.5/2.0) and 50 (1.0/2.0).
    EXPECT_EQ(sorted.vf_anstieg, (TChartValues{100, 100, 150, 125, 50}));
    EXPECT_EQ(sorted.vf_ende_referenz, 2.0);
    EXPECT_EQ(sorted.rth_a_referenz, 0.5);
    // The overflow sat at index 4 in stored order; after sorting its index must be 2, its place in
    // time order.
    EXPECT_EQ(sorted.grenzfehler, (std::vector<TGrenzfehler>{{2, 112}}));
    EXPECT_EQ(ListsOf(sorted_string), ListsOf(expected_string));
    EXPECT_EQ(ListsOf(sorted_plant), ListsOf(expected_plant));
}

// Scanning -1 to 250 covers both bounds of 110 to 117 and their neighbours 109 and 118, as well as
// event 4.
TEST(CarriesDeviceValues, CycleDataAndLimitErrorsOnly) {
    for (int event = -1; event <= 250; ++event) {
        EXPECT_EQ(CarriesDeviceValues(event), event == 4 || (event >= 110 && event <= 117))
            << event;
    }
}

} // namespace
} // namespace prx::model
