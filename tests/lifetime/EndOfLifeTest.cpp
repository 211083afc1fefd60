// End of life of a position from its record sequence (as the chart data hold it live
// and reloaded), and the lifetime evaluation of a whole order.

#include "lifetime/LifetimeAnalysis.h"
#include "table/MeasurementExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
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

// Every record judged on its own against the first record, confirmed by two in a row: the
// simplest rule, on which the record sequences below show each criterion by itself.
EndOfLifeRule SingleRecordRule(double vf = 5, double rth = 20) {
    EndOfLifeRule rule;
    rule.vf_rise_pct = vf;
    rule.rth_rise_pct = rth;
    rule.confirming_records = 2;
    rule.median_window = 1;
    rule.reference = {0, 1};
    return rule;
}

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
     SingleRecordRule(),
     false,
     300,
     LifeCriterion::None},
    {"VF +5 % twice: Nf at the first",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1030, 0.5, 0.4},
      {300, kData, 1050, 0.5, 0.4},
      {400, kData, 1060, 0.5, 0.4},
      {500, kData, 1080, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     300,
     LifeCriterion::VfRise},
    {"a single VF outlier does not end the life",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1200, 0.5, 0.4},
      {300, kData, 1001, 0.5, 0.4},
      {400, kData, 1002, 0.5, 0.4}},
     SingleRecordRule(),
     false,
     400,
     LifeCriterion::None},
    {"outlier, back, then a confirmed rise: Nf at the confirmed run",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1070, 0.5, 0.4},
      {300, kData, 1000, 0.5, 0.4},
      {400, kData, 1060, 0.5, 0.4},
      {500, kData, 1065, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     400,
     LifeCriterion::VfRise},
    {"RTH_A +20 % twice",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.60, 0.4}, {300, kData, 1000, 0.61, 0.4}},
     SingleRecordRule(),
     true,
     200,
     LifeCriterion::RthRise},
    {"RTH_B +20 % twice",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.5, 0.48}, {300, kData, 1000, 0.5, 0.5}},
     SingleRecordRule(),
     true,
     200,
     LifeCriterion::RthRise},
    {"RTH_A +19 % is no end of life",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.595, 0.4}, {300, kData, 1000, 0.595, 0.4}},
     SingleRecordRule(),
     false,
     300,
     LifeCriterion::None},
    {"VF and Rth in the same records",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1050, 0.6, 0.4}, {300, kData, 1060, 0.6, 0.4}},
     SingleRecordRule(),
     true,
     200,
     LifeCriterion::VfAndRthRise},
    {"order limit 10 %: a 6 % rise runs on",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1060, 0.5, 0.4}, {300, kData, 1060, 0.5, 0.4}},
     SingleRecordRule(10, 30),
     false,
     300,
     LifeCriterion::None},
    {"order limit 10 %: a 10 % rise ends it",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1060, 0.5, 0.4},
      {300, kData, 1100, 0.5, 0.4},
      {400, kData, 1110, 0.5, 0.4}},
     SingleRecordRule(10, 30),
     true,
     300,
     LifeCriterion::VfRise},
    {"order Rth limit 30 %: +25 % runs on",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.625, 0.4}, {300, kData, 1000, 0.625, 0.4}},
     SingleRecordRule(10, 30),
     false,
     300,
     LifeCriterion::None},
    {"controller stop for VF overflow counts at once",
     {{100, kData, 1000, 0.5, 0.4}, {200, kData, 1020, 0.5, 0.4}, {250, 112, 1500, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     250,
     LifeCriterion::VfStop},
    {"controller stop for Rth counts at once",
     {{100, kData, 1000, 0.5, 0.4}, {180, 117, 1000, 0.9, 0.4}, {200, kData, 1000, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     180,
     LifeCriterion::RthStop},
    {"another limit error (Delta I) is no end of life, and its values no rise",
     {{100, kData, 1000, 0.5, 0.4}, {150, 113, 2000, 0.9, 0.9}, {200, kData, 1000, 0.5, 0.4}},
     SingleRecordRule(),
     false,
     200,
     LifeCriterion::None},
    {"a confirmed rise before a later stop: the rise is Nf",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1050, 0.5, 0.4},
      {300, kData, 1055, 0.5, 0.4},
      {320, 112, 1500, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     200,
     LifeCriterion::VfRise},
    {"an error record between two rising records does not break the run",
     {{100, kData, 1000, 0.5, 0.4},
      {200, kData, 1050, 0.5, 0.4},
      {250, 113, 1050, 0.5, 0.4},
      {300, kData, 1055, 0.5, 0.4}},
     SingleRecordRule(),
     true,
     200,
     LifeCriterion::VfRise},
};

// The running median against each window's median taken afresh, on noisy values with
// gaps (NaN), repeated values and a step: windows of 1, 4 and 21 records, the last records
// shrunk or left without a value.
TEST(EndOfLife, RunningMedianIsEachWindowsMedian) {
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> values;
    for (int i = 0; i < 400; ++i)
        values.push_back(i % 37 == 0   ? NAN
                         : i % 11 == 0 ? 2.0
                                       : std::round(noise(random) * 4) / 4 + (i > 200 ? 6 : 0));
    for (const int window : {1, 4, 21})
        for (const bool shrink : {false, true}) {
            SCOPED_TRACE(testing::Message() << window << (shrink ? " shrunk" : ""));
            const std::vector<double> smoothed = RunningMedian(values, window, shrink);
            ASSERT_EQ(smoothed.size(), values.size());
            const auto n = static_cast<int>(values.size());
            for (int i = 0; i < n; ++i) {
                int h = std::min(window / 2, i);
                if (i + h > n - 1) {
                    if (!shrink) {
                        EXPECT_TRUE(std::isnan(smoothed[size_t(i)])) << i;
                        continue;
                    }
                    h = n - 1 - i;
                }
                std::vector<double> w;
                for (int j = i - h; j <= i + h; ++j)
                    if (!std::isnan(values[size_t(j)])) w.push_back(values[size_t(j)]);
                std::sort(w.begin(), w.end());
                if (w.empty()) {
                    EXPECT_TRUE(std::isnan(smoothed[size_t(i)])) << i;
                    continue;
                }
                const double median =
                    w.size() % 2 ? w[w.size() / 2] : (w[w.size() / 2 - 1] + w[w.size() / 2]) / 2;
                EXPECT_DOUBLE_EQ(smoothed[size_t(i)], median) << i;
            }
        }
}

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
                                              1, SingleRecordRule());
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
    EXPECT_EQ(RuleOf(order).confirming_records, 11);
    EXPECT_EQ(RuleOf(order).median_window, 21);
    const QString text = RuleText(RuleOf(order, {2000, 12}));
    EXPECT_TRUE(text.contains(QStringLiteral("11 aufeinander folgende"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Median der ersten 12 Zyklusdatensätze nach 2000 "
                                             "Einschwingzyklen")))
        << text.toStdString();
    // The accuracy as measured, not as hoped for.
    EXPECT_TRUE(text.contains(QStringLiteral("90 % der Nf innerhalb ±1 % der Lebensdauer")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Rth A oder Rth B (jedes für sich)")))
        << text.toStdString();
}

TEST(LifetimeAnalysis, OrderWithFailedRunningAndEmptyPositions) {
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("LW 2026/07");
    order.bauteilart = 2;
    order.lastdauer = {2.0, 2.0, 2.0};
    model::TChartDaten data;
    // Positions 1..4 fail (VF) at 1000, 2000, 3000, 4000; 5 and 6 run to 7000; 7 is
    // occupied but has no record yet; 8 is neither.
    // Position 6 was taken off the bench during the test.
    for (int p = 1; p <= 7; ++p) {
        order.belegung[model::PositionIndex(p)] = true;
        order.belegung_aktuell[model::PositionIndex(p)] = p != 6;
    }
    for (int p = 1; p <= 6; ++p) {
        std::vector<Row> rows;
        for (int32_t cycle = 100; cycle <= 7000; cycle += 100) {
            const bool worn = p <= 4 && cycle >= 1000 * p;
            rows.push_back({cycle, kData, worn ? 1100.0 : 1000.0, 0.5, 0.4});
        }
        data.kanaele[model::PositionIndex(p)] = Entry(rows);
    }
    // Reference: the median of the five records after 200 cycles.
    const LifetimeSummary s = AnalyseLifetime(data, order, {200, 5});
    ASSERT_EQ(s.positions.size(), 7u);
    // Each state counted apart: the removed position runs no longer.
    EXPECT_EQ(s.failed, 4);
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.removed, 1);
    EXPECT_EQ(s.stopped, 0);
    EXPECT_EQ(CountsText(s), QStringLiteral("Positionen: 4 mit Lebensdauerende, 1 laufend, 0 "
                                            "gestoppt, 1 ausgebaut"));
    ASSERT_EQ(s.units.size(), 6u);
    EXPECT_DOUBLE_EQ(s.units[2].time, 3000);
    EXPECT_TRUE(s.units[2].failed);
    EXPECT_DOUBLE_EQ(s.units[5].time, 7000);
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
    EXPECT_EQ(LifetimeRowTexts(s.positions[5], order)[8], QStringLiteral("ausgebaut"));
    EXPECT_EQ(failed_row[11], QStringLiteral("5"));
    EXPECT_EQ(LifetimeRowTexts(s.positions[6], order)[8], QStringLiteral("–"));
}

// CIPS 2008 from the order's bond wire data and the test's own temperatures and load time:
// computed when all three are given, compared with the published formula evaluated here;
// "nicht berechenbar" naming what is missing otherwise; outside the model's data marked.
TEST(LifetimeAnalysis, Cips2008FromTheOrdersBondWireData) {
    model::TVersuchskopfDaten order;
    order.bauteilart = 2;
    order.lastdauer = {3.0, 3.0, 3.0};
    model::TChartDaten data;
    for (int p = 1; p <= 3; ++p) {
        order.belegung[model::PositionIndex(p)] = true;
        std::vector<Row> rows;
        for (int32_t cycle = 100; cycle <= 3000; cycle += 100)
            rows.push_back({cycle, kData, 1000.0, 0.5, 0.4});
        data.kanaele[model::PositionIndex(p)] = Entry(rows); // tVM 40 → 120 °C
    }

    const LifetimeSummary without = AnalyseLifetime(data, order, {200, 5});
    EXPECT_FALSE(without.cips.computable);
    EXPECT_EQ(PredictionText(without.cips),
              QStringLiteral("CIPS 2008: nicht berechenbar (fehlt: Strom je Bonddraht, "
                             "Spannungsklasse, Bonddrahtdurchmesser)"));
    order.bonddraht.strom_je_draht = 12.5;
    order.bonddraht.drahtdurchmesser = 300;
    const LifetimeSummary partial = AnalyseLifetime(data, order, {200, 5});
    EXPECT_EQ(PredictionText(partial.cips),
              QStringLiteral("CIPS 2008: nicht berechenbar (fehlt: Spannungsklasse)"));

    order.bonddraht.spannungsklasse = 1700;
    const LifetimeSummary s = AnalyseLifetime(data, order, {200, 5});
    ASSERT_TRUE(s.cips.computable) << s.cips.missing.toStdString();
    // Nf = K·ΔTj^β1·exp(β2/(Tj,min + 273))·ton^β3·I^β4·(V/100)^β5·D^β6, ΔTj = 80 K,
    // Tj,min = 40 °C, ton = 3 s, I = 12,5 A, V = 1700 V, D = 300 µm.
    const double expected = 9.30e14 * std::pow(80.0, -4.416) * std::exp(1285.0 / (40.0 + 273.0)) *
                            std::pow(3.0, -0.463) * std::pow(12.5, -0.716) *
                            std::pow(17.0, -0.761) * std::pow(300.0, -0.5);
    EXPECT_NEAR(s.cips.cycles / expected, 1.0, 1e-9) << s.cips.cycles << " vs " << expected;
    EXPECT_TRUE(s.cips.out_of_range.isEmpty()) << s.cips.out_of_range.toStdString();
    const QString text = PredictionText(s.cips);
    EXPECT_TRUE(text.startsWith(QStringLiteral("CIPS 2008: Nf = ") + CyclesText(expected)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("I = 12,5 A, V = 1700 V, D = 300 µm")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("außerhalb")));

    EXPECT_EQ(BondWireText(order.bonddraht),
              QStringLiteral("Strom je Bonddraht 12,5 A, Spannungsklasse 1700 V, "
                             "Bonddrahtdurchmesser 300 µm"));
    EXPECT_EQ(BondWireText({std::nullopt, 1200.0, std::nullopt}),
              QStringLiteral("Strom je Bonddraht –, Spannungsklasse 1200 V, "
                             "Bonddrahtdurchmesser –"));
    EXPECT_EQ(BondWireText({}), QStringLiteral("nicht angegeben"));

    // Thinner wires carrying more current than the model's modules ever did.
    order.bonddraht.strom_je_draht = 30;
    order.bonddraht.drahtdurchmesser = 50;
    const QString outside = PredictionText(AnalyseLifetime(data, order, {200, 5}).cips);
    EXPECT_TRUE(outside.contains(QStringLiteral(" – außerhalb des Modellbereichs: I = 30,0 A "
                                                "(Daten 3–23 A), D = 50 µm (Daten 75–500 µm)")))
        << outside.toStdString();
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

// A first record far off the device's level moves neither the reference nor Nf: the
// reference is the median of the records after settling.
TEST(EndOfLife, OutlyingFirstRecordDoesNotMoveTheReference) {
    for (const double first : {970.0, 1000.0, 1030.0}) {
        SCOPED_TRACE(first);
        std::vector<Row> rows = {{1, kData, first, 0.5, 0.4}};
        for (int32_t cycle = 100; cycle <= 20000; cycle += 100)
            rows.push_back({cycle, kData, cycle >= 15000 ? 1060.0 : 1000.0, 0.5, 0.4});
        const PositionLife life = DetectEndOfLife(Entry(rows), 1, EndOfLifeRule{});
        EXPECT_DOUBLE_EQ(life.vf_reference, 1000);
        EXPECT_EQ(life.reference_count, 10);
        ASSERT_TRUE(life.failed);
        EXPECT_EQ(life.nf, 15000);
        EXPECT_EQ(life.criterion, LifeCriterion::VfRise);
    }
    // A short test with no record after the settling cycles takes its first records.
    const PositionLife short_test = DetectEndOfLife(
        Entry(
            {{10, kData, 990, 0.5, 0.4}, {20, kData, 1000, 0.5, 0.4}, {30, kData, 1002, 0.5, 0.4}}),
        1, EndOfLifeRule{});
    EXPECT_DOUBLE_EQ(short_test.vf_reference, 1000);
    EXPECT_EQ(short_test.reference_count, 3);
}

// Nf of a slow linear rise (VF end 0 to 5 % over 1500 records, one record every 1000
// cycles, Nf = 1 500 000) under Gaussian measurement noise of σ % of the value, 40 devices
// each: the median error (its bias) and the bound 90 % of the devices stay within are those
// of the table. Without noise the only error is where the reference was
// taken (the median of records 2 to 11, some 0,4 % into the life); with noise the
// reference's own scatter dominates (the median of 10 records at σ = 1 % is off by about
// 0,4 % against a limit of 5 %), which no confirmation rule can remove. Two records in a
// row over the limit were 3 / 11 / 27 % early here.
TEST(EndOfLife, NfErrorUnderMeasurementNoise) {
    struct NoiseCase {
        double sigma_pct;
        double max_median_error_pct;
        double max_p90_error_pct;
    };
    const NoiseCase cases[] = {{0, 0.5, 0.5}, {0.2, 1, 4}, {0.5, 2, 9}, {1, 5, 20}};
    constexpr int kRecords = 1500;
    constexpr int32_t kEvery = 1000;
    constexpr int kDevices = 40;
    const EndOfLifeRule rule;
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.sigma_pct);
        std::mt19937_64 random(7);
        std::normal_distribution<double> noise(0, c.sigma_pct / 100);
        std::vector<double> errors, magnitudes;
        for (int device = 0; device < kDevices; ++device) {
            std::vector<Row> rows;
            for (int i = 1; i <= kRecords * 12 / 10; ++i) {
                const double vf = 1000 * (1 + 0.05 * i / kRecords) * (1 + noise(random));
                rows.push_back({i * kEvery, kData, vf, 0.5, 0.4});
            }
            const PositionLife life = DetectEndOfLife(Entry(rows), 1, rule);
            ASSERT_TRUE(life.failed);
            const double error = (life.nf - double(kRecords) * kEvery) / (kRecords * kEvery) * 100;
            errors.push_back(error);
            magnitudes.push_back(std::abs(error));
        }
        std::sort(errors.begin(), errors.end());
        std::sort(magnitudes.begin(), magnitudes.end());
        const double median = errors[errors.size() / 2];
        const double p90 = magnitudes[magnitudes.size() * 9 / 10];
        std::cout << "σ = " << c.sigma_pct << " %: Nf error median " << median
                  << " %, |error| of 90 % of devices within " << p90 << " %\n";
        EXPECT_LE(std::abs(median), c.max_median_error_pct);
        EXPECT_LE(p90, c.max_p90_error_pct);
    }
}

// Without tVM data the temperatures are sensor A's: the table names them so, and the
// lifetime models say that their ΔTj is not the junction's.
TEST(LifetimeAnalysis, SensorASwingIsNamedWhereItStandsInForTheJunctions) {
    model::TVersuchskopfDaten order;
    order.bauteilart = 2;
    model::TChartDaten data;
    order.belegung[0] = true;
    for (int32_t cycle = 100; cycle <= 3000; cycle += 100) {
        model::TDeviceValues v;
        v.vf_ende = 1000;
        v.rth_a = 0.5;
        v.rth_b = 0.4;
        v.temp_max_a = 60;
        v.temp_min_a = 40;
        model::AppendDeviceValues(data.kanaele[0], kData, 0, cycle, 1e9 + cycle, v);
    }
    const LifetimeSummary s = AnalyseLifetime(data, order, {200, 5});
    EXPECT_TRUE(s.tj_from_sensor_a);
    const QStringList row = LifetimeRowTexts(s.positions[0], order);
    EXPECT_EQ(row[2], QStringLiteral("20,0 (Sensor A)"));
    EXPECT_EQ(row[3], QStringLiteral("60,0 (Sensor A)"));
    EXPECT_TRUE(PredictionText(s.lesit).contains(QStringLiteral("aus Sensor A")))
        << PredictionText(s.lesit).toStdString();
    // With tVM data: the junction's, unmarked.
    const LifetimeSummary tvm = AnalyseLifetime(
        [] {
            model::TChartDaten d;
            d.kanaele[0] = Entry({{100, kData, 1000, 0.5, 0.4}, {200, kData, 1000, 0.5, 0.4}});
            return d;
        }(),
        order, {0, 1});
    EXPECT_FALSE(tvm.tj_from_sensor_a);
    EXPECT_EQ(LifetimeRowTexts(tvm.positions[0], order)[2], QStringLiteral("80,0"));
    EXPECT_FALSE(PredictionText(tvm.lesit).contains(QStringLiteral("Sensor A")));
}

// What happened to a position without end of life names its Nf cell.
TEST(LifetimeAnalysis, StateTexts) {
    struct StateCase {
        LifeState state;
        int event;
        const char16_t* text;
    };
    const StateCase cases[] = {{LifeState::Running, 0, u"läuft"},
                               {LifeState::Removed, 0, u"ausgebaut"},
                               {LifeState::Stopped, 113, u"gestoppt (Fehler 113)"},
                               {LifeState::Stopped, 0, u"beendet"},
                               {LifeState::Empty, 0, u"–"}};
    for (const StateCase& c : cases) {
        PositionLife life;
        life.state = c.state;
        life.last_stop_event = c.event;
        EXPECT_EQ(StateText(life), QString::fromUtf16(c.text));
    }
    // The controller stopped position 1 for a Delta-I error: stopped, not running.
    const PositionLife stopped = DetectEndOfLife(Entry({{100, kData, 1000, 0.5, 0.4},
                                                        {200, kData, 1000, 0.5, 0.4},
                                                        {250, 113, 900, 0.5, 0.4}}),
                                                 1, EndOfLifeRule{});
    EXPECT_EQ(stopped.state, LifeState::Stopped);
    EXPECT_EQ(StateText(stopped), QStringLiteral("gestoppt (Fehler 113)"));
}

// Cycle counts past what a 64-bit integer holds (an η of two early failures among many
// running positions) come out in powers of ten instead of through an overflowing rounding.
TEST(LifetimeAnalysis, HugeCycleCountsAreWrittenSafely) {
    EXPECT_EQ(CyclesText(999'999'999'999'999.0), QStringLiteral("999 999 999 999 999"));
    EXPECT_EQ(CyclesText(3.2e19), QStringLiteral("3,2·10^19"));
    EXPECT_EQ(CyclesText(1e300), QStringLiteral("1,0·10^300"));
    EXPECT_EQ(CyclesText(-2.5e20), QStringLiteral("-2,5·10^20"));
    // Rounded before it is written: a mantissa of 9,96 is 1,0 of the next power.
    EXPECT_EQ(CyclesText(9.96e15), QStringLiteral("1,0·10^16"));
    EXPECT_EQ(CyclesText(9.94e15), QStringLiteral("9,9·10^15"));
    EXPECT_EQ(CyclesText(-9.99e17), QStringLiteral("-1,0·10^18"));
}

// The forecast column: a forecast with its interval and the interval's level, one without
// an interval with the reason, a running position without forecast with the reason, and
// a dash for the others.
TEST(LifetimeAnalysis, ForecastTexts) {
    const double open = std::numeric_limits<double>::infinity();
    const auto forecast = [](bool valid, double nf, double lower, double upper, double level,
                             const char16_t* reason) {
        LifeForecast f;
        f.valid = valid;
        f.nf = nf;
        f.lower = lower;
        f.upper = upper;
        f.level = level;
        f.reason = QString::fromUtf16(reason);
        return f;
    };
    struct TextCase {
        LifeForecast forecast;
        const char16_t* text;
    };
    const TextCase cases[] = {
        {forecast(true, 2e6, 1.5e6, open, 0.9, u""), u"2 000 000 (90 %: 1 500 000 … offen)"},
        {forecast(true, 2e6, 1.8e6, 2.3e6, 0.9, u""), u"2 000 000 (90 %: 1 800 000 … 2 300 000)"},
        {forecast(true, 2e6, kNoValue, kNoValue, 0, u"Bereich ab 2 Ausfällen durch VF"),
         u"2 000 000 (Bereich ab 2 Ausfällen durch VF)"},
        {forecast(false, kNoValue, kNoValue, kNoValue, 0, u"kein signifikanter Anstieg (99 %)"),
         u"noch keine Prognose (kein signifikanter Anstieg (99 %))"},
        {LifeForecast{}, u"–"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(ForecastText(c.forecast), QString::fromUtf16(c.text));
    // The page and the report say what the brackets are.
    EXPECT_TRUE(ForecastExplanation().contains(QStringLiteral("90-%-Vorhersagebereich")));
    EXPECT_TRUE(ForecastExplanation().contains(QStringLiteral("99-%-Niveau signifikant")));
}

} // namespace
} // namespace prx::lifetime
