#include "StoreTestSupport.h"

#include "common/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace prx::store {
namespace {

using test::DbProbe;
using test::SampleRecord;
using test::StoreAndWait;
using test::TempStore;
using test::WaitUntilStored;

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
         db.Rows("SELECT ZYKLUSNR FROM MESSDATEN ORDER BY ZEITPUNKT", {db::FbType::Int64}))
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
    ASSERT_TRUE(WaitUntilStored(*dm)) << store.Log().join(u'\n').toStdString();
    EXPECT_EQ(dm->SpoolCount(), 0);
    EXPECT_FALSE(QFile::exists(store.Config().SpoolFile()));
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2, 3, 4}));
}

// The station closed during an outage: its last header saves never reached the database,
// its records waited in the spool with their running numbers. Started again, the order's
// counts follow the spooled records (in the loaded header and, saved, in the database), so
// the controller's next number is no false gap.
TEST(Spool, AnOrderCountsTheRecordsAnEarlierRunSpooled) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    DbProbe(store.DatabasePath())
        .Execute(QStringLiteral("UPDATE AUFTRAEGE SET ANZAHLDATENSAETZE = 22, "
                                "ANZAHLZYKLENBISHER = 220 WHERE AUFTRAGKEY = 1"));
    {
        RecordSpool spool(store.Config().SpoolFile());
        for (int number = 23; number <= 47; ++number)
            ASSERT_TRUE(spool.Append(
                {RecordKind::Measurement, SampleRecord(1, number * 10, 1 + number % 12), number}));
    }
    auto dm = store.OpenModule();
    model::TVersuchskopfDaten header;
    ASSERT_TRUE(dm->LoadOrderHeader(1, header));
    EXPECT_EQ(header.anzahldatensaetze, 47);
    EXPECT_EQ(header.anzahlzyklenbisher, 470);
    ASSERT_TRUE(WaitUntilStored(*dm)) << store.Log().join(u'\n').toStdString();
    dm->Close();
    DbProbe db(store.DatabasePath());
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = 1"), 25);
    EXPECT_EQ(db.Int("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = 1"), 47);
    EXPECT_EQ(db.Int("SELECT ANZAHLZYKLENBISHER FROM AUFTRAEGE WHERE AUFTRAGKEY = 1"), 470);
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
    auto dm = store.OpenModule();
    ASSERT_TRUE(WaitUntilStored(*dm)) << store.Log().join(u'\n').toStdString();
    dm->Close();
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
    ASSERT_TRUE(WaitUntilStored(*dm)) << store.Log().join(u'\n').toStdString();
    EXPECT_EQ(dm->SpoolCount(), 0);
    const auto rejected = RecordSpool::ReadFile(dm->RejectedPath());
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
        return StoreAndWait(*dm, SampleRecord(1, cycle), RecordKind::Measurement);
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
    EXPECT_TRUE(StoreAndWait(*dm, SampleRecord(1, 7, 0, 2), RecordKind::Event).spooled);
    EXPECT_EQ(RecordSpool(store.Config().SpoolFile()).Count(), 6); // on disk already

    test::BringDatabaseOnline(store.DatabasePath());
    // While older records wait, a new one waits behind them; all follow in order.
    store_cycle(8);
    ASSERT_TRUE(WaitUntilStored(*dm)) << store.Log().join(u'\n').toStdString();
    EXPECT_EQ(dm->SpoolCount(), 0);
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// After the last record of a test nothing new arrives: the records still waiting come in
// by the retry timer, a few per commit, each once; those of an order deleted meanwhile go
// to the rejected file instead of becoming orphans.
TEST(Spool, WaitingRecordsArriveByTheTimerAndThoseOfADeletedOrderAreRejected) {
    TempStore store;
    store.OpenModule()->Close();
    AddOrder(store.DatabasePath(), 1);
    AddOrder(store.DatabasePath(), 2);
    auto dm = store.OpenModule();
    dm->SetSpoolRetry(100, 3);

    constexpr int kRecords = 12;
    test::ShutDownDatabase(store.DatabasePath());
    for (int cycle = 1; cycle <= kRecords; ++cycle)
        ASSERT_TRUE(
            StoreAndWait(*dm, SampleRecord(cycle % 3 == 0 ? 2 : 1, cycle), RecordKind::Measurement)
                .spooled);
    ASSERT_EQ(dm->SpoolCount(), kRecords);
    // Order 2 is deleted before the store worker gets at the database again.
    dm->CloseForMaintenance();
    test::BringDatabaseOnline(store.DatabasePath());
    DbProbe(store.DatabasePath())
        .Execute(QStringLiteral("DELETE FROM AUFTRAEGE WHERE AUFTRAGKEY = 2"));

    std::set<int> seen; // spool counts reported while it drained
    QObject::connect(&dm->Store(), &StoreWorker::SpoolCountChanged, &dm->Store(),
                     [&](int count) { seen.insert(count); });
    ASSERT_TRUE(dm->ReopenAfterMaintenance());
    ASSERT_TRUE(prx::test::WaitFor([&] { return dm->SpoolCount() == 0; }, std::chrono::seconds(30)))
        << store.Log().join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int count) {
        return count > 0 && count < kRecords;
    })) << "the spool drained in one go, a record handed over meanwhile would have waited";
    EXPECT_FALSE(QFile::exists(store.Config().SpoolFile()));

    std::vector<int> rejected_cycles;
    for (const SpoolEntry& entry : RecordSpool::ReadFile(dm->RejectedPath())) {
        EXPECT_EQ(entry.record.auftragkey, 2);
        rejected_cycles.push_back(entry.record.zyklusnr);
    }
    EXPECT_EQ(rejected_cycles, (std::vector<int>{3, 6, 9, 12}));
    dm->Close();
    EXPECT_EQ(StoredCycles(store.DatabasePath()), (std::vector<int64_t>{1, 2, 4, 5, 7, 8, 10, 11}));
}

} // namespace
} // namespace prx::store
