#include "StoreTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using test::DbProbe;
using test::SampleRecord;
using test::TempStore;

// Spooled records are only stored for an order the database holds.
void AddOrder(const QString& database, int32_t key) {
    DbProbe(database).Execute(
        QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR) VALUES (%1, 'V-%1')")
            .arg(key));
}

std::vector<int64_t> StoredCycles(const QString& database) {
    DbProbe db(database);
    std::vector<int64_t> cycles;
    for (const auto& row :
         db.Rows("SELECT ZYKLUSNR FROM MESSDATEN ORDER BY ZEITPUNKT", {FbType::Int64}))
        cycles.push_back(row[0].toLongLong());
    return cycles;
}

TEST(Spool, RecordsLeftByAnEarlierRunAreStoredAtStartUpInOrder) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    {
        RecordSpool spool(store.Config().SpoolFile());
        for (int cycle = 1; cycle <= 3; ++cycle)
            ASSERT_TRUE(spool.Append({RecordKind::Measurement, SampleRecord(1, cycle)}));
        ASSERT_TRUE(spool.Append({RecordKind::Event, SampleRecord(1, 4, 0, 2)}));
    }
    auto dm = store.OpenModule();
    EXPECT_EQ(dm->SpoolCount(), 0);
    EXPECT_FALSE(QFile::exists(store.Config().SpoolFile()));
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2, 3, 4}));
}

TEST(Spool, ARecordWhoseCommitWentThroughIsNotStoredTwice) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    {
        auto dm = store.OpenModule();
        // The commit reached the database, but its answer was lost: the record was
        // spooled as well.
        ASSERT_EQ(dm->InsertMeasurement(SampleRecord(1, 1)), InsertResult::Stored);
    }
    {
        RecordSpool spool(store.Config().SpoolFile());
        ASSERT_TRUE(spool.Append({RecordKind::Measurement, SampleRecord(1, 1)}));
        ASSERT_TRUE(spool.Append({RecordKind::Measurement, SampleRecord(1, 2)}));
    }
    store.OpenModule()->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2}));
}

TEST(Spool, ARecordTheDatabaseRefusesDoesNotBlockTheOthers) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    const model::TMessdatensatz refused = SampleRecord(1, 2, 1, 40000); // event number too big
    {
        RecordSpool spool(store.Config().SpoolFile());
        ASSERT_TRUE(spool.Append({RecordKind::Measurement, SampleRecord(1, 1)}));
        ASSERT_TRUE(spool.Append({RecordKind::Measurement, refused}));
        ASSERT_TRUE(spool.Append({RecordKind::Measurement, SampleRecord(1, 3)}));
    }
    auto dm = store.OpenModule();
    EXPECT_EQ(dm->SpoolCount(), 0);
    const auto rejected = RecordSpool::ReadFile(dm->Spool().RejectedPath());
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].record, refused);
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 3}));
}

TEST(Spool, RecordsWaitWhileTheDatabaseIsGoneAndFollowInOrder) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    auto dm = store.OpenModule();
    const auto store_cycle = [&dm](int cycle) {
        return dm->StoreRecord(SampleRecord(1, cycle), RecordKind::Measurement);
    };
    EXPECT_EQ(store_cycle(1).result, InsertResult::Stored);

    test::ShutDownDatabase(store.DatabasePath());
    for (int cycle = 2; cycle <= 6; ++cycle) {
        const StoreOutcome outcome = store_cycle(cycle);
        EXPECT_EQ(outcome.result, InsertResult::Failed);
        EXPECT_TRUE(outcome.spooled);
        EXPECT_EQ(outcome.spool_count, cycle - 1);
    }
    // An event arriving meanwhile waits too.
    EXPECT_TRUE(dm->StoreRecord(SampleRecord(1, 7, 0, 2), RecordKind::Event).spooled);
    EXPECT_EQ(RecordSpool(store.Config().SpoolFile()).Count(), 6); // on disk already

    test::BringDatabaseOnline(store.DatabasePath());
    const StoreOutcome back = store_cycle(8);
    EXPECT_EQ(back.result, InsertResult::Stored);
    EXPECT_EQ(back.drained, 6);
    EXPECT_EQ(back.spool_count, 0);
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

} // namespace
} // namespace prx::store
