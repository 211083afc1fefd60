// The database server goes away while the station records (server mode, a private
// Firebird server on a loopback port) and comes back: the records fetched meanwhile wait
// in the spool and arrive once, so the database ends with exactly the records the
// controller made, each position with its record schedule.
// PRX_OUTAGE_SECONDS sets how long the server stays down (default 5 s; 60 for the real
// case of a server restart).

#include "DatabaseRecording.h"
#include "RecordSchedule.h"
#include "SimProcess.h"
#include "StationRecorders.h"
#include "common/TestSupport.h"
#include "store/FbClient.h"
#include "store/FbConnection.h"
#include "store/PrivateFirebirdServer.h"
#include "store/ScriptRunner.h"
#include "store/StoreTestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::PrivateFirebirdServer;

constexpr int kRecordEvery = 25;

int OutageSeconds() {
    const int s = qEnvironmentVariableIntValue("PRX_OUTAGE_SECONDS");
    return s > 0 ? s : 5;
}

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One bench of the plant: its simulator, its station core and its own data module (own
// spool) on the plant's database server.
struct Bench {
    Bench(const store::DatabaseConfig& config, const model::TVersuchskopfDaten& order)
        : dm(config), order_key(order.auftragkey) {
        EXPECT_TRUE(sim.Start());
        EXPECT_TRUE(dm.Open()) << dm.LastError().toStdString();
        const StationSettings settings = test::QuickPollSettings(sim.Port());
        station = std::make_unique<Station>(settings, [](const QString&, const QString&) {});
        station->SetCurrentOrder(order);
        station->SetOperatorMessages(&messages);
        recording = std::make_unique<test::DatabaseRecording>(
            *station, dm, [this](const QString& line) { log << line; });
        station->SetCycleRecordSink(&recording->Processor());
    }

    bool StartRecording() {
        station->Start();
        if (!test::WaitFor([&] { return station->IsLinkUp(); }, seconds(20))) return false;
        station->Link().SendCommand(test::AllPositionsParameterCommand(order_key));
        station->Link().SendCommand(test::AllPositionsRunCommand(u'V', order_key));
        station->Link().SendCommand(test::AllPositionsRunCommand(u'S', order_key));
        return true;
    }

    int Fetched() const { return station->CurrentOrder().anzahldatensaetze; }

    // The run has stopped and every record the controller made has been fetched and stored.
    bool Done() const {
        const LiveBenchState& live = station->Live();
        return live.operating_mode == kInaktiv && live.controller_record_count > 0 &&
               Fetched() == live.controller_record_count && dm.Store().Idle();
    }

    test::SimProcess sim{{QStringLiteral("--speed"), QStringLiteral("5"),
                          QStringLiteral("--record-every"), QString::number(kRecordEvery),
                          QStringLiteral("--lifetime"), QStringLiteral("100000000")}};
    store::TDM412 dm;
    int32_t order_key;
    test::RecordingMessages messages;
    std::unique_ptr<Station> station;
    std::unique_ptr<test::DatabaseRecording> recording;
    QStringList log;
};

// The order holds exactly `records` rows, and each position the first cycle, every N-th
// and the last, each once.
void ExpectRecordsOfOrder(store::test::DbProbe& db, int32_t key, int records) {
    const QString where = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*)") + where), records);
    for (int position = 1; position <= 36; ++position) {
        SCOPED_TRACE(position);
        const std::vector<int64_t> cycles = test::StoredCycles(db, key, position);
        ASSERT_FALSE(cycles.empty());
        EXPECT_EQ(cycles, test::ScheduledCycles(kRecordEvery, cycles.back()));
    }
}

class OutageTest : public testing::Test {
protected:
    void SetUp() override {
        if (!PrivateFirebirdServer::IsInstalled())
            GTEST_SKIP() << PrivateFirebirdServer::kServerProgram << " is not installed";
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        const store::FbClient& client =
            store::FbClient::Load(store::DatabaseConfig::DefaultClientLibrary(), {});
        {
            auto connection =
                store::FbConnection::Create(client, server_.RemoteName(kFile), Login(), {});
            QFile schema(QStringLiteral(":/db/schema.sql"));
            ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
            const store::ScriptResult result =
                store::RunScript(*connection, QString::fromUtf8(schema.readAll()));
            ASSERT_TRUE(result.ok) << result.error.toStdString();
        }
        config_.database = server_.RemoteName(kFile);
        config_.password = QLatin1String(PrivateFirebirdServer::kPassword);
        config_.spool_file = local_.Path(QStringLiteral("station.spool"));
        config_.config_folder = local_.ConfigFolder();
        config_.reconnect_interval_ms = 0;
        dm_ = std::make_unique<store::TDM412>(config_);
        ASSERT_TRUE(dm_->Open()) << dm_->LastError().toStdString();
    }

    static store::FbLogin Login() {
        return {QStringLiteral("SYSDBA"), QLatin1String(PrivateFirebirdServer::kPassword), {}};
    }

