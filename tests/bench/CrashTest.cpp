// The station killed hard (kill -9) while it records, then started again: the database
// still validates (gfix -v -full), recording goes on, and the records stored before and
// after the crash join without a gap or a duplicate, because the controller keeps every
// record that was not fetched. The station's recording core runs as a child process
// (prx_recorder_child) so that it can really be killed.

#include "RecordSchedule.h"
#include "SimProcess.h"
#include "common/TestSupport.h"
#include "store/StoreTestSupport.h"
#include "store/TDM412.h"

#include <QProcess>
#include <gtest/gtest.h>

#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;
using store::test::TempStore;

constexpr int kRecordEvery = 25;
constexpr int kPositions = 36;

class Recorder {
public:
    Recorder(const TempStore& store, quint16 port, int32_t key, bool start_run) {
        QStringList args = {store.DatabasePath(), store.ConfigFolder(), QString::number(port),
                            QString::number(key)};
        if (start_run) args << QStringLiteral("start");
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(PRX_RECORDER_CHILD_PATH), args);
    }
    ~Recorder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    // The order's record count the child last reported as stored.
    int Stored() {
        out_ += process_.readAllStandardOutput();
        const qsizetype at = out_.lastIndexOf("stored ");
        if (at < 0) return 0;
        const qsizetype end = out_.indexOf('\n', at);
        return end < 0 ? 0 : out_.mid(at + 7, end - at - 7).toInt();
    }
    void KillHard() {
        process_.kill(); // SIGKILL
        process_.waitForFinished(10000);
    }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QProcess process_;
    QByteArray out_;
};

TEST(CrashTest, KilledDuringRecordingTheDatabaseValidatesAndRecordsJoin) {
    TempStore store;
    int32_t key = 0;
    {
        store::DatabaseConfig config = store.Config();
        std::unique_ptr<store::TDM412> dm = store.MakeModule(config);
        ASSERT_TRUE(dm->Open());
        model::TVersuchskopfDaten order;
        order.versuchsnr = QStringLiteral("CRASH-1");
        ASSERT_TRUE(dm->SaveOrderHeader(order, true));
        key = order.auftragkey;
    } // the child opens the database on its own
    test::SimProcess sim{{QStringLiteral("--speed"), QStringLiteral("5"),
                          QStringLiteral("--record-every"), QString::number(kRecordEvery),
                          QStringLiteral("--lifetime"), QStringLiteral("100000000")}};
    ASSERT_TRUE(sim.Start());

    int before_crash = 0;
    {
        Recorder first(store, sim.Port(), key, true);
        // Killed while it records, but not while a record request is on the wire: the
        // controller hands a record out on "D;" without an acknowledgement, so a record
        // travelling when the station dies is gone from the controller (the restarted
        // station reports the gap). Once it has stored every record the controller made,
        // only status polls go out until the next burst.
        ASSERT_TRUE(test::WaitFor(
            [&] {
                const int stored = first.Stored();
                return stored >= 50 &&
                       sim.Control(QStringLiteral("status"))
                           .contains(QStringLiteral(" records=%1 pending=0 ").arg(stored));
            },
            seconds(120)))
            << first.Errors().toStdString();
        first.KillHard();
        before_crash = first.Stored();
    }

    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), store.DatabasePath()});
    ASSERT_TRUE(gfix.waitForFinished(120000));
    EXPECT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    EXPECT_TRUE(gfix.readAllStandardOutput().trimmed().isEmpty());

    int after_restart = 0;
    {
        Recorder second(store, sim.Port(), key, false);
        ASSERT_TRUE(
            test::WaitFor([&] { return second.Stored() >= before_crash + 50; }, seconds(120)))
            << second.Errors().toStdString();
        second.KillHard();
        after_restart = second.Stored();
    }

    DbProbe db(store.DatabasePath());
    const QString order = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key);
    // The record count of the order is the controller's running record number: every
    // record up to it is in the table once.
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*)") + order), after_restart);
    for (int position = 1; position <= kPositions; ++position) {
        SCOPED_TRACE(position);
        const std::vector<int64_t> cycles = test::StoredCycles(db, key, position);
        ASSERT_FALSE(cycles.empty());
        // The run goes on: the last record of every position is an N-th cycle.
        EXPECT_EQ(cycles.back() % kRecordEvery, 0);
        EXPECT_EQ(cycles, test::ScheduledCycles(kRecordEvery, cycles.back()));
    }
    std::printf("crash: %d records before the kill, %d after the restart\n", before_crash,
                after_restart);
}

} // namespace
} // namespace prx::bench
