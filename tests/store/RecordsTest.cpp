/*
 * Tests how TDM412 writes measurement and event records into MESSDATEN, reports each insert as an
 * InsertResult, loads an order's rows into chart data and deletes orders. A fresh TempStore gives
 * each test its own database. The module writes and loads, while a separate DbProbe reads the
 * tables back, so the checks do not depend on the module's own reading code. ChartLoadOrderTest
 * compares LoadChartData against the chart data built by calling model::AppendRecord on each
 * record in time order, for rows stored in time order and shuffled.
 */
#include "StoreTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <random>

namespace prx::store {
namespace {

using model::TMessdatensatz;
using test::DbProbe;
using test::SampleRecord;
using test::TempStore;

// store_ is declared before dm_, so the store exists when dm_ is opened from it, and the module is
// destroyed before the store.
class RecordsTest : public ::testing::Test {
protected:
    // Counts MESSDATEN rows through a separate connection; the default condition "1 = 1" counts
    // every row.
    int64_t RowCount(const QString& where = QStringLiteral("1 = 1")) {
        DbProbe db(store_.DatabasePath());
        return db.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE ") + where);
    }

    TempStore store_;
    std::unique_ptr<TDM412> dm_ = store_.OpenModule();
};

// Key 40000 lies above the SMALLINT range, so this also checks that the key column holds it.
// String 2, event 4 and function 7 are what SampleRecord yields for these arguments.
TEST_F(RecordsTest, AMeasurementFillsEveryColumnFromItsParameter) {
    const TMessdatensatz r = SampleRecord(40000, 17, 13);
    ASSERT_EQ(dm_->InsertMeasurement(r), InsertResult::Stored);
    DbProbe db(store_.DatabasePath());
    // The column list, the type list and the expected list line up index by index; a column added
    // to only one of them would shift every later comparison.
    const auto rows = db.Rows(
        "SELECT AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, EREIGNISTEXT, "
        "FUNKTION, SUMMENSTROM, SPANNUNG, VORLAUFTEMPERATUR, RUECKLAUFTEMPERATUR, "
        "WASSERTEMPERATUR, TEMP_MAX_A, TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, "
        "TEMP_MINKK, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, "
        "IG, VG, RTH_A, RTH_B, DURCHFLUSS_BAUTEIL, DURCHFLUSS_STRANG FROM MESSDATEN",
        {db::FbType::Int64,  db::FbType::Timestamp, db::FbType::Int64,  db::FbType::Int64,
         db::FbType::Int64,  db::FbType::Int64,     db::FbType::Text,   db::FbType::Int64,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double,
         db::FbType::Double, db::FbType::Double,    db::FbType::Double, db::FbType::Double});
    ASSERT_EQ(rows.size(), 1u);
    const std::vector<QVariant> expected = {qlonglong(40000),
                                            r.zeitpunkt,
                                            qlonglong(17),
                                            qlonglong(2),
                                            qlonglong(13),
                                            qlonglong(4),
                                            r.ereignistext,
                                            qlonglong(7),
                                            r.summenstrom,
                                            r.spannung,
                                            r.vorlauftemperatur,
                                            r.ruecklauftemperatur,
                                            r.wassertemperatur,
                                            r.temp_max_a,
                                            r.temp_min_a,
                                            r.temp_max_b,
                                            r.temp_min_b,
                                            r.temp_maxkk,
                                            r.temp_minkk,
                                            r.vf_anfang,
                                            r.vf_ende,
                                            r.vm_anfang,
                                            r.vm_ende,
                                            r.tvm_anfang,
                                            r.tvm_ende,
                                            r.delta_tvm,
                                            r.ig,
                                            r.vg,
                                            r.rth_a,
                                            r.rth_b,
                                            r.durchfluss_bauteil,
                                            r.durchfluss_strang};
    // The comparison is of QVariants, so doubles must come back exactly as they were inserted.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[0][i], expected[i]) << "column " << i;
}

// Position 0 and event 0 are given. VF_ENDE and FUNKTION read NULL, because an event insert does
// not write them, and the empty event text comes back as an empty string.
TEST_F(RecordsTest, AnEventStoresItsSevenFieldsOnly) {
    TMessdatensatz r = SampleRecord(3, 5, 0, 0);
    r.ereignistext.clear();
    ASSERT_EQ(dm_->InsertEvent(r), InsertResult::Stored);
    DbProbe db(store_.DatabasePath());
    const auto rows = db.Rows("SELECT EREIGNIS, EREIGNISTEXT, BAUTEILNR, VF_ENDE, FUNKTION "
                              "FROM MESSDATEN",
                              {db::FbType::Int64, db::FbType::Text, db::FbType::Int64,
                               db::FbType::Double, db::FbType::Int64});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toLongLong(), 0);
    EXPECT_EQ(rows[0][1].toString(), QString()); // empty event text
    EXPECT_EQ(rows[0][2].toLongLong(), 0);
    EXPECT_TRUE(rows[0][3].isNull());
    EXPECT_TRUE(rows[0][4].isNull());
}

// A single scenario lists the key and event number, an optional statement that breaks the schema,
// the expected results of InsertMeasurement and InsertEvent, and the final MESSDATEN row count.
struct ResultCase {
    const char* name;
    int32_t key;
    int32_t event;
    const char* broken_schema; // statement run before the insert, or nullptr
    InsertResult measurement;
    InsertResult event_result;
    int rows;
};

// Makes gtest print the case name instead of the struct's bytes when a case fails.
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class InsertResultTest : public ::testing::TestWithParam<ResultCase> {};

// The database is created and closed first, so the breaking statement has a schema to alter. The
// module opened afterwards then meets the changed schema.
TEST_P(InsertResultTest, ReportsWhatHappened) {
    const ResultCase& c = GetParam();
    TempStore store;
    store.OpenModule()->Close(); // creates the database
    if (c.broken_schema != nullptr) {
        DbProbe db(store.DatabasePath());
        db.Execute(QString::fromLatin1(c.broken_schema));
    }
    auto dm = store.OpenModule();
    EXPECT_EQ(dm->InsertMeasurement(SampleRecord(c.key, 1, 1, c.event)), c.measurement);
    EXPECT_EQ(dm->InsertEvent(SampleRecord(c.key, 2, 0, c.event)), c.event_result);
    DbProbe db(store.DatabasePath());
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM MESSDATEN"), c.rows);
}

// In ProcedureMissing the event is still stored, which gives one row. This shows the event insert
// does not need INS_MESSDATENSATZ. In TableRefuses the check constraint rejects every row, so both
// inserts fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertResultTest,
    ::testing::Values(
        ResultCase{"Stored", 1, 4, nullptr, InsertResult::Stored, InsertResult::Stored, 2},
        ResultCase{"LargeKeyFits", 70000, 4, nullptr, InsertResult::Stored, InsertResult::Stored,
                   2},
        ResultCase{"KeyZeroTouchesNothing", 0, 4, nullptr, InsertResult::NotAttempted,
                   InsertResult::NotAttempted, 0},
        // The event number column is a SMALLINT: the engine refuses the value.
        ResultCase{"ValueOutOfRange", 1, 40000, nullptr, InsertResult::Failed, InsertResult::Failed,
                   0},
        ResultCase{"ProcedureMissing", 1, 4, "DROP PROCEDURE INS_MESSDATENSATZ",
                   InsertResult::NotAttempted, InsertResult::Stored, 1},
        ResultCase{"TableRefuses", 1, 4,
                   "ALTER TABLE MESSDATEN ADD CONSTRAINT NO_ROWS CHECK (ZYKLUSNR < 0)",
                   InsertResult::Failed, InsertResult::Failed, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One order's rows arrive out of time order, mixed with an event-2 row, two limit-error rows, rows
// at positions 40 and 0, and a row of order 2. The test checks what LoadChartData makes of them.
TEST_F(RecordsTest, ChartDataComeInTimeOrderFromCycleAndLimitRowsOnly) {
    // Written out of time order; event rows and rows of another order in between.
    struct Row {
        int32_t key, cycle, position, event;
        int seconds;
        double vf_ende;
    };
    const Row rows[] = {
        {1, 3, 2, 4, 30, 1.53},  {1, 1, 2, 4, 10, 1.50}, {1, 2, 2, 2, 20, 9.9},
        {1, 4, 2, 112, 40, 3.0}, {2, 5, 2, 4, 15, 7.0},  {1, 5, 40, 4, 50, 1.0},
        {1, 6, 0, 4, 60, 1.0},   {1, 7, 2, 117, 5, 8.0},
    };
    for (const Row& row : rows) {
        TMessdatensatz r = SampleRecord(row.key, row.cycle, row.position, row.event);
        // Times are 08:00 plus the given seconds, so time order (cycles 7, 1, 2, 3, 4, 5, 6)
        // differs from both insert order and cycle order.
        r.zeitpunkt = QDateTime(QDate(2024, 3, 10), QTime(8, 0)).addSecs(row.seconds);
        r.vf_ende = row.vf_ende;
        r.strang = row.position == 40 ? 5 : 2;
        ASSERT_EQ(dm_->InsertMeasurement(r), InsertResult::Stored);
    }
    model::TChartDaten data;
    ASSERT_TRUE(dm_->LoadChartData(1, data));
    const model::TKanaldaten& p2 = data.kanaele[model::PositionIndex(2)];
    // Time order: 117 (t=5), cycle 1 (t=10), cycle 3 (t=30), error 112 (t=40).
    EXPECT_EQ(p2.zyklus, (model::TChartValues{7, 1, 3, 4}));
    // The error row before any cycle row sets no reference; 1.50 is the first VF end.
    EXPECT_EQ(p2.vf_ende_referenz, 1.50);
    // The expected increases are VF end over the 1.50 reference, in percent: 1.53 gives 102 and
    // 3.0 gives 200.
    ASSERT_EQ(p2.vf_anstieg.size(), 4u);
    EXPECT_DOUBLE_EQ(p2.vf_anstieg[0], 100);
    EXPECT_DOUBLE_EQ(p2.vf_anstieg[1], 100);
    EXPECT_DOUBLE_EQ(p2.vf_anstieg[2], 102);
    EXPECT_DOUBLE_EQ(p2.vf_anstieg[3], 200);
    EXPECT_EQ(p2.rth_a_referenz, 0.123456);
    // The two limit errors are known as such after the reload.
    EXPECT_EQ(p2.grenzfehler, (std::vector<model::TGrenzfehler>{{0, 117}, {3, 112}}));
    const QDateTime first(QDate(2024, 3, 10), QTime(8, 0, 5));
    // Chart times are seconds since the epoch as a double, millisecond part kept.
    EXPECT_EQ(p2.zeit[0], first.toMSecsSinceEpoch() / 1000.0);
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const int expected = p == 2 ? 4 : 0;
        EXPECT_EQ(data.kanaele[model::PositionIndex(p)].Count(), expected) << p;
    }
    // Position 40 / string 5 and the position-0 row still count for the plant; the string
    // lists get the rows of strings 1..3 only.
    EXPECT_EQ(data.straenge[1].Count(), 5);
    EXPECT_EQ(data.anlage.Count(), 6);
    EXPECT_EQ(data.anlage.summenstrom[0], 250.5);
}

// Every value list of two chart data sets equal, with the entry and list named on a
// difference.
void ExpectSameChartData(const model::TChartDaten& got, const model::TChartDaten& want) {
    using model::TKanaldaten;
    // Member pointers paired with names, so every list is compared in one loop and a failure names
    // the list.
    const std::pair<const char*, model::TChartValues TKanaldaten::*> device_lists[] = {
        {"zeit", &TKanaldaten::zeit},
        {"temp_max_a", &TKanaldaten::temp_max_a},
        {"temp_max_b", &TKanaldaten::temp_max_b},
        {"temp_maxkk", &TKanaldaten::temp_maxkk},
        {"temp_min_a", &TKanaldaten::temp_min_a},
        {"temp_min_b", &TKanaldaten::temp_min_b},
        {"temp_minkk", &TKanaldaten::temp_minkk},
        {"vf_anfang", &TKanaldaten::vf_anfang},
        {"vf_ende", &TKanaldaten::vf_ende},
        {"vm_anfang", &TKanaldaten::vm_anfang},
        {"vm_ende", &TKanaldaten::vm_ende},
        {"tvm_anfang", &TKanaldaten::tvm_anfang},
        {"tvm_ende", &TKanaldaten::tvm_ende},
        {"delta_tvm", &TKanaldaten::delta_tvm},
        {"durchfluss_bauteil", &TKanaldaten::durchfluss_bauteil},
        {"vf_anstieg", &TKanaldaten::vf_anstieg},
        {"ig", &TKanaldaten::ig},
        {"vg", &TKanaldaten::vg},
        {"rth_a", &TKanaldaten::rth_a},
        {"rth_b", &TKanaldaten::rth_b},
        {"zyklus", &TKanaldaten::zyklus},
    };
    // got and want are indexed with the same p, so both must have the same number of positions;
    // messages count positions and strings from 1.
    for (size_t p = 0; p < got.kanaele.size(); ++p) {
        const TKanaldaten& g = got.kanaele[p];
        const TKanaldaten& w = want.kanaele[p];
        for (const auto& [name, list] : device_lists)
            EXPECT_EQ(g.*list, w.*list) << "position " << p + 1 << " " << name;
        EXPECT_EQ(g.grenzfehler, w.grenzfehler) << "position " << p + 1;
        EXPECT_EQ(g.vf_ende_referenz, w.vf_ende_referenz) << "position " << p + 1;
        EXPECT_EQ(g.rth_a_referenz, w.rth_a_referenz) << "position " << p + 1;
        EXPECT_EQ(g.rth_b_referenz, w.rth_b_referenz) << "position " << p + 1;
    }
    for (size_t s = 0; s < got.straenge.size(); ++s) {
        const model::TStrangDaten& g = got.straenge[s];
        const model::TStrangDaten& w = want.straenge[s];
        EXPECT_EQ(g.durchfluss_strang, w.durchfluss_strang) << "string " << s + 1;
        EXPECT_EQ(g.vorlauftemperatur, w.vorlauftemperatur) << "string " << s + 1;
        EXPECT_EQ(g.ruecklauftemperatur, w.ruecklauftemperatur) << "string " << s + 1;
        EXPECT_EQ(g.zeit, w.zeit) << "string " << s + 1;
        EXPECT_EQ(g.zyklus, w.zyklus) << "string " << s + 1;
    }
    EXPECT_EQ(got.anlage.summenstrom, want.anlage.summenstrom);
    EXPECT_EQ(got.anlage.spannung, want.anlage.spannung);
    EXPECT_EQ(got.anlage.wassertemperatur, want.anlage.wassertemperatur);
    EXPECT_EQ(got.anlage.zeit, want.anlage.zeit);
    EXPECT_EQ(got.anlage.zyklus, want.anlage.zyklus);
}

// A loaded order is what its records, handed to the charts one by one in time order as
// they arrive live, make of them — whatever order the rows lie in the database. Records of equal
// time keep the order they were stored in. Enough rows that they pass the load in many blocks.
class ChartLoadOrderTest : public ::testing::TestWithParam<bool> {};

// The same 3000 random records are stored either in time order or shuffled. Either way, the loaded
// chart data must equal what AppendRecord builds from the records in time order.
TEST_P(ChartLoadOrderTest, LoadedListsEqualRecordByRecordAppends) {
    const bool stored_in_time_order = GetParam();
    TempStore store;
    DatabaseConfig config = store.Config();
    // Without forced writes, Firebird does not wait for each of the 3000 inserts to reach the
    // disk.
    config.forced_writes = false;
    std::unique_ptr<TDM412> dm = store.MakeModule(config);
    ASSERT_TRUE(dm->Open());
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Reihenfolge");
    ASSERT_TRUE(dm->SaveOrderHeader(order, true));

    // A fixed seed makes every run produce the same records.
    std::mt19937 random(20261213);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto value = [&random] { return std::uniform_real_distribution<double>(-5, 2000)(random); };
    const QDateTime start(QDate(2024, 3, 12), QTime(9, 0));
    std::vector<TMessdatensatz> records;
    for (int n = 0; n < 3000; ++n) {
        TMessdatensatz r = SampleRecord(order.auftragkey, n + 1, pick(1, 36));
        // n / 4 gives four records the same base second, and the extra 0 or 1 makes times repeat
        // and interleave. For example, n = 5 lands at second 1 or 2 and n = 8 at second 2 or 3.
        r.zeitpunkt = start.addSecs(n / 4 + pick(0, 1)); // four or more rows per second
        // About 8 % are limit errors 110–117, 4 % are event 2, and 3 % lie at position 0 or 40;
        // the rest are plain measurements.
        const int kind = pick(0, 99);
        if (kind < 8) r.ereignisnr = 110 + pick(0, 7); // limit errors
        if (kind >= 8 && kind < 12) r.ereignisnr = 2;  // no device values
        if (kind >= 12 && kind < 15) r.bauteilnr = pick(0, 1) != 0 ? 0 : 40;
        r.strang = pick(0, 9) == 0 ? 5 : model::StringOfPosition(std::max(1, pick(1, 36)));
        for (double* v : {&r.temp_max_a,
                          &r.temp_min_a,
                          &r.temp_max_b,
                          &r.temp_min_b,
                          &r.temp_maxkk,
                          &r.temp_minkk,
                          &r.vf_anfang,
                          &r.vf_ende,
                          &r.vm_anfang,
                          &r.vm_ende,
                          &r.tvm_anfang,
                          &r.tvm_ende,
                          &r.delta_tvm,
                          &r.ig,
                          &r.vg,
                          &r.rth_a,
                          &r.rth_b,
                          &r.durchfluss_bauteil,
                          &r.durchfluss_strang,
                          &r.vorlauftemperatur,
                          &r.ruecklauftemperatur,
                          &r.wassertemperatur,
                          &r.summenstrom,
                          &r.spannung})
            *v = value();
        // About one record in 21 gets a VF end of 0.
        if (pick(0, 20) == 0) r.vf_ende = 0; // no reference from this one
        records.push_back(r);
    }
    // A stable sort keeps records of equal time in their current order.
    auto in_time_order = [&records] {
        std::stable_sort(records.begin(), records.end(),
                         [](const TMessdatensatz& a, const TMessdatensatz& b) {
                             return a.zeitpunkt < b.zeitpunkt;
                         });
    };
    if (stored_in_time_order)
        in_time_order();
    else
        std::shuffle(records.begin(), records.end(), random);
    for (const TMessdatensatz& r : records)
        ASSERT_EQ(dm->InsertMeasurement(r), InsertResult::Stored);

    // Sorting the stored order again means that records of equal time appear in the order they
    // were inserted, which is the order the load must reproduce.
    in_time_order();
    model::TChartDaten want; // the same records as they arrive live
    for (const TMessdatensatz& r : records)
        model::AppendRecord(want, r, static_cast<double>(r.zeitpunkt.toSecsSinceEpoch()));
    model::TChartDaten got;
    ASSERT_TRUE(dm->LoadChartData(order.auftragkey, got));
    ExpectSameChartData(got, want);
    // Guards against a pass where both sides are nearly empty.
    EXPECT_GT(got.anlage.Count(), 2500);
}

INSTANTIATE_TEST_SUITE_P(Storage, ChartLoadOrderTest, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "InTimeOrder" : "Shuffled");
                         });

