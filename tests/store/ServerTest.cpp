#include "LoopbackProxy.h"
#include "PrivateFirebirdServer.h"
#include "StoreTestSupport.h"

#include "common/TestSupport.h"
#include "db/FbClient.h"
#include "db/ScriptRunner.h"
#include "store/ChartDataLoader.h"
#include "store/DatabaseMaintenance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using test::PrivateFirebirdServer;
using test::SampleRecord;

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateFirebirdServer::IsInstalled())
            GTEST_SKIP() << PrivateFirebirdServer::kServerProgram << " is not installed";
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        CreateRemoteDatabase(QStringLiteral("station.fdb"));
    }

    // A database on the server, made over TCP with the station's schema.
    void CreateRemoteDatabase(const QString& file) {
        const db::FbClient& client = db::FbClient::Load(DatabaseConfig::DefaultClientLibrary(), {});
        auto connection = db::FbConnection::Create(client, server_.RemoteName(file), Login(), {});
        QFile schema(QStringLiteral(":/db/schema.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        const db::ScriptResult result =
            db::RunScript(*connection, QString::fromUtf8(schema.readAll()));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
    }

    static db::FbLogin Login() {
        return {QStringLiteral("SYSDBA"), QLatin1String(PrivateFirebirdServer::kPassword), {}};
    }

    DatabaseConfig Config(const QString& file) {
        DatabaseConfig config;
        config.database = server_.RemoteName(file);
        config.password = QLatin1String(PrivateFirebirdServer::kPassword);
        config.spool_file = local_.Path(QStringLiteral("station.spool"));
        config.reconnect_interval_ms = 0;
        config.spool_after_ms = 10000;
        config.backup_volume_bytes = 64 * 1024;
        return config;
    }

    PrivateFirebirdServer server_;
    test::TempStore local_; // the station's own folder (spool, log)
};

TEST_F(ServerTest, ConnectByHostStoreBackUpAndRestoreThroughTheServer) {
    TDM412 dm(Config(QStringLiteral("station.fdb")),
              [this](const QString& l) { local_.Log() << l; });
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Server-Prüfung");
    ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    constexpr int kRecords = 600;
    for (int cycle = 1; cycle <= kRecords; ++cycle)
        ASSERT_EQ(
            test::StoreAndWait(dm, SampleRecord(order.auftragkey, cycle), RecordKind::Measurement)
                .result,
            InsertResult::Stored);

    DatabaseMaintenance maintenance(dm);
    QStringList lines;
    bool finished = false, ok = false;
    QObject::connect(&maintenance, &DatabaseMaintenance::LogLine, &maintenance,
                     [&lines](const QString& line) { lines << line; });
    QObject::connect(&maintenance, &DatabaseMaintenance::Finished, &maintenance, [&](bool result) {
        finished = true;
        ok = result;
    });
    ASSERT_TRUE(maintenance.StartBackup(
        server_.DataPath(QStringLiteral("station.fdb")),
        {server_.DataPath(QStringLiteral("s1.fbk")), server_.DataPath(QStringLiteral("s2.fbk"))}));
    ASSERT_TRUE(prx::test::WaitFor([&] { return finished; }, std::chrono::seconds(60)));
    ASSERT_TRUE(ok) << lines.join(u'\n').toStdString();
    // On the server no earlier backup is overwritten: the files carry the time stamp, and
    // the log names them.
    const QDir folder = QFileInfo(server_.DataPath(QStringLiteral("s1.fbk"))).absoluteDir();
    const QStringList first = folder.entryList({QStringLiteral("s1-*.fbk")});
    const QStringList second = folder.entryList({QStringLiteral("s2-*.fbk")});
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    const QString b1 = folder.filePath(first[0]);
    const QString b2 = folder.filePath(second[0]);
    EXPECT_TRUE(lines.contains(b1)) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(server_.DataPath(QStringLiteral("s1.fbk"))));
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("gbak:")));
    EXPECT_EQ(QFileInfo(b1).size(), 64 * 1024);
    EXPECT_GT(QFileInfo(b2).size(), 0);
    EXPECT_TRUE(dm.IsOpen());

    finished = false;
    ASSERT_TRUE(
        maintenance.StartRestore({server_.DataPath(QStringLiteral("restored.fdb"))}, {b1, b2}));
    ASSERT_TRUE(prx::test::WaitFor([&] { return finished; }, std::chrono::seconds(60)));
    ASSERT_TRUE(ok) << lines.join(u'\n').toStdString();

    TDM412 restored(Config(QStringLiteral("restored.fdb")));
    ASSERT_TRUE(restored.Open()) << restored.LastError().toStdString();
    ASSERT_EQ(restored.OrderList().size(), 1u);
    EXPECT_EQ(restored.OrderList()[0].versuchsnr, QStringLiteral("Server-Prüfung"));
    model::TChartDaten data;
    ASSERT_TRUE(restored.LoadChartData(order.auftragkey, data));
    EXPECT_EQ(data.kanaele[0].Count(), kRecords);
}

