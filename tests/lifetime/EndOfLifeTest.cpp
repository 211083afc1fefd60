// End of life of a position from its record sequence (as the chart data hold it live
// and reloaded), and the lifetime evaluation of a whole order.

#include "lifetime/LifetimeAnalysis.h"
#include "table/MeasurementExport.h"

#include <gtest/gtest.h>

#include <vector>

namespace prx::lifetime {
namespace {

using model::TKanaldaten;

// One record of a position: cycle, event, VF end (mV), RTH_A, RTH_B.
struct Row {
    int32_t cycle;
    int event;
    double vf;
    double rth_a;
    double rth_b;
};

TKanaldaten Entry(const std::vector<Row>& rows) {
    TKanaldaten entry;
    for (const Row& r : rows) {
        model::TDeviceValues v;
        v.vf_ende = r.vf;
        v.rth_a = r.rth_a;
        v.rth_b = r.rth_b;
        v.tvm_anfang = 40;
        v.tvm_ende = 120;
        v.delta_tvm = 80;
        model::AppendDeviceValues(entry, r.event, 0, r.cycle, 1e9 + r.cycle, v);
    }
    return entry;
}

constexpr int kData = model::kCycleDataEvent;

struct EolCase {
    const char* name;
    std::vector<Row> rows;
    EndOfLifeRule rule;
    bool failed;
    int32_t nf; // or the last cycle when running
    LifeCriterion criterion;
};

// Reference: VF 1000 mV, RTH_A 0.50, RTH_B 0.40 (the first record).
const std::vector<EolCase> kCases = {
    {"steady device runs on",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1010, 0.51, 0.41}, {300, kData, 1020, 0.52, 0.4}},
     {},
     false,
     300,
     LifeCriterion::None},
    {"VF +5 % twice: Nf at the first",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1030, 0.5, 0.4},
      {300, kData, 1050, 0.5, 0.4},
      {400, kData, 1060, 0.5, 0.4},
      {500, kData, 1080, 0.5, 0.4}},
     {},
     true,
     300,
     LifeCriterion::VfRise},
    {"a single VF outlier does not end the life",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1200, 0.5, 0.4},
      {300, kData, 1001, 0.5, 0.4},
      {400, kData, 1002, 0.5, 0.4}},
     {},
     false,
     400,
     LifeCriterion::None},
    {"outlier, back, then a confirmed rise: Nf at the confirmed run",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1070, 0.5, 0.4},
      {300, kData, 1000, 0.5, 0.4},
      {400, kData, 1060, 0.5, 0.4},
      {500, kData, 1065, 0.5, 0.4}},
     {},
     true,
     400,
     LifeCriterion::VfRise},
    {"RTH_A +20 % twice",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.60, 0.4}, {300, kData, 1000, 0.61, 0.4}},
     {},
     true,
     200,
     LifeCriterion::RthRise},
    {"RTH_B +20 % twice",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.5, 0.48}, {300, kData, 1000, 0.5, 0.5}},
     {},
     true,
     200,
     LifeCriterion::RthRise},
    {"RTH_A +19 % is no end of life",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.595, 0.4}, {300, kData, 1000, 0.595, 0.4}},
     {},
     false,
     300,
     LifeCriterion::None},
    {"VF and Rth in the same records",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1050, 0.6, 0.4}, {300, kData, 1060, 0.6, 0.4}},
     {},
     true,
     200,
     LifeCriterion::VfAndRthRise},
    {"order limit 10 %: a 6 % rise runs on",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1060, 0.5, 0.4}, {300, kData, 1060, 0.5, 0.4}},
     {10, 30, 2},
     false,
     300,
     LifeCriterion::None},
    {"order limit 10 %: a 10 % rise ends it",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1060, 0.5, 0.4},
      {300, kData, 1100, 0.5, 0.4},
      {400, kData, 1110, 0.5, 0.4}},
     {10, 30, 2},
     true,
     300,
     LifeCriterion::VfRise},
    {"order Rth limit 30 %: +25 % runs on",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.625, 0.4}, {300, kData, 1000, 0.625, 0.4}},
     {10, 30, 2},
     false,
     300,
     LifeCriterion::None},
    {"controller stop for VF overflow counts at once",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1020, 0.5, 0.4}, {250, 112, 1500, 0.5, 0.4}},
     {},
     true,
     250,
     LifeCriterion::VfStop},
    {"controller stop for Rth counts at once",
     {{100, kData, 1000, 0.5, 0.4}, {180, 117, 1000, 0.9, 0.4}, {200, kData, 1000, 0.5, 0.4}},
     {},
     true,
     180,
     LifeCriterion::RthStop},
    {"another limit error (Delta I) is no end of life, and its values no rise",
     {{100, kData, 1000, 0.5, 0.4}, {150, 113, 2000, 0.9, 0.9}, {200, kData, 1000, 0.5, 0.4}},
     {},
     false,
     200,
     LifeCriterion::None},
    {"a confirmed rise before a later stop: the rise is Nf",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1050, 0.5, 0.4},
      {300, kData, 1055, 0.5, 0.4},
      {320, 112, 1500, 0.5, 0.4}},
     {},
     true,
     200,
     LifeCriterion::VfRise},
    {"an error record between two rising records does not break the run",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1050, 0.5, 0.4},
      {250, 113, 1050, 0.5, 0.4},
      {300, kData, 1055, 0.5, 0.4}},
     {},
     true,
     200,
     LifeCriterion::VfRise},
};