    static constexpr const char* kFile = "plant.fdb";
    PrivateFirebirdServer server_;
    store::test::TempStore local_; // the station's own folder (spool)
    store::DatabaseConfig config_;
    std::unique_ptr<store::TDM412> dm_;
};

TEST_F(OutageTest, RecordsFetchedWhileTheServerIsDownArriveExactlyOnce) {
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("OUTAGE-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    Bench bench(config_, order);
    ASSERT_TRUE(bench.StartRecording());
    ASSERT_TRUE(test::WaitFor([&] { return bench.Fetched() >= 20; }, seconds(60)));

    server_.Stop();
    const int before_outage = bench.Fetched();
    Pause(OutageSeconds() * 1000); // the bench goes on recording meanwhile
    const int during_outage = bench.Fetched() - before_outage;
    const int spooled = bench.dm.SpoolCount();
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();

    // The stop's event record is the next one stored: it brings the spool in first.
    bench.station->Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor([&] { return bench.Done(); }, seconds(120)))
        << bench.log.join(u'\n').toStdString();
    EXPECT_GT(spooled, 0);

    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    ExpectRecordsOfOrder(db, order.auftragkey, bench.Fetched());
    std::printf("outage: server down %d s, %d records fetched meanwhile (%d in the spool), "
                "%d records in all\n",
                OutageSeconds(), during_outage, spooled, bench.Fetched());
}

// The server host goes silent, as behind a broken network: its port takes connections and
// never answers. The station goes on polling while it tries to reach the server in the
// background, the records fetched meanwhile wait in the spool, and once the server is
// back they arrive, each once.
TEST_F(OutageTest, ASilentServerHostDoesNotHoldThePolling) {
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("SILENT-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    store::DatabaseConfig config = config_;
    config.connect_timeout_s = 3;
    Bench bench(config, order);
    bench.dm.SetSpoolRetry(500, 25); // the retry timer, shortened for the test
    ASSERT_TRUE(bench.StartRecording());
    ASSERT_TRUE(test::WaitFor([&] { return bench.Fetched() >= 10; }, seconds(60)));

    server_.Stop();
    QTcpServer silent; // the kernel takes the connections; nobody ever answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, server_.Port()))
        << silent.errorString().toStdString();
    silent.pauseAccepting();
    int ticks_while_trying = 0;
    QObject::connect(&bench.station->Link(), &link::ControllerLink::TickFinished,
                     &bench.station->Link(), [&] {
                         if (bench.dm.IsReconnecting()) ++ticks_while_trying;
                     });
    const int before = bench.Fetched();
    // Poll ticks finish while an attempt on the silent server is under way, and records
    // keep being fetched.
    ASSERT_TRUE(test::WaitFor([&] { return ticks_while_trying >= 20 && bench.Fetched() > before; },
                              seconds(120)))
        << bench.log.join(u'\n').toStdString();
    EXPECT_GT(bench.dm.SpoolCount(), 0);

    silent.close();
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    bench.station->Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor([&] { return bench.Done(); }, seconds(120)))
        << bench.log.join(u'\n').toStdString();
    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    ExpectRecordsOfOrder(db, order.auftragkey, bench.Fetched());
}

// A plant of two benches: two stations, each with its simulator and its own spool, record
// into one database server at the same time; each order holds exactly its own records.
TEST_F(OutageTest, TwoBenchesRecordIntoOneServerEachOrderItsOwnRecords) {
    std::vector<model::TVersuchskopfDaten> orders(2);
    for (int i = 0; i < 2; ++i) {
        orders[i].versuchsnr = QStringLiteral("BENCH-%1").arg(i + 1);
        ASSERT_TRUE(dm_->SaveOrderHeader(orders[i], true));
    }
    std::vector<std::unique_ptr<Bench>> benches;
    for (int i = 0; i < 2; ++i) {
        store::DatabaseConfig config = config_;
        config.spool_file = local_.Path(QStringLiteral("bench%1.spool").arg(i + 1));
        benches.push_back(std::make_unique<Bench>(config, orders[i]));
    }
    for (auto& bench : benches)
        ASSERT_TRUE(bench->StartRecording());
    ASSERT_TRUE(test::WaitFor(
        [&] { return benches[0]->Fetched() >= 40 && benches[1]->Fetched() >= 40; }, seconds(90)));
    for (auto& bench : benches)
        bench->station->Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(
        test::WaitFor([&] { return benches[0]->Done() && benches[1]->Done(); }, seconds(120)));

    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    for (auto& bench : benches) {
        SCOPED_TRACE(bench->order_key);
        ExpectRecordsOfOrder(db, bench->order_key, bench->Fetched());
    }
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")),
              benches[0]->Fetched() + benches[1]->Fetched());
    std::printf("two benches: %d and %d records\n", benches[0]->Fetched(), benches[1]->Fetched());
}

} // namespace
} // namespace prx::bench
