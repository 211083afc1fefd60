// The database server goes away while the station records (server mode, a private
// Firebird server on a loopback port) and comes back: the records fetched meanwhile wait
// in the spool and arrive once, so the database ends with exactly the records the
// controller made, each position with its record schedule.
// PRX_OUTAGE_SECONDS sets how long the server stays down (default 5 s; 60 for the real
// case of a server restart). PRX_SILENT_SECONDS sets how long the network to the server
// stays silent (default 8 s; 60 for the full minute), PRX_STALL_LIMIT_MS the longest the
// window's event loop may stand still meanwhile (default 200 ms).

#include "DatabaseRecording.h"
#include "RecordSchedule.h"
#include "SimProcess.h"
#include "StationRecorders.h"
#include "bench/OrderSession.h"
#include "common/TestSupport.h"
#include "db/FbClient.h"
#include "db/FbConnection.h"
#include "db/ScriptRunner.h"
#include "store/LoopbackProxy.h"
#include "store/PrivateFirebirdServer.h"
#include "store/StoreTestSupport.h"

#include <QElapsedTimer>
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

int SilentSeconds() {
    const int s = qEnvironmentVariableIntValue("PRX_SILENT_SECONDS");
    return s > 0 ? s : 8;
}

int StallLimitMs() {
    const int ms = qEnvironmentVariableIntValue("PRX_STALL_LIMIT_MS");
    return ms > 0 ? ms : 200;
}