// A server database made before the station kept bond wire data gets their table through
// the same code as an embedded one, and keeps what the store worker saves.
TEST_F(ServerTest, ADatabaseFromBeforeTheBondWireTableGetsItOnTheServerToo) {
    TDM412 dm(Config(QStringLiteral("station.fdb")),
              [this](const QString& l) { local_.Log() << l; });
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    EXPECT_TRUE(dm.HasBondWireTable());
    EXPECT_TRUE(local_.Log().join(u'\n').contains(QStringLiteral("AUFTRAEGE_BONDDRAHT angelegt")))
        << local_.Log().join(u'\n').toStdString();
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Server-CIPS");
    order.bonddraht = {12.5, 1200.0, std::nullopt};
    ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    order.bonddraht.drahtdurchmesser = 300;
    ASSERT_NE(dm.QueueOrderHeaderSave(order), 0u);
    ASSERT_TRUE(test::WaitUntilStored(dm));
    dm.Close();

    TDM412 reader(Config(QStringLiteral("station.fdb")));
    ASSERT_TRUE(reader.Open()) << reader.LastError().toStdString();
    model::TVersuchskopfDaten loaded;
    ASSERT_TRUE(reader.LoadOrderHeader(order.auftragkey, loaded));
    EXPECT_EQ(loaded.bonddraht, order.bonddraht);
}

TEST_F(ServerTest, AWrongPasswordIsRefusedAndNotLogged) {
    DatabaseConfig config = Config(QStringLiteral("station.fdb"));
    config.password = QStringLiteral("falsch-geraten");
    TDM412 dm(config, [this](const QString& l) { local_.Log() << l; });
    EXPECT_FALSE(dm.Open());
    EXPECT_FALSE(dm.LastError().isEmpty());
    EXPECT_FALSE(local_.Log().join(u'\n').contains(QStringLiteral("falsch-geraten")));
}

TEST_F(ServerTest, RecordsWaitWhileTheServerIsDownAndArriveOnceItIsBack) {
    TDM412 dm(Config(QStringLiteral("station.fdb")));
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Ausfall");
    ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    int cycle = 0;
    const auto store_next = [&] {
        return test::StoreAndWait(dm, SampleRecord(order.auftragkey, ++cycle),
                                  RecordKind::Measurement);
    };
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(store_next().result, InsertResult::Stored);

    server_.Stop();
    for (int i = 0; i < 5; ++i) {
        const StoreOutcome outcome = store_next();
        EXPECT_NE(outcome.result, InsertResult::Stored);
        EXPECT_TRUE(outcome.spooled);
    }
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    // The connection comes back in the background; a record arriving meanwhile takes its
    // place behind the others, and all of them follow.
    store_next();
    ASSERT_TRUE(test::WaitUntilStored(dm));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(store_next().result, InsertResult::Stored);
    EXPECT_EQ(dm.SpoolCount(), 0);

    model::TChartDaten data;
    ASSERT_TRUE(dm.LoadChartData(order.auftragkey, data));
    model::TChartValues expected;
    for (int i = 1; i <= cycle; ++i)
        expected.push_back(i);
    EXPECT_EQ(data.kanaele[0].zyklus, expected); // each once, in order
}