// Covers three cases: an order with only an event row, an order with no rows, and a load stopped
// by the closing check.
TEST_F(RecordsTest, ChartLoadingReportsWhetherTheOrderHasRows) {
    ASSERT_EQ(dm_->InsertEvent(SampleRecord(1, 1, 0, 2)), InsertResult::Stored);
    ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(3, 1, 1, 4)), InsertResult::Stored);
    model::TChartDaten data;
    // A value left from an earlier load must be cleared even when the order has only an event row.
    data.anlage.zeit.push_back(1);            // from a previous order
    EXPECT_TRUE(dm_->LoadChartData(1, data)); // only an event row: true, lists empty
    EXPECT_EQ(data.anlage.Count(), 0);
    EXPECT_FALSE(dm_->LoadChartData(2, data)); // no rows
    bool closing = true;
    // While the check returns true, loading gives false even though order 3 has a row; once it
    // returns false, the same load succeeds.
    dm_->SetClosingCheck([&closing] { return closing; });
    EXPECT_FALSE(dm_->LoadChartData(3, data));
    closing = false;
    EXPECT_TRUE(dm_->LoadChartData(3, data));
    // SampleRecord(3, 1, 1, 4) is at position 1, so its row lands in kanaele[0].
    EXPECT_EQ(data.kanaele[0].Count(), 1);
}