// The longest the event loop of this thread stood still: a timer that should fire every
// 10 ms notes the largest gap between two of its turns.
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_,
                         [this] { longest_ = std::max(longest_, since_.restart()); });
    }
    void Start() {
        since_.start();
        timer_.start(10);
    }
    void Stop() { timer_.stop(); }
    qint64 LongestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One bench of the plant: its simulator, its station core and its own data module (own
// spool) on the plant's database server.
struct Bench {
    Bench(const store::DatabaseConfig& config, const model::TVersuchskopfDaten& order)
        : dm(config, [this](const QString& line) { log << line; }), order_key(order.auftragkey) {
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
        const db::FbClient& client =
            db::FbClient::Load(store::DatabaseConfig::DefaultClientLibrary(), {});
        {
            auto connection =
                db::FbConnection::Create(client, server_.RemoteName(kFile), Login(), {});
            QFile schema(QStringLiteral(":/db/schema.sql"));
            ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
            const db::ScriptResult result =
                db::RunScript(*connection, QString::fromUtf8(schema.readAll()));
            ASSERT_TRUE(result.ok) << result.error.toStdString();
        }
        config_.database = server_.RemoteName(kFile);
        config_.password = QLatin1String(PrivateFirebirdServer::kPassword);
        config_.spool_file = local_.Path(QStringLiteral("station.spool"));
        config_.config_folder = local_.ConfigFolder();
        config_.reconnect_interval_ms = 0;
        config_.spool_after_ms = 10000;
        dm_ = std::make_unique<store::TDM412>(config_);
        ASSERT_TRUE(dm_->Open()) << dm_->LastError().toStdString();
    }

    static db::FbLogin Login() {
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

// The network to the database server goes silent while the station records: the proxy
// between them stops forwarding without closing anything, so the statement under way never
// returns — the database client has no receive timeout of its own. The window's event loop
// goes on all the while (its poll ticks are counted, its longest standstill measured); the
// store worker gives the attachment up within its bound, the records fetched meanwhile go
// to the spool, and when the network forwards again they arrive, each exactly once.
TEST_F(OutageTest, ASilentNetworkHoldsNothingUpAndItsRecordsArriveOnce) {
    store::test::LoopbackProxy proxy(server_.Port());
    ASSERT_TRUE(proxy.Start());
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("STILL-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    store::DatabaseConfig config = config_;
    config.database =
        QStringLiteral("127.0.0.1/%1:%2").arg(proxy.Port()).arg(server_.DataPath(kFile));
    config.connect_timeout_s = 2;
    config.statement_timeout_ms = 3000;
    config.spool_after_ms = 500;
    config.reconnect_interval_ms = 1000;
    Bench bench(config, order);
    bench.dm.SetSpoolRetry(500, 25);
    ASSERT_TRUE(bench.StartRecording());
    ASSERT_TRUE(test::WaitFor([&] { return bench.Fetched() >= 10; }, seconds(60)));

    int ticks = 0;
    QObject::connect(&bench.station->Link(), &link::ControllerLink::TickFinished,
                     &bench.station->Link(), [&] { ++ticks; });
    StallMeter meter;
    meter.Start();
    proxy.SetSilent(true);
    const int fetched_before = bench.Fetched();
    Pause(SilentSeconds() * 1000); // the bench goes on recording meanwhile
    const int ticks_silent = ticks;
    const int fetched_silent = bench.Fetched() - fetched_before;
    const int spooled = bench.dm.SpoolCount();
    proxy.SetSilent(false);

    bench.station->Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor([&] { return bench.Done(); }, seconds(180)))
        << bench.log.join(u'\n').toStdString();
    meter.Stop();

    // Poll ticks every 100 ms throughout, less what a loaded machine delays.
    EXPECT_GE(ticks_silent, SilentSeconds() * 5);
    EXPECT_GT(fetched_silent, 0);
    EXPECT_GT(spooled, 0);
    EXPECT_LE(meter.LongestMs(), StallLimitMs());
    EXPECT_TRUE(bench.log.join(u'\n').contains(QStringLiteral("Verbindung aufgegeben")))
        << bench.log.join(u'\n').toStdString();
    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    ExpectRecordsOfOrder(db, order.auftragkey, bench.Fetched());
    std::printf("silent network: %d s, %d poll ticks, %d records fetched meanwhile (%d in the "
                "spool), longest standstill of the event loop %lld ms, %d records in all\n",
                SilentSeconds(), ticks_silent, fetched_silent, spooled,
                static_cast<long long>(meter.LongestMs()), bench.Fetched());
}

// The bench starts a test the station does not show while the network to the database
// server is silent: the order's header cannot be read. The window goes on (poll ticks, no
// standstill), no record of that test is fetched meanwhile (it could not be counted into
// its order), and when the network forwards again the order becomes current and every
// record arrives once.
TEST_F(OutageTest, AnOrderReadFromASilentServerHoldsUpNeitherWindowNorRecords) {
    store::test::LoopbackProxy proxy(server_.Port());
    ASSERT_TRUE(proxy.Start());
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("NEU-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    store::DatabaseConfig config = config_;
    config.database =
        QStringLiteral("127.0.0.1/%1:%2").arg(proxy.Port()).arg(server_.DataPath(kFile));
    // The read waits on the silent network longer than the silence lasts.
    config.connect_timeout_s = 20;
    config.statement_timeout_ms = 3000;
    config.spool_after_ms = 500;
    QStringList log;
    store::TDM412 dm(config, [&log](const QString& line) { log << line; });
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    test::SimProcess sim{{QStringLiteral("--speed"), QStringLiteral("5"),
                          QStringLiteral("--record-every"), QString::number(kRecordEvery)}};
    ASSERT_TRUE(sim.Start());
    Station station(test::QuickPollSettings(sim.Port()), [](const QString&, const QString&) {});
    test::RecordingMessages messages;
    station.SetOperatorMessages(&messages);
    OrderSession session(station, dm, local_.Path(QStringLiteral("Daten")));
    station.Start();
    ASSERT_TRUE(test::WaitFor([&] { return station.IsLinkUp(); }, seconds(20)));
    // The operator had another order on display: the window's reads have their attachment.
    model::TVersuchskopfDaten earlier;
    earlier.versuchsnr = QStringLiteral("ALT-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(earlier, true));
    ASSERT_TRUE(test::LoadOrderNow(session, earlier.auftragkey));
    ASSERT_EQ(station.CurrentOrder().auftragkey, earlier.auftragkey);

    proxy.SetSilent(true);
    station.Link().SendCommand(test::AllPositionsParameterCommand(order.auftragkey));
    station.Link().SendCommand(test::AllPositionsRunCommand(u'V', order.auftragkey));
    station.Link().SendCommand(test::AllPositionsRunCommand(u'S', order.auftragkey));
    ASSERT_TRUE(test::WaitFor([&] { return session.IsHeaderLoading(); }, seconds(20)));
    int ticks = 0;
    QObject::connect(&station.Link(), &link::ControllerLink::TickFinished, &station.Link(),
                     [&] { ++ticks; });
    StallMeter meter;
    meter.Start();
    Pause(4000); // the bench records meanwhile
    meter.Stop();
    EXPECT_TRUE(session.IsHeaderLoading());
    EXPECT_GE(ticks, 4000 / 50 / 3); // polls every 50 ms, less what a loaded machine delays
    EXPECT_LE(meter.LongestMs(), StallLimitMs());
    EXPECT_GT(
        test::SimStatusNumber(sim.Control(QStringLiteral("status")), QStringLiteral("pending")), 0);
    EXPECT_EQ(station.CurrentOrder().auftragkey, earlier.auftragkey);
    // Nothing was fetched into the store: none in the database (asked past the proxy), none
    // in the spool.
    EXPECT_EQ(dm.SpoolCount(), 0);
    EXPECT_EQ(store::test::DbProbe(server_.RemoteName(kFile), Login())
                  .Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1")
                           .arg(order.auftragkey)),
              0);

    proxy.SetSilent(false);
    ASSERT_TRUE(test::WaitFor([&] { return station.CurrentOrder().auftragkey == order.auftragkey; },
                              seconds(60)))
        << log.join(u'\n').toStdString();
    station.Link().SendCommand(QStringLiteral("A;"));
    const auto done = [&] {
        const LiveBenchState& live = station.Live();
        return live.operating_mode == kInaktiv && live.controller_record_count > 0 &&
               station.CurrentOrder().anzahldatensaetze == live.controller_record_count &&
               dm.Store().Idle();
    };
    ASSERT_TRUE(test::WaitFor(done, seconds(120))) << log.join(u'\n').toStdString();
    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    ExpectRecordsOfOrder(db, order.auftragkey, station.CurrentOrder().anzahldatensaetze);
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
