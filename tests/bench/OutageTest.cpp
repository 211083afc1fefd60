// The database server goes away while the station records (server mode, a private
// Firebird server on a loopback port) and comes back: the records fetched meanwhile wait
// in the spool and arrive once, so the database ends with exactly the records the
// controller made, each position with its record schedule.
// PRX_OUTAGE_SECONDS sets how long the server stays down (default 5 s; 60 for the real
// case of a server restart).

#include "DatabaseRecording.h"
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
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::FbType;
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
        store::DatabaseConfig config;
        config.database = server_.RemoteName(kFile);
        config.password = QLatin1String(PrivateFirebirdServer::kPassword);
        config.spool_file = local_.Path(QStringLiteral("station.spool"));
        config.config_folder = local_.ConfigFolder();
        config.reconnect_interval_ms = 0;
        dm_ = std::make_unique<store::TDM412>(config);
        ASSERT_TRUE(dm_->Open()) << dm_->LastError().toStdString();
    }

    static store::FbLogin Login() {
        return {QStringLiteral("SYSDBA"), QLatin1String(PrivateFirebirdServer::kPassword), {}};
    }

    static constexpr const char* kFile = "plant.fdb";
    PrivateFirebirdServer server_;
    store::test::TempStore local_; // the station's own folder (spool)
    std::unique_ptr<store::TDM412> dm_;
};

TEST_F(OutageTest, RecordsFetchedWhileTheServerIsDownArriveExactlyOnce) {
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("OUTAGE-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    const int32_t key = order.auftragkey;

    test::SimProcess sim{{QStringLiteral("--speed"), QStringLiteral("5"),
                          QStringLiteral("--record-every"), QString::number(kRecordEvery),
                          QStringLiteral("--lifetime"), QStringLiteral("100000000")}};
    ASSERT_TRUE(sim.Start());
    StationSettings settings;
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = QString::number(sim.Port());
    settings.link.status_period_ms = 50;
    settings.link.reply_timeout_ms = 700;
    Station station(settings, [](const QString&, const QString&) {});
    station.SetCurrentOrder(order);
    test::RecordingMessages messages;
    station.SetOperatorMessages(&messages);
    QStringList log;
    test::DatabaseRecording recording(station, *dm_, [&](const QString& line) { log << line; });
    station.SetCycleRecordSink(&recording.Processor());
    station.Start();
    ASSERT_TRUE(test::WaitFor([&] { return station.IsLinkUp(); }, seconds(20)));
    station.Link().SendCommand(test::AllPositionsParameterCommand(key));
    station.Link().SendCommand(test::AllPositionsRunCommand(u'V', key));
    station.Link().SendCommand(test::AllPositionsRunCommand(u'S', key));
    ASSERT_TRUE(
        test::WaitFor([&] { return station.CurrentOrder().anzahldatensaetze >= 20; }, seconds(60)));

    server_.Stop();
    const int before_outage = station.CurrentOrder().anzahldatensaetze;
    Pause(OutageSeconds() * 1000); // the bench goes on recording meanwhile
    const int during_outage = station.CurrentOrder().anzahldatensaetze - before_outage;
    const int spooled = dm_->SpoolCount();
    ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();

    station.Link().SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
            const LiveBenchState& live = station.Live();
            return live.operating_mode == kInaktiv && live.controller_record_count > 0 &&
                   station.CurrentOrder().anzahldatensaetze == live.controller_record_count &&
                   dm_->SpoolCount() == 0;
        },
        seconds(120)))
        << log.join(u'\n').toStdString();
    const int records = station.Live().controller_record_count;

    store::test::DbProbe db(server_.RemoteName(kFile), Login());
    const QString where = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(key);
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*)") + where), records)
        << log.join(u'\n').toStdString();
    for (int position = 1; position <= 36; ++position) {
        SCOPED_TRACE(position);
        std::vector<int64_t> cycles;
        for (const auto& row : db.Rows(QStringLiteral("SELECT ZYKLUSNR") + where +
                                           QStringLiteral(" AND BAUTEILNR = %1 AND EREIGNIS = 4 "
                                                          "ORDER BY ZYKLUSNR")
                                               .arg(position),
                                       {FbType::Int32}))
            cycles.push_back(row.at(0).toLongLong());
        ASSERT_FALSE(cycles.empty());
        std::vector<int64_t> expected{1};
        for (int64_t c = kRecordEvery; c < cycles.back(); c += kRecordEvery)
            expected.push_back(c);
        if (cycles.back() != 1) expected.push_back(cycles.back());
        EXPECT_EQ(cycles, expected);
    }
    std::printf("outage: server down %d s, %d records fetched meanwhile (%d in the spool), "
                "%d records in all\n",
                OutageSeconds(), during_outage, spooled, records);
}

} // namespace
} // namespace prx::bench
