/*
 * Tests DatabaseMaintenance against a temporary store: backups split over volumes, restores into
 * one or two files or over the live database, error reporting, and deletion of an order's data.
 * The fixture opens the module with small volume and first-file sizes, saves one order header and
 * collects the maintenance signals: LogLine appends to lines_, LogCleared empties it, Finished
 * sets finished_ and ok_. Each test starts a job, then calls RunToEnd, which waits for Finished
 * and resets finished_ so a later job in the same test can be awaited. Most tests first store
 * kRecords measurements so a backup outgrows one volume.
 */
#include "StoreTestSupport.h"

#include "common/TestSupport.h"
#include "store/DatabaseMaintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using test::DbProbe;
using test::SampleRecord;
using test::TempStore;

// Enough records that the backup exceeds kVolumeBytes, so a two-file backup really fills its first
// file.
constexpr int kRecords = 2000;
// 100 × 1024 = 102400 bytes per backup volume; every volume but the last is expected to come out
// exactly this size.
constexpr qint64 kVolumeBytes = 100 * 1024;
// The restore tests check the first file against (200 + 1) × 8192 bytes.
constexpr int kFirstFilePages = 200; // the engine's smallest database file

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseConfig config = store_.Config();
        config.backup_volume_bytes = kVolumeBytes;
        config.restore_file_pages = kFirstFilePages;
        config.forced_writes = false; // thousands of commits, and nothing to prove about power cuts
        dm_ = store_.MakeModule(config);
        ASSERT_TRUE(dm_->Open());
        // This test number is read back from the restored database, proving the header went
        // through backup and restore.
        order_.versuchsnr = QStringLiteral("Sicherung");
        ASSERT_TRUE(dm_->SaveOrderHeader(order_, true));
        maintenance_ = std::make_unique<DatabaseMaintenance>(*dm_);
        // The receiver context is maintenance_ itself, so these lambdas are disconnected when it
        // is destroyed and never touch a dead fixture.
        QObject::connect(maintenance_.get(), &DatabaseMaintenance::LogLine, maintenance_.get(),
                         [this](const QString& line) { lines_ << line; });
        QObject::connect(maintenance_.get(), &DatabaseMaintenance::LogCleared, maintenance_.get(),
                         [this] { lines_.clear(); });
        QObject::connect(maintenance_.get(), &DatabaseMaintenance::Finished, maintenance_.get(),
                         [this](bool ok) {
                             finished_ = true;
                             ok_ = ok;
                         });
    }

    // An ASSERT inside a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void StoreRecords() {
        for (int cycle = 1; cycle <= kRecords; ++cycle)
            ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(order_.auftragkey, cycle)),
                      InsertResult::Stored);
    }

    // Waits up to 60 s for Finished; true only when it came in time and reported success.
    // Resetting finished_ lets the next job be awaited.
    bool RunToEnd() {
        const bool ended =
            prx::test::WaitFor([this] { return finished_; }, std::chrono::seconds(60));
        finished_ = false;
        return ended && ok_;
    }

    TempStore store_;
    std::unique_ptr<TDM412> dm_;
    model::TVersuchskopfDaten order_;
    std::unique_ptr<DatabaseMaintenance> maintenance_;
    QStringList lines_;
    bool finished_ = false;
    bool ok_ = false;
};