// The order row and its records are deleted by two statements, each followed by a commit line in
// the log. Order B and its three rows must remain.
TEST_F(RecordsTest, DeleteTestRemovesTheOrderAndItsRowsOnly) {
    model::TVersuchskopfDaten a;
    a.versuchsnr = QStringLiteral("A");
    model::TVersuchskopfDaten b = a;
    b.versuchsnr = QStringLiteral("B");
    ASSERT_TRUE(dm_->SaveOrderHeader(a, true));
    ASSERT_TRUE(dm_->SaveOrderHeader(b, true));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(a.auftragkey, cycle)), InsertResult::Stored);
        ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(b.auftragkey, cycle)), InsertResult::Stored);
    }
    QStringList log;
    EXPECT_TRUE(dm_->DeleteTest(a.auftragkey, log));
    const QString key = QString::number(a.auftragkey);
    EXPECT_EQ(log, QStringList({"delete from Auftraege where auftragkey = " + key,
                                "commit. *************************",
                                "delete from Messdaten where auftragkey = " + key,
                                "commit. *************************"}));
    DbProbe db(store_.DatabasePath());
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM AUFTRAEGE WHERE AUFTRAGKEY = " + key), 0);
    EXPECT_EQ(RowCount("AUFTRAGKEY = " + key), 0);
    EXPECT_EQ(RowCount(), 3);
    dm_->LoadOrderList();
    ASSERT_EQ(dm_->OrderList().size(), 1u);
    EXPECT_EQ(dm_->OrderList()[0].versuchsnr, QStringLiteral("B"));
}