TEST(EndOfLife, RecordSequences) {
    for (const EolCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const PositionLife life = DetectEndOfLife(Entry(c.rows), 7, c.rule);
        EXPECT_EQ(life.position, 7);
        EXPECT_EQ(life.failed, c.failed);
        EXPECT_EQ(life.criterion, c.criterion);
        if (c.failed)
            EXPECT_EQ(life.nf, c.nf);
        else
            EXPECT_EQ(life.last_cycle, c.nf);
        EXPECT_DOUBLE_EQ(life.vf_reference, 1000);
        EXPECT_DOUBLE_EQ(life.rth_a_reference, 0.5);
        EXPECT_DOUBLE_EQ(life.rth_b_reference, 0.4);
    }
}

TEST(EndOfLife, LastRisesAndTemperaturesOfTheLifeLived) {
    const PositionLife life = DetectEndOfLife(Entry({{100, kData, 1000, 0.5, 0.4},
                                                     {200, kData, 1020, 0.55, 0.44},
                                                     {300, kData, 1030, 0.5, 0.5}}),
                                              1, {});
    EXPECT_NEAR(life.last_vf_rise, 3.0, 1e-9);
    EXPECT_NEAR(life.last_rth_rise, 25.0, 1e-9); // the larger of A (0 %) and B (25 %)
    EXPECT_EQ(life.records, 3);
    EXPECT_DOUBLE_EQ(life.delta_tj, 80);
    EXPECT_DOUBLE_EQ(life.tj_max, 120);
    EXPECT_DOUBLE_EQ(life.tj_min, 40);
    // No records: no references, no rises, nothing to count.
    const PositionLife empty = DetectEndOfLife(TKanaldaten{}, 2, {});
    EXPECT_FALSE(empty.failed);
    EXPECT_EQ(empty.last_cycle, 0);
    EXPECT_TRUE(std::isnan(empty.vf_reference));
    EXPECT_TRUE(std::isnan(empty.last_vf_rise));
}

TEST(EndOfLife, RuleOfTheOrderTakesItsLimitsOnlyWhileTheyAreActive) {
    model::TVersuchskopfDaten order;
    order.vfanstieg_proz_ot = 8;
    order.rth_anstieg_proz_ot = 15;
    order.grenzen_aktiv = false;
    EXPECT_DOUBLE_EQ(RuleOf(order).vf_rise_pct, 5);
    EXPECT_DOUBLE_EQ(RuleOf(order).rth_rise_pct, 20);
    order.grenzen_aktiv = true;
    EXPECT_DOUBLE_EQ(RuleOf(order).vf_rise_pct, 8);
    EXPECT_DOUBLE_EQ(RuleOf(order).rth_rise_pct, 15);
    EXPECT_EQ(RuleOf(order).confirming_records, 2);
    EXPECT_TRUE(RuleText(RuleOf(order)).contains(QStringLiteral("2 aufeinander folgende")));
}