// The server host stops answering: its port takes connections but never replies, as a
// host behind a broken network would. The station keeps turning its event loop (its poll
// ticks go on) while it tries to reach the server, every record arriving meanwhile waits
// in the spool, and once the server is back the waiting records arrive by the retry timer
// alone, each exactly once.
TEST_F(ServerTest, AServerThatDoesNotAnswerNeverHoldsTheWindow) {
    DatabaseConfig config = Config(QStringLiteral("station.fdb"));
    config.connect_timeout_s = 2;
    TDM412 dm(config, [this](const QString& l) { local_.Log() << l; });
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    dm.SetSpoolRetry(200, 4);
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Stille");
    ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    int cycle = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            test::StoreAndWait(dm, SampleRecord(order.auftragkey, ++cycle), RecordKind::Measurement)
                .result,
            InsertResult::Stored);
    std::vector<StoreOutcome> outcomes;
    QObject::connect(&dm.Store(), &StoreWorker::RecordSettled, &dm.Store(),
                     [&](const StoreOutcome& outcome) { outcomes.push_back(outcome); });

    server_.Stop();
    QTcpServer silent; // takes connections (the kernel's backlog) and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, server_.Port()))
        << silent.errorString().toStdString();
    silent.pauseAccepting();

    int ticks = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] { ++ticks; });
    poll.start(10);
    // A record arrives with every few ticks while the station tries the silent server.
    int ticks_while_trying = 0;
    int last_store_tick = -1;
    const bool answered = prx::test::WaitFor(
        [&] {
            if (ticks >= last_store_tick + 5) {
                last_store_tick = ticks;
                dm.StoreRecord(SampleRecord(order.auftragkey, ++cycle), RecordKind::Measurement);
            }
            if (dm.IsReconnecting()) ++ticks_while_trying;
            return ticks_while_trying >= 50;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(answered) << "the station never tried the silent server in the background";
    // The attempt gives up at its timeout and says so.
    ASSERT_TRUE(prx::test::WaitFor(
        [&] { return local_.Log().join(u'\n').contains(QStringLiteral("nicht erreichbar")); },
        std::chrono::seconds(60)))
        << local_.Log().join(u'\n').toStdString();
    ASSERT_TRUE(prx::test::WaitFor([&] { return dm.Store().Unsettled() == 0; }));
    for (const StoreOutcome& outcome : outcomes) {
        EXPECT_TRUE(outcome.spooled);
        EXPECT_NE(outcome.result, InsertResult::Stored);
    }
    const int waiting = dm.SpoolCount();
    EXPECT_EQ(waiting, cycle - 3);
    EXPECT_GT(waiting, 0);

    silent.close();
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
    // No record arrives any more: the retry timer brings the waiting ones in.
    ASSERT_TRUE(prx::test::WaitFor([&] { return dm.SpoolCount() == 0; }, std::chrono::seconds(90)))
        << local_.Log().join(u'\n').toStdString();
    EXPECT_TRUE(
        local_.Log().contains(QStringLiteral("Verbindung zur Datenbank wiederhergestellt")));

    test::DbProbe db(server_.RemoteName(QStringLiteral("station.fdb")), Login());
    const auto rows = db.Rows(QStringLiteral("SELECT ZYKLUSNR, COUNT(*) FROM MESSDATEN WHERE "
                                             "AUFTRAGKEY = %1 GROUP BY ZYKLUSNR ORDER BY ZYKLUSNR")
                                  .arg(order.auftragkey),
                              {db::FbType::Int64, db::FbType::Int64});
    ASSERT_EQ(rows.size(), static_cast<size_t>(cycle));
    for (int i = 0; i < cycle; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)][0].toInt(), i + 1);
        EXPECT_EQ(rows[static_cast<size_t>(i)][1].toInt(), 1) << "cycle " << i + 1;
    }
}

// The network to the server goes silent (or the server hangs) and the station is closed:
// it ends within its close deadline, its records in the spool, instead of waiting in the
// end of its attachments for an answer that never comes — the attachment of an order's
// chart load that waits on the server just then included.
TEST_F(ServerTest, ClosingAgainstASilentServerEndsWithinTheDeadline) {
    test::LoopbackProxy proxy(server_.Port());
    ASSERT_TRUE(proxy.Start());
    DatabaseConfig config = Config(QStringLiteral("station.fdb"));
    config.database = QStringLiteral("127.0.0.1/%1:%2")
                          .arg(proxy.Port())
                          .arg(server_.DataPath(QStringLiteral("station.fdb")));
    config.close_deadline_ms = 2000;
    config.spool_after_ms = 500;
    auto dm = std::make_unique<TDM412>(config, [this](const QString& l) { local_.Log() << l; });
    ASSERT_TRUE(dm->Open()) << dm->LastError().toStdString();
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("Eingefroren");
    ASSERT_TRUE(dm->SaveOrderHeader(order, true));
    ASSERT_EQ(
        test::StoreAndWait(*dm, SampleRecord(order.auftragkey, 1), RecordKind::Measurement).result,
        InsertResult::Stored);

    ChartDataLoader loader(dm->MakeAttachmentFactory(), dm->Store().Fence());
    proxy.SetSilent(true);
    dm->StoreRecord(SampleRecord(order.auftragkey, 2), RecordKind::Measurement);
    ASSERT_TRUE(loader.Start(order.auftragkey));
    QElapsedTimer closing;
    closing.start();
    loader.Shutdown();
    dm->Close();
    const qint64 took = closing.elapsed();
    EXPECT_LE(took, config.close_deadline_ms + veklib::WorkerThread::kEndWaitMs + 2000)
        << "ms to close";
    EXPECT_EQ(RecordSpool(config.spool_file).Count(), 1);
    // The network comes back: what was left behind ends by itself.
    proxy.SetSilent(false);
    dm.reset();
    std::printf("closing against a silent server took %lld ms (deadline %d ms)\n",
                static_cast<long long>(took), config.close_deadline_ms);
}

} // namespace
} // namespace prx::store