TEST_F(RecordsTest, AFailedDeleteLeavesNoOrphanedRecords) {
    model::TVersuchskopfDaten a;
    a.versuchsnr = QStringLiteral("A");
    ASSERT_TRUE(dm_->SaveOrderHeader(a, true));
    ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(a.auftragkey, 1)), InsertResult::Stored);
    {
        DbProbe db(store_.DatabasePath());
        // The trigger makes every delete on MESSDATEN raise an exception, so the second statement
        // of DeleteTest fails.
        db.Execute("CREATE EXCEPTION KEEP_ROWS 'records are kept'");
        db.Execute("CREATE TRIGGER KEEP FOR MESSDATEN BEFORE DELETE AS BEGIN "
                   "EXCEPTION KEEP_ROWS; END");
    }
    QStringList log;
    EXPECT_FALSE(dm_->DeleteTest(a.auftragkey, log));
    const QString key = QString::number(a.auftragkey);
    // Both statements ran; nothing was committed, so no commit line.
    EXPECT_EQ(log, QStringList({"delete from Auftraege where auftragkey = " + key,
                                "delete from Messdaten where auftragkey = " + key}));
    DbProbe db(store_.DatabasePath());
    // No commit followed the first delete, so rolling back restores the order row along with its
    // record.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM AUFTRAEGE"), 1); // the order row is back
    EXPECT_EQ(RowCount(), 1);
}

} // namespace
} // namespace prx::store
