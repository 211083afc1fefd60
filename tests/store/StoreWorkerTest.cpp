// The store worker on a real embedded database: records and the header saves that count
// them arrive in the order they were handed over, a close with records still queued
// stores or spools each of them once, and a header save the database could not take is
// written once it is back.

#include "StoreTestSupport.h"

#include "common/TestSupport.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace prx::store {
namespace {

using test::DbProbe;
using test::SampleRecord;
using test::TempStore;
using test::WaitUntilStored;

// How often each cycle of order `key` is stored, by cycle.
std::vector<std::pair<int64_t, int64_t>> CycleCounts(const QString& database, int32_t key) {
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (const auto& row : DbProbe(database).Rows(
             QStringLiteral("SELECT ZYKLUSNR, COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1 "
                            "GROUP BY ZYKLUSNR ORDER BY ZYKLUSNR")
                 .arg(key),
             {db::FbType::Int64, db::FbType::Int64}))
        counts.emplace_back(row[0].toLongLong(), row[1].toLongLong());
    return counts;
}

std::vector<std::pair<int64_t, int64_t>> EachOnce(int records) {
    std::vector<std::pair<int64_t, int64_t>> counts;
    for (int cycle = 1; cycle <= records; ++cycle)
        counts.emplace_back(cycle, 1);
    return counts;
}

class StoreWorkerTest : public testing::Test {
protected:
    void SetUp() override {
        config_ = store_.Config();
        config_.forced_writes = false;
        dm_ = store_.MakeModule(config_);
        ASSERT_TRUE(dm_->Open()) << dm_->LastError().toStdString();
        order_.versuchsnr = QStringLiteral("W-1");
        ASSERT_TRUE(dm_->SaveOrderHeader(order_, true));
    }

    int64_t StoredCount() {
        return DbProbe(store_.DatabasePath())
            .Int(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                     .arg(order_.auftragkey));
    }