TEST(LifetimeAnalysis, OrderWithFailedRunningAndEmptyPositions) {
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("LW 2026/07");
    order.bauteilart = 2;
    order.lastdauer = {2.0, 2.0, 2.0};
    model::TChartDaten data;
    // Positions 1..4 fail (VF) at 1000, 2000, 3000, 4000; 5 and 6 run to 5000; 7 is
    // occupied but has no record yet; 8 is neither.
    for (int p = 1; p <= 7; ++p)
        order.belegung[model::PositionIndex(p)] = true;
    for (int p = 1; p <= 6; ++p) {
        std::vector<Row> rows = {{100, kData, 1000, 0.5, 0.4}};
        for (int32_t cycle = 1000; cycle <= 5000; cycle += 1000) {
            const bool worn = p <= 4 && cycle >= 1000 * p;
            rows.push_back({cycle, kData, worn ? 1100.0 : 1000.0, 0.5, 0.4});
        }
        data.kanaele[model::PositionIndex(p)] = Entry(rows);
    }
    const LifetimeSummary s = AnalyseLifetime(data, order);
    ASSERT_EQ(s.positions.size(), 7u);
    EXPECT_EQ(s.failed, 4);
    EXPECT_EQ(s.running, 2);
    ASSERT_EQ(s.units.size(), 6u);
    EXPECT_DOUBLE_EQ(s.units[2].time, 3000);
    EXPECT_TRUE(s.units[2].failed);
    EXPECT_DOUBLE_EQ(s.units[5].time, 5000);
    EXPECT_FALSE(s.units[5].failed);
    ASSERT_TRUE(s.fit.valid);
    EXPECT_EQ(s.fit.failures, 4);
    EXPECT_EQ(s.fit.suspensions, 2);
    EXPECT_EQ(s.plot_points.size(), 4u);
    ASSERT_TRUE(s.delta_tj.has_value());
    EXPECT_DOUBLE_EQ(*s.delta_tj, 80);
    EXPECT_TRUE(s.lesit.computable);
    EXPECT_FALSE(s.cips.computable); // the order knows no bond wires

    const QStringList failed_row = LifetimeRowTexts(s.positions[1], order);
    ASSERT_EQ(failed_row.size(), LifetimeColumnTitles().size());
    EXPECT_EQ(failed_row[0], QStringLiteral("T02"));
    EXPECT_EQ(failed_row[1], QStringLiteral("IGBT"));
    EXPECT_EQ(failed_row[8], QStringLiteral("2 000"));
    EXPECT_EQ(failed_row[9], QStringLiteral("VF-Anstieg"));
    EXPECT_EQ(LifetimeRowTexts(s.positions[4], order)[8], QStringLiteral("läuft"));
    EXPECT_EQ(LifetimeRowTexts(s.positions[6], order)[8], QStringLiteral("–"));
}

TEST(LifetimeAnalysis, TextsOfTheFitAndTheReportFile) {
    EXPECT_EQ(CyclesText(1234567.4), QStringLiteral("1 234 567"));
    EXPECT_EQ(CyclesText(999), QStringLiteral("999"));
    WeibullFit none;
    none.reason = QStringLiteral("zu wenig");
    EXPECT_EQ(FitTexts(none), QStringList{QStringLiteral("zu wenig")});
    // Named like the CSV export, whatever the operator typed as test number.
    const QString folder = QStringLiteral("/data/export");
    const QString test = QStringLiteral("LW 2026/07 <alt>");
    EXPECT_EQ(ProposedReportFile(folder, test),
              QStringLiteral("/data/export/LW202607_Bericht.pdf"));
    EXPECT_EQ(ProposedReportFile(folder, test),
              table::ProposedExportFile(folder, test, QStringLiteral(".csv"))
                  .replace(QStringLiteral("_Daten.csv"), QStringLiteral("_Bericht.pdf")));
}

} // namespace
} // namespace prx::lifetime
