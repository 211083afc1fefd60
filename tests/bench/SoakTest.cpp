// Weeks of recording squeezed into a short run: the simulator cycles 36 devices at 5×
// speed while its faults are switched on and off in a loop (dropped connections, delayed
// replies, stray text, refused connections, error replies). The records are checked from
// outside the station's code, in the database: every position holds exactly the cycles the
// controller's record schedule gives, no gap and no duplicate, and the database holds as
// many records as the controller made.
// PRX_SOAK_SECONDS sets the length of the fault loop (default 20 s); from 180 s on the
// resident memory at the end must lie within 10 % of the level after the first minute.

#include "DatabaseRecording.h"
#include "RecordSchedule.h"
#include "SimProcess.h"
#include "StationRecorders.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "store/StoreTestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;
using store::test::TempStore;

constexpr int kRecordEvery = 25;
constexpr int kPositions = 36;

int SoakSeconds() {
    const int s = qEnvironmentVariableIntValue("PRX_SOAK_SECONDS");
    return s > 0 ? s : 20;
}

// Resident memory of this process in kB (the station runs in it).
long ResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One fault: switched on, left on for a while, switched off.
struct Fault {
    const char* on;
    const char* off; // nullptr: the fault ends by itself
};

const Fault kFaults[] = {
    {"drop", nullptr},
    {"delay Z 400", "delay off"},
    {"stray-every ~~stray text~~", "stray off"},
    {"refuse 1500", nullptr},
    {"error D 107", "error D off"},
    {"drop-after 7", "drop-after off"},
    {"mute D", "unmute"},
};

class SoakTest : public testing::Test {
protected:
    void SetUp() override {
        store::DatabaseConfig config = store_.Config();
        config.forced_writes = false;
        dm_ = store_.MakeModule(config);
        ASSERT_TRUE(dm_->Open());
        model::TVersuchskopfDaten order;
        order.versuchsnr = QStringLiteral("SOAK-1");
        ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
        key_ = order.auftragkey;
        ASSERT_TRUE(sim_.Start());

        const StationSettings settings = test::QuickPollSettings(sim_.Port());
        station_ = std::make_unique<Station>(settings, [](const QString&, const QString&) {});
        station_->SetCurrentOrder(order);
        station_->SetOperatorMessages(&messages_);

        recording_ = std::make_unique<test::DatabaseRecording>(
            *station_, *dm_, [this](const QString& line) { storage_log_ << line; });
        station_->SetCycleRecordSink(&recording_->Processor());
    }

    int64_t DbInt(const QString& sql) const { return DbProbe(store_.DatabasePath()).Int(sql); }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    int32_t key_ = 0;
    test::SimProcess sim_{{QStringLiteral("--speed"), QStringLiteral("5"),
                           QStringLiteral("--record-every"), QString::number(kRecordEvery),
                           QStringLiteral("--lifetime"), QStringLiteral("100000000")}};
    test::RecordingMessages messages_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<test::DatabaseRecording> recording_;
    QStringList storage_log_;
};

TEST_F(SoakTest, EveryScheduledRecordIsStoredExactlyOnceThroughFaults) {
    station_->Start();
    ASSERT_TRUE(test::WaitFor([&] { return station_->IsLinkUp(); }, seconds(20)));
    station_->Link().SendCommand(test::AllPositionsParameterCommand(key_));
    station_->Link().SendCommand(test::AllPositionsRunCommand(u'V', key_));
    station_->Link().SendCommand(test::AllPositionsRunCommand(u'S', key_));
    ASSERT_TRUE(test::WaitFor([&] { return station_->Live().operating_mode == kDauerversuch; },
                              seconds(30)));

    // The fault loop: each fault is on for about a second, then a second without faults.
    QElapsedTimer clock;
    clock.start();
    long rss_after_first_minute = 0;
    const long rss_start = ResidentKb();
    int rounds = 0;
    while (clock.elapsed() < SoakSeconds() * 1000LL) {
        const Fault& fault = kFaults[rounds % std::size(kFaults)];
        EXPECT_TRUE(sim_.Control(QString::fromLatin1(fault.on)).startsWith("ok")) << fault.on;
        Pause(1000);
        if (fault.off != nullptr) {
            EXPECT_TRUE(sim_.Control(QString::fromLatin1(fault.off)).startsWith("ok")) << fault.off;
        }
        Pause(1000);
        ++rounds;
        if (rss_after_first_minute == 0 && clock.elapsed() >= 60000)
            rss_after_first_minute = ResidentKb();
    }
    ASSERT_TRUE(sim_.Control(QStringLiteral("clear")).startsWith("ok"));

    // The run ends; the station fetches what the controller still holds.
    station_->Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const LiveBenchState& live = station_->Live();
            return live.operating_mode == kInaktiv && live.controller_record_count > 0 &&
                   station_->CurrentOrder().anzahldatensaetze == live.controller_record_count;
        },
        seconds(120)))
        << "fetched " << station_->CurrentOrder().anzahldatensaetze << " of "
        << station_->Live().controller_record_count;
    const int records = station_->Live().controller_record_count;
    const long rss_end = ResidentKb();
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_)) << storage_log_.join(u'\n').toStdString();

    // Exactly as many rows as the controller made records: none lost, none twice.
    EXPECT_EQ(
        DbInt(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key_)),
        records)
        << storage_log_.join(u'\n').toStdString();

    // Per position: the first cycle, every N-th, and the last, each once.
    int64_t checked = 0;
    for (int position = 1; position <= kPositions; ++position) {
        SCOPED_TRACE(position);
        DbProbe db(store_.DatabasePath());
        const std::vector<int64_t> cycles = test::StoredCycles(db, key_, position);
        ASSERT_FALSE(cycles.empty());
        EXPECT_EQ(cycles, test::ScheduledCycles(kRecordEvery, cycles.back()));
        checked += static_cast<int64_t>(cycles.size());
    }
    std::printf("soak: %d s, %d fault rounds, %d records, %lld cycle records checked; "
                "resident memory %ld kB at start, %ld kB after the first minute, %ld kB at "
                "the end\n",
                SoakSeconds(), rounds, records, static_cast<long long>(checked), rss_start,
                rss_after_first_minute, rss_end);
    if (rss_after_first_minute > 0 && SoakSeconds() >= 180) {
        EXPECT_LE(rss_end, rss_after_first_minute * 11 / 10);
    }
}

} // namespace
} // namespace prx::bench