    TempStore store_;
    DatabaseConfig config_;
    std::unique_ptr<TDM412> dm_;
    model::TVersuchskopfDaten order_;
};

// Whenever the database holds a header, it holds every record that header counts.
TEST_F(StoreWorkerTest, AHeaderNeverCountsARecordTheDatabaseDoesNotHold) {
    constexpr int kRecords = 40;
    std::vector<std::pair<int64_t, int64_t>> seen; // header count, rows, at each save
    QObject::connect(
        &dm_->Store(), &StoreWorker::HeaderSaved, &dm_->Store(), [&](quint64, int, bool saved) {
            ASSERT_TRUE(saved);
            DbProbe db(store_.DatabasePath());
            seen.emplace_back(StoredCount(),
                              db.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")));
        });
    for (int cycle = 1; cycle <= kRecords; ++cycle) {
        ASSERT_NE(dm_->StoreRecord(SampleRecord(order_.auftragkey, cycle), RecordKind::Measurement),
                  0u);
        order_.anzahldatensaetze = cycle;
        ASSERT_NE(dm_->QueueOrderHeaderSave(order_), 0u);
        // Now and then the window's thread turns its loop, so some records go alone and
        // some together.
        if (cycle % 7 == 0) {
            ASSERT_TRUE(WaitUntilStored(*dm_));
        }
    }
    ASSERT_TRUE(WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kRecords));
    for (const auto& [counted, rows] : seen)
        EXPECT_GE(rows, counted);
    EXPECT_EQ(StoredCount(), kRecords);
    EXPECT_EQ(CycleCounts(store_.DatabasePath(), order_.auftragkey), EachOnce(kRecords));
}

struct CloseCase {
    const char* name;
    int deadline_ms;
    bool worker_held; // a chart load holds the fence: the worker gets nothing stored in time
};

class CloseTest : public StoreWorkerTest, public testing::WithParamInterface<CloseCase> {};

// The station closes while records are still queued: each is stored, or spooled once the
// close deadline has passed, and the next start stores the spooled ones — each once.
TEST_P(CloseTest, RecordsStillQueuedAreStoredOrSpooledEachOnce) {
    const CloseCase& c = GetParam();
    constexpr int kRecords = 200;
    dm_.reset();
    config_.close_deadline_ms = c.deadline_ms;
    dm_ = store_.MakeModule(config_);
    ASSERT_TRUE(dm_->Open());
    // The worker has its attachment (a header save went through): records handed over now
    // go to a commit, not to the spool for want of a database, which the attachment, once
    // made, would drain before the close.
    model::TVersuchskopfDaten header = order_;
    ASSERT_NE(dm_->QueueOrderHeaderSave(header), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    // A chart load taking its snapshot holds the fence; the worker starts no commit
    // meanwhile. The hold ends while this thread waits in the close.
    const std::shared_ptr<ChartLoadFence> fence = dm_->Store().Fence();
    std::atomic<bool> holding{false};
    std::thread snapshot;
    if (c.worker_held) {
        snapshot = std::thread([&] {
            const std::lock_guard hold(fence->mutex);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        while (!holding)
            std::this_thread::yield();
    }
    for (int cycle = 1; cycle <= kRecords; ++cycle)
        EXPECT_NE(dm_->StoreRecord(SampleRecord(order_.auftragkey, cycle), RecordKind::Measurement),
                  0u);
    dm_->Close();
    if (snapshot.joinable()) snapshot.join();
    const int spooled = RecordSpool(config_.SpoolFile()).Count();
    if (c.worker_held) {
        EXPECT_EQ(spooled, kRecords);
    }
    dm_.reset();

    dm_ = store_.MakeModule(config_);
    ASSERT_TRUE(dm_->Open());
    ASSERT_TRUE(WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(CycleCounts(store_.DatabasePath(), order_.auftragkey), EachOnce(kRecords));
    EXPECT_FALSE(QFile::exists(config_.SpoolFile()));
    RecordProperty("spooled_at_close", spooled);
}

const CloseCase kCloseCases[] = {
    {"InTime", 5000, false},
    {"PastTheDeadline", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CloseTest, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

// A chart load whose snapshot start waits on the database (a server that stopped answering
// just then) holds nothing of the worker's: records are stored meanwhile, and read as maybe
// in that snapshot, so the charts neither lose nor double them; once the snapshot has its
// number, a record stored after it is outside it.
TEST_F(StoreWorkerTest, ASnapshotStillStartingHoldsUpNoCommit) {
    const std::shared_ptr<ChartLoadFence> fence = dm_->Store().Fence();
    uint64_t snapshot = 0;
    {
        const std::lock_guard hold(fence->mutex);
        ++fence->snapshots_starting;
        snapshot = fence->snapshots + 1;
    }
    const StoreOutcome during =
        test::StoreAndWait(*dm_, SampleRecord(order_.auftragkey, 1), RecordKind::Measurement);
    ASSERT_EQ(during.result, InsertResult::Stored) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(PlaceOf(during.snapshots_before, during.snapshots_after, snapshot),
              SnapshotPlace::Unknown);
    {
        const std::lock_guard hold(fence->mutex);
        --fence->snapshots_starting;
        ASSERT_EQ(++fence->snapshots, snapshot);
    }
    const StoreOutcome after =
        test::StoreAndWait(*dm_, SampleRecord(order_.auftragkey, 2), RecordKind::Measurement);
    ASSERT_EQ(after.result, InsertResult::Stored);
    EXPECT_EQ(PlaceOf(after.snapshots_before, after.snapshots_after, snapshot),
              SnapshotPlace::Outside);
}

// The controller's last reply can arrive while the station closes, after the worker has
// stopped: the record goes straight to the spool and is stored at the next start.
TEST_F(StoreWorkerTest, ARecordAfterTheCloseGoesToTheSpool) {
    dm_->Close();
    const StoreOutcome outcome =
        test::StoreAndWait(*dm_, SampleRecord(order_.auftragkey, 1), RecordKind::Measurement);
    EXPECT_TRUE(outcome.spooled);
    EXPECT_EQ(RecordSpool(config_.SpoolFile()).Count(), 1);
    ASSERT_TRUE(dm_->Open());
    ASSERT_TRUE(WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(CycleCounts(store_.DatabasePath(), order_.auftragkey), EachOnce(1));
}

// A header save that finds the database away is answered at once (the operator learns
// that the parameters are not saved) and still written once the database is back.
TEST_F(StoreWorkerTest, AHeaderSaveTheDatabaseMissedIsWrittenOnceItIsBack) {
    ASSERT_TRUE(
        test::StoreAndWait(*dm_, SampleRecord(order_.auftragkey, 1), RecordKind::Measurement)
            .result == InsertResult::Stored);
    test::ShutDownDatabase(store_.DatabasePath());
    // The worker notices at its next commit.
    EXPECT_TRUE(
        test::StoreAndWait(*dm_, SampleRecord(order_.auftragkey, 2), RecordKind::Measurement)
            .spooled);
    std::optional<bool> saved;
    QObject::connect(&dm_->Store(), &StoreWorker::HeaderSaved, &dm_->Store(),
                     [&](quint64, int, bool result) { saved = result; });
    order_.anzahldatensaetze = 2;
    order_.kommentar = QStringLiteral("gespeichert, als die Datenbank fehlte");
    ASSERT_NE(dm_->QueueOrderHeaderSave(order_), 0u);
    ASSERT_TRUE(prx::test::WaitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);

    test::BringDatabaseOnline(store_.DatabasePath());
    ASSERT_TRUE(WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(StoredCount(), 2);
    EXPECT_EQ(DbProbe(store_.DatabasePath())
                  .Text(QStringLiteral("SELECT KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = %1")
                            .arg(order_.auftragkey)),
              order_.kommentar);
    EXPECT_EQ(CycleCounts(store_.DatabasePath(), order_.auftragkey), EachOnce(2));
}

} // namespace
} // namespace prx::store
