// The "Service" page on a database the station reaches through a Firebird server of the
// test's own: a restore over the database in use is asked and guarded like a local one,
// and the station goes over to the restored database only when it completed and reads.

#include "ScriptedServiceQuestions.h"
#include "app/ServicePage.h"
#include "common/TestSupport.h"
#include "db/FbClient.h"
#include "db/ScriptRunner.h"
#include "model/TVersuchskopfDaten.h"
#include "store/DatabaseMaintenance.h"
#include "store/PrivateFirebirdServer.h"
#include "store/StoreTestSupport.h"
#include "store/TDM412.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

using service_test::ScriptedQuestions;
using service_test::WaitIdle;
using store::test::PrivateFirebirdServer;

struct ServerRestoreCase {
    const char* name;
    bool confirmed;
    bool damaged_backup; // the backup file is cut short
    bool switched;
};

class ServerRestore : public testing::TestWithParam<ServerRestoreCase> {
protected:
    static db::FbLogin Login() {
        return {QStringLiteral("SYSDBA"), QLatin1String(PrivateFirebirdServer::kPassword), {}};
    }

    void SetUp() override {
        if (!PrivateFirebirdServer::IsInstalled())
            GTEST_SKIP() << PrivateFirebirdServer::kServerProgram << " is not installed";
        ASSERT_TRUE(server_.Start()) << server_.Error().toStdString();
        const db::FbClient& client =
            db::FbClient::Load(store::DatabaseConfig::DefaultClientLibrary(), {});
        auto connection = db::FbConnection::Create(
            client, server_.RemoteName(QStringLiteral("station.fdb")), Login(), {});
        QFile schema(QStringLiteral(":/db/schema.sql"));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        const db::ScriptResult result =
            db::RunScript(*connection, QString::fromUtf8(schema.readAll()));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
    }

    store::DatabaseConfig Config() {
        store::DatabaseConfig config;
        config.database = server_.RemoteName(QStringLiteral("station.fdb"));
        config.password = QLatin1String(PrivateFirebirdServer::kPassword);
        config.spool_file = local_.Path(QStringLiteral("station.spool"));
        return config;
    }

    QStringList ServerFiles(const QString& pattern) {
        return QFileInfo(server_.DataPath(QStringLiteral("x"))).absoluteDir().entryList({pattern});
    }

    PrivateFirebirdServer server_;
    store::test::TempStore local_;
};

TEST_P(ServerRestore, AsksAndSwitchesOnlyAfterACheckedRestore) {
    const ServerRestoreCase& c = GetParam();
    const QString live_name = server_.RemoteName(QStringLiteral("station.fdb"));
    store::TDM412 dm(Config());
    ASSERT_TRUE(dm.Open()) << dm.LastError().toStdString();
    model::TVersuchskopfDaten saved;
    saved.versuchsnr = QStringLiteral("S-1");
    ASSERT_TRUE(dm.SaveOrderHeader(saved, true));
    ASSERT_EQ(dm.InsertMeasurement(store::test::SampleRecord(saved.auftragkey, 1)),
              store::InsertResult::Stored);

    store::DatabaseMaintenance maintenance(dm);
    QStringList switched_to;
    QObject::connect(&maintenance, &store::DatabaseMaintenance::DatabaseSwitched, &maintenance,
                     [&](const QString& database) { switched_to << database; });
    const model::TVersuchskopfDaten current;
    ServicePage page(maintenance, dm, current);
    ScriptedQuestions questions;
    page.SetQuestions(&questions);
    page.SetBenchOrderKey([] { return 0; });

    // The backup on the server gets a name no earlier one has.
    questions.database_files = {server_.DataPath(QStringLiteral("station.fdb"))};
    questions.backup_files = {server_.DataPath(QStringLiteral("stand.fbk"))};
    ASSERT_TRUE(page.Backup());
    ASSERT_TRUE(WaitIdle(page));
    const QStringList backups = ServerFiles(QStringLiteral("stand-*.fbk"));
    ASSERT_EQ(backups.size(), 1) << page.Log()->toPlainText().toStdString();
    const QString backup = server_.DataPath(backups[0]);
    if (c.damaged_backup) {
        ASSERT_TRUE(QFile::resize(backup, QFileInfo(backup).size() / 2));
    }

    // Stored after the backup: the database in use holds it, the backup does not.
    model::TVersuchskopfDaten later;
    later.versuchsnr = QStringLiteral("S-2");
    ASSERT_TRUE(dm.SaveOrderHeader(later, true));

    // The operator names the database in use as the server sees it.
    questions.backup_files = {backup};
    questions.backup_wanted = c.confirmed;
    questions.password = QStringLiteral("quillbend");
    const bool started = page.Restore();
    ASSERT_TRUE(WaitIdle(page));
    EXPECT_EQ(started, c.confirmed);
    EXPECT_EQ(questions.warnings, 1);
    EXPECT_TRUE(questions.warning_text.contains(QStringLiteral("10.03.2024 08:00:01")))
        << questions.warning_text.toStdString();
    EXPECT_EQ(questions.passwords, c.confirmed ? 1 : 0);

    const QString log = page.Log()->toPlainText();
    EXPECT_EQ(dm.Config().database != live_name, c.switched) << log.toStdString();
    EXPECT_EQ(switched_to.size(), c.switched ? 1 : 0);
    EXPECT_TRUE(dm.IsOpen());
    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().size(), c.switched ? 1u : 2u) << log.toStdString();
    // The database that was in use is untouched on the server, whatever happened.
    {
        store::test::DbProbe before(live_name, Login());
        EXPECT_EQ(before.Int(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE")), 2);
    }
    if (c.switched) {
        EXPECT_EQ(switched_to[0], dm.Config().database);
        EXPECT_TRUE(dm.Config().database.contains(QStringLiteral(".restore-")));
        EXPECT_TRUE(log.contains(dm.Config().database)) << log.toStdString();
        // New records go into the database the station now works on.
        ASSERT_EQ(dm.InsertMeasurement(store::test::SampleRecord(saved.auftragkey, 2)),
                  store::InsertResult::Stored);
        store::test::DbProbe now(dm.Config().database, Login());
        EXPECT_EQ(now.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")), 2);
    } else if (started) {
        // A restore that failed leaves no new database the station could be pointed at.
        EXPECT_FALSE(log.contains(QStringLiteral("arbeitet jetzt mit"))) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerRestore,
                         testing::Values(ServerRestoreCase{"Switched", true, false, true},
                                         ServerRestoreCase{"NotConfirmed", false, false, false},
                                         ServerRestoreCase{"DamagedBackup", true, true, false}),
                         [](const testing::TestParamInfo<ServerRestoreCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace prx::app