TEST_F(MaintenanceTest, BackupToTwoFilesAndRestoreIntoANewDatabase) {
    ASSERT_NO_FATAL_FAILURE(StoreRecords());
    const QString b1 = store_.Path(QStringLiteral("teil1.fbk"));
    const QString b2 = store_.Path(QStringLiteral("teil2.fbk"));
    ASSERT_TRUE(maintenance_->StartBackup(store_.DatabasePath(), {b1, b2}));
    EXPECT_TRUE(maintenance_->IsBusy());
    EXPECT_FALSE(maintenance_->StartBackup(store_.DatabasePath(), {b1})); // one at a time
    // Polling goes on meanwhile: a record arriving now waits in the spool.
    const StoreOutcome during = test::StoreAndWait(
        *dm_, SampleRecord(order_.auftragkey, kRecords + 1), RecordKind::Measurement);
    // This record is number kRecords + 1, so afterwards the live table should hold 2001 rows while
    // the backup holds 2000.
    EXPECT_TRUE(during.spooled);
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    EXPECT_FALSE(maintenance_->IsBusy());

    // At least the six fixed opening lines checked next plus the closing line.
    ASSERT_GE(lines_.size(), 7);
    EXPECT_EQ(lines_.mid(0, 6),
              QStringList({"*** Database file ***", store_.DatabasePath(), "*** Backup file ***",
                           b1, b2, "==================== Backup started ===================="}));
    EXPECT_EQ(lines_.last(),
              QStringLiteral("==================== Backup ended ===================="));
    // Lines prefixed gbak: show that the backup tool's own output is passed into the log.
    EXPECT_TRUE(lines_.join(u'\n').contains(QStringLiteral("gbak:")));
    // Every file but the last is filled to the volume size; the last holds the rest.
    EXPECT_EQ(QFileInfo(b1).size(), kVolumeBytes);
    EXPECT_GT(QFileInfo(b2).size(), 0);

    // The connection is back and the spooled record was written.
    EXPECT_TRUE(dm_->IsOpen());
    // The spooled record reaches the database only after the job ends and the connection is back;
    // this waits for that.
    ASSERT_TRUE(test::WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(dm_->SpoolCount(), 0);
    {
        DbProbe db(store_.DatabasePath());
        // 2000 stored beforehand plus the one spooled during the backup gives 2001.
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM MESSDATEN"), kRecords + 1);
    }

    // A folder of its own, created first, keeps the restored file apart from the store's database.
    const QString restored = store_.Path(QStringLiteral("neu/restored.fdb"));
    QDir().mkpath(store_.Path(QStringLiteral("neu")));
    ASSERT_TRUE(maintenance_->StartRestore({restored}, {b1, b2}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    EXPECT_EQ(lines_.mid(0, 6),
              QStringList({"*** Database file(s): ***", restored, "*** Backup file(s): ***", b1, b2,
                           "==================== Restore started ===================="}));
    EXPECT_EQ(lines_.last(),
              QStringLiteral("==================== Restore ended ===================="));

    DatabaseConfig restored_config;
    restored_config.database = restored;
    TDM412 reader(restored_config);
    ASSERT_TRUE(reader.Open());
    model::TVersuchskopfDaten h;
    ASSERT_TRUE(reader.LoadOrderHeader(order_.auftragkey, h));
    EXPECT_EQ(h.versuchsnr, QStringLiteral("Sicherung"));
    model::TChartDaten data;
    ASSERT_TRUE(reader.LoadChartData(order_.auftragkey, data));
    EXPECT_EQ(data.kanaele[0].Count(), kRecords); // the snapshot before the spooled record
    // The last cycle, 2000, confirms the backup was taken before record 2001 was written.
    EXPECT_EQ(data.kanaele[0].zyklus.back(), kRecords);
}

// The restore spreads the database over two files: the first takes the configured number
// of pages, the second the rest, and the station reads the database through the first.
TEST_F(MaintenanceTest, RestoreFromTwoBackupFilesIntoTwoDatabaseFiles) {
    ASSERT_NO_FATAL_FAILURE(StoreRecords());
    const QString b1 = store_.Path(QStringLiteral("teil1.fbk"));
    const QString b2 = store_.Path(QStringLiteral("teil2.fbk"));
    ASSERT_TRUE(maintenance_->StartBackup(store_.DatabasePath(), {b1, b2}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    // Asserted, because the rest of the test only means something when the backup really spans
    // both files.
    ASSERT_EQ(QFileInfo(b1).size(), kVolumeBytes);

    QDir().mkpath(store_.Path(QStringLiteral("neu")));
    const QString d1 = store_.Path(QStringLiteral("neu/teil1.fdb"));
    const QString d2 = store_.Path(QStringLiteral("neu/teil2.fdb"));
    ASSERT_TRUE(maintenance_->StartRestore({d1, d2}, {b1, b2}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    EXPECT_EQ(lines_.mid(0, 7),
              QStringList({"*** Database file(s): ***", d1, d2, "*** Backup file(s): ***", b1, b2,
                           "==================== Restore started ===================="}));
    ASSERT_TRUE(QFileInfo::exists(d2)) << lines_.join(u'\n').toStdString();
    EXPECT_GT(QFileInfo(d2).size(), 0);
    // The first file ends at its page count (and its header page).
    EXPECT_LE(QFileInfo(d1).size(), (kFirstFilePages + 1) * 8192);

    DatabaseConfig restored_config;
    restored_config.database = d1;
    TDM412 reader(restored_config);
    // Only d1 is configured, so a successful open and full read show the engine finds d2 by
    // itself.
    ASSERT_TRUE(reader.Open()) << reader.LastError().toStdString();
    model::TChartDaten data;
    ASSERT_TRUE(reader.LoadChartData(order_.auftragkey, data));
    EXPECT_EQ(data.kanaele[0].Count(), kRecords);
}

// StartRestore accepts a backup file that does not exist; the failure comes back through
// Finished(false) and the log instead.
TEST_F(MaintenanceTest, ServiceErrorsAppearAsLogLines) {
    const QString missing = store_.Path(QStringLiteral("gibt-es-nicht.fbk"));
    ASSERT_TRUE(maintenance_->StartRestore({store_.Path(QStringLiteral("x.fdb"))}, {missing}));
    EXPECT_FALSE(RunToEnd());
    EXPECT_TRUE(lines_.join(u'\n').contains(QStringLiteral("gibt-es-nicht.fbk")))
        << lines_.join(u'\n').toStdString();
    // The closing line appears even when the restore fails.
    EXPECT_EQ(lines_.last(),
              QStringLiteral("==================== Restore ended ===================="));
    EXPECT_TRUE(dm_->IsOpen()); // the station's own database is untouched and open again
}

// The log is checked right after the call without RunToEnd, so deletion completes inside
// DeleteTestData.
TEST_F(MaintenanceTest, DeletingATestLogsItsSteps) {
    ASSERT_TRUE(maintenance_->DeleteTestData(order_.auftragkey, QStringLiteral("Sicherung")));
    const QString key = QString::number(order_.auftragkey);
    // The header row is deleted first, then its measurements, each followed by its own commit.
    EXPECT_EQ(lines_, QStringList({"Sicherung Daten werden gelöscht.",
                                   "=================== Delete started ====================",
                                   "delete from Auftraege where auftragkey = " + key,
                                   "commit. *************************",
                                   "delete from Messdaten where auftragkey = " + key,
                                   "commit. *************************",
                                   "=================== Delete ended ======================"}));
    // The fixture saved only this one order, so the list is empty afterwards.
    EXPECT_TRUE(dm_->OrderList().empty());
}

// The files in the database's folder matching `pattern`, by name.
QStringList FilesLike(const QString& folder, const QString& pattern) {
    // Returns bare file names sorted by name; callers join them with the folder themselves.
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// Restoring the wrong backup and then the right one: each restore keeps the database it
// replaced under a name of its own, so the records newer than any backup survive both.
TEST_F(MaintenanceTest, TwoRestoresInARowKeepBothReplacedDatabases) {
    ASSERT_NO_FATAL_FAILURE(StoreRecords());
    const QString backup = store_.Path(QStringLiteral("stand.fbk"));
    ASSERT_TRUE(maintenance_->StartBackup(store_.DatabasePath(), {backup}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    // Newer than the backup: only the live database holds it.
    ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(order_.auftragkey, kRecords + 1)),
              InsertResult::Stored);

    const QString folder = QFileInfo(store_.DatabasePath()).absolutePath();
    // The test expects the replaced live database to be kept in the same folder as
    // *.vor_restore-*.fdb, the name being written to the log.
    ASSERT_TRUE(maintenance_->StartRestoreOverLive({backup}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    // After the first restore exactly one kept copy exists, holding cycles up to 2001.
    const QStringList first = FilesLike(folder, QStringLiteral("*.vor_restore-*.fdb"));
    ASSERT_EQ(first.size(), 1) << lines_.join(u'\n').toStdString();
    EXPECT_TRUE(lines_.join(u'\n').contains(first[0])) << "the log tells where it is";
    // Written into the restored database, which ends at 2000, so the second kept copy must end at
    // 2002.
    ASSERT_EQ(dm_->InsertMeasurement(SampleRecord(order_.auftragkey, kRecords + 2)),
              InsertResult::Stored);

    ASSERT_TRUE(maintenance_->StartRestoreOverLive({backup}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    const QStringList both = FilesLike(folder, QStringLiteral("*.vor_restore-*.fdb"));
    // The second restore must not overwrite the first kept file, so the two stamped names have to
    // differ.
    ASSERT_EQ(both.size(), 2);
    EXPECT_TRUE(both.contains(first[0]));
    // Neither leftover of a new database beside them.
    EXPECT_TRUE(FilesLike(folder, QStringLiteral("*.restore-*.fdb")).isEmpty());
    // Picks whichever name is not the first copy; sorting by name says nothing about which came
    // later.
    const QString second = both[0] == first[0] ? both[1] : both[0];
    {
        DbProbe kept(QDir(folder).filePath(first[0]));
        EXPECT_EQ(kept.Int("SELECT MAX(ZYKLUSNR) FROM MESSDATEN"), kRecords + 1);
    }
    {
        DbProbe kept(QDir(folder).filePath(second));
        EXPECT_EQ(kept.Int("SELECT MAX(ZYKLUSNR) FROM MESSDATEN"), kRecords + 2);
    }
    DbProbe live(store_.DatabasePath());
    // The live database is the backup once more: 2000 records, with 2001 and 2002 only in the kept
    // copies.
    EXPECT_EQ(live.Int("SELECT MAX(ZYKLUSNR) FROM MESSDATEN"), kRecords);
}

// One parameter set: whether the second backup reads the real database or a missing file.
struct BackupOverCase {
    const char* name;
    bool source_exists; // false: the backup fails
};

class BackupOverAnExistingFile : public MaintenanceTest,
                                 public testing::WithParamInterface<BackupOverCase> {};

// A backup onto a file that exists keeps that file: a completed backup takes its name and
// the old one is kept under a stamped name the log names; a failed backup leaves it as it
// was, with no half-written file beside it.
TEST_P(BackupOverAnExistingFile, TheEarlierBackupIsKept) {
    const BackupOverCase& c = GetParam();
    const QString backup = store_.Path(QStringLiteral("sicherung.fbk"));
    // This first backup creates the file that the second backup then targets.
    ASSERT_TRUE(maintenance_->StartBackup(store_.DatabasePath(), {backup}));
    ASSERT_TRUE(RunToEnd()) << lines_.join(u'\n').toStdString();
    QFile file(backup);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray earlier = file.readAll();
    file.close();
    // Records stored after the first backup, so a completed second backup must come out larger.
    ASSERT_NO_FATAL_FAILURE(StoreRecords());

    const QString source =
        c.source_exists ? store_.DatabasePath() : store_.Path(QStringLiteral("fehlt.fdb"));
    ASSERT_TRUE(maintenance_->StartBackup(source, {backup}));
    // RunToEnd must be true exactly when the source exists: success in the completed case,
    // reported failure in the failed one.
    EXPECT_EQ(RunToEnd(), c.source_exists) << lines_.join(u'\n').toStdString();

    const QString folder = QFileInfo(backup).absolutePath();
    // Kept copies of the earlier backup carry the name sicherung.vorher- plus a stamp.
    const QStringList kept = FilesLike(folder, QStringLiteral("sicherung.vorher-*.fbk"));
    // Neither case may leave a *.unfertig file behind.
    EXPECT_TRUE(FilesLike(folder, QStringLiteral("*.unfertig")).isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray now = file.readAll();
    file.close();
    // Failed case: the earlier file is unchanged byte for byte and nothing was kept beside it.
    if (!c.source_exists) {
        EXPECT_EQ(now, earlier);
        EXPECT_TRUE(kept.isEmpty());
        return;
    }
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(lines_.join(u'\n').contains(kept[0])) << lines_.join(u'\n').toStdString();
    QFile old(QDir(folder).filePath(kept[0]));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), earlier);
    EXPECT_GT(now.size(), earlier.size()); // the new one holds the records stored since
}

// The name generator gives each instance its case name, so the runs appear as Completed and
// Failed.
INSTANTIATE_TEST_SUITE_P(Cases, BackupOverAnExistingFile,
                         testing::Values(BackupOverCase{"Completed", true},
                                         BackupOverCase{"Failed", false}),
                         [](const testing::TestParamInfo<BackupOverCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace prx::store
