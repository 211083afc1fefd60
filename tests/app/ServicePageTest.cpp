// The "Service" page's deletion on the station's real embedded database: the password
// guards it, the test is gone from the database and from the test selection afterwards.

#include "app/ServicePage.h"
#include "ScriptedServiceQuestions.h"
#include "StationFixture.h"
#include "app/ServiceQuestions.h"
#include "app/TFoMainErfassung.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "orders/ui/ParameterPanel.h"
#include "store/DatabaseMaintenance.h"
#include "store/StoreTestSupport.h"
#include "store/TDM412.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

using service_test::ScriptedQuestions;
using service_test::WaitIdle;

// The real main window on an embedded database in a temporary station folder, its link
// pointed at a port where no controller listens: the service page without a bench.
class ServiceStation {
public:
    ServiceStation() : station_(&kIni) {}
    bool Start() { return station_.Start(); }
    TFoMainErfassung& Window() { return station_.Window(); }
    store::TDM412& Data() { return station_.Program().Data(); }
    QString Root() { return station_.Home().Root(); }

    // Stores a test with `number` (IGBT position 1 occupied), offers it in the test selection
    // and returns its key.
    int32_t StoreTest(const QString& number) {
        model::TVersuchskopfDaten order;
        order.versuchsnr = number;
        order.belegung_aktuell[0] = true;
        EXPECT_TRUE(Data().SaveOrderHeader(order, true));
        Data().LoadOrderList();
        Window().Panel()->FillOrderLookup(Data().OrderList());
        return order.auftragkey;
    }

private:
    static inline const QString kIni =
        QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n");
    test::StationFixture station_;
};

struct DeleteCase {
    const char* name;
    std::optional<QString> password;
    bool deleted;
};

class ServiceDelete : public testing::TestWithParam<DeleteCase> {};

TEST_P(ServiceDelete, OnlyTheServicePasswordDeletesTheCurrentTest) {
    const DeleteCase& c = GetParam();
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();

    const int32_t first = station.StoreTest(QStringLiteral("V-1"));
    station.StoreTest(QStringLiteral("V-2"));
    ASSERT_EQ(dm.OrderList().size(), 2u);
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), first));
    ASSERT_EQ(window.Core().CurrentOrder().versuchsnr, QStringLiteral("V-1"));

    ScriptedQuestions questions;
    questions.password = c.password;
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();
    ASSERT_TRUE(WaitIdle(*window.Service()));

    // The backup is offered first; declining it still leads to the password.
    EXPECT_EQ(questions.warnings, 1);
    EXPECT_EQ(questions.passwords, 1);
    EXPECT_EQ(questions.password_caption, QStringLiteral("Daten von V-1 löschen?"));
    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().size(), c.deleted ? 1u : 2u);
    QComboBox* lookup = window.Panel()->Lookup();
    EXPECT_EQ(lookup->findText(QStringLiteral("V-1")) >= 0, !c.deleted);
    EXPECT_GE(lookup->findText(QStringLiteral("V-2")), 0);
    const QString log = window.Service()->Log()->toPlainText();
    EXPECT_EQ(log.contains(QStringLiteral("Delete ended")), c.deleted) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Passwords, ServiceDelete,
                         testing::Values(DeleteCase{"right", QStringLiteral("quillbend"), true},
                                         DeleteCase{"wrong", QStringLiteral("quillbent"), false},
                                         DeleteCase{"empty", QString(), false},
                                         DeleteCase{"cancelled", std::nullopt, false}),
                         [](const testing::TestParamInfo<DeleteCase>& info) {
                             return info.param.name;
                         });

// The test registered at the bench still gets records: deleting it is refused before any
// question, with a message to log it off first; the same test logged off can be deleted.
TEST(ServiceDeleteGuard, TheTestRegisteredAtTheBenchIsNotDeleted) {
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const int32_t key = station.StoreTest(QStringLiteral("L-1"));
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), key));
    window.Core().EditLive().controller_order_key = key;

    ScriptedQuestions questions;
    questions.password = QStringLiteral("quillbend");
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();
    EXPECT_EQ(questions.warnings, 0);
    EXPECT_EQ(questions.passwords, 0);
    ASSERT_EQ(questions.errors.size(), 1);
    EXPECT_TRUE(questions.errors[0].contains(QStringLiteral("L-1")));
    EXPECT_TRUE(questions.errors[0].contains(QStringLiteral("zuerst ab")));
    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().size(), 1u);

    // Logged off at the bench, the order's last save on disk: the deletion goes ahead.
    window.Core().EditLive().controller_order_key = 0;
    ASSERT_TRUE(store::test::WaitUntilStored(dm));
    window.Service()->DeleteTestData();
    EXPECT_EQ(questions.passwords, 1);
    dm.LoadOrderList();
    EXPECT_TRUE(dm.OrderList().empty());
}

// The deletion removes the test loaded at the click. Its backup runs in the background
// with the window at work; another order loaded meanwhile is not what gets deleted.
TEST(ServiceDeleteGuard, ADeleteDuringWhoseBackupAnotherOrderIsLoadedDeletesTheChosenOne) {
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const int32_t chosen = station.StoreTest(QStringLiteral("D-1"));
    const int32_t other = station.StoreTest(QStringLiteral("D-2"));
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), chosen));
    ASSERT_TRUE(store::test::WaitUntilStored(dm));

    ScriptedQuestions questions;
    questions.backup_wanted = true;
    questions.password = QStringLiteral("quillbend");
    questions.database_files = {dm.Location().path};
    questions.backup_files = {station.Root() + QStringLiteral("/vor-dem-loeschen.fbk")};
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();
    // No nested wait: the click has returned and the backup is still running.
    ASSERT_TRUE(window.Service()->IsBusy());
    EXPECT_EQ(questions.passwords, 0);
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), other));
    ASSERT_TRUE(WaitIdle(*window.Service()));

    EXPECT_EQ(questions.password_caption, QStringLiteral("Daten von D-1 löschen?"));
    dm.LoadOrderList();
    ASSERT_EQ(dm.OrderList().size(), 1u);
    EXPECT_EQ(dm.OrderList()[0].auftragkey, other);
    const QString log = window.Service()->Log()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Backup ended"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("D-1 Daten werden gelöscht."))) << log.toStdString();
}

// While a test is registered at the bench its records keep arriving: the database in use
// is not replaced under them, and nothing is asked.
TEST(ServiceDeleteGuard, NoRestoreOverTheDatabaseInUseWhileATestIsRegistered) {
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const int32_t key = station.StoreTest(QStringLiteral("A-1"));
    window.Core().EditLive().controller_order_key = key;
    ScriptedQuestions questions;
    questions.backup_wanted = true;
    questions.password = QStringLiteral("quillbend");
    questions.database_files = {dm.Location().path};
    questions.backup_files = {station.Root() + QStringLiteral("/irgendein.fbk")};
    QFile(questions.backup_files[0]).open(QIODevice::WriteOnly);
    window.Service()->SetQuestions(&questions);
    EXPECT_FALSE(window.Service()->Restore());
    EXPECT_EQ(questions.warnings, 0);
    EXPECT_EQ(questions.passwords, 0);
    ASSERT_EQ(questions.errors.size(), 1);
    EXPECT_TRUE(questions.errors[0].contains(QStringLiteral("Abmelden")));
    EXPECT_TRUE(dm.IsOpen());
}

// A deletion the database refuses is shown to the operator and in the log field; the test
// stays selectable.
TEST(ServiceDeleteGuard, AFailedDeleteIsShown) {
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const int32_t key = station.StoreTest(QStringLiteral("F-1"));
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), key));
    {
        store::test::DbProbe db(dm.Location().path);
        db.Execute(QStringLiteral("CREATE EXCEPTION KEEP_ORDERS 'Auftraege bleiben'"));
        db.Execute(QStringLiteral("CREATE TRIGGER KEEP FOR AUFTRAEGE BEFORE DELETE AS BEGIN "
                                  "EXCEPTION KEEP_ORDERS; END"));
    }

    ScriptedQuestions questions;
    questions.password = QStringLiteral("quillbend");
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();
    ASSERT_EQ(questions.errors.size(), 1);
    EXPECT_TRUE(questions.errors[0].contains(QStringLiteral("F-1 konnten nicht gelöscht")));
    const QString log = window.Service()->Log()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("konnten nicht gelöscht"))) << log.toStdString();
    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().size(), 1u);
    EXPECT_GE(window.Panel()->Lookup()->findText(QStringLiteral("F-1")), 0);
}

struct RestoreCase {
    const char* name;
    bool confirmed;
    std::optional<QString> password;
    bool damaged_backup; // the backup file is cut short
    bool replaced;
};

class RestoreOverLive : public testing::TestWithParam<RestoreCase> {};

// A restore over the database in use: the confirmation names the file and its last
// record's time, the service password guards it, and the live database is replaced only by
// a restore that completed and reads; the replaced one is kept beside it.
TEST_P(RestoreOverLive, AsksAndReplacesOnlyWithACompletedRestore) {
    const RestoreCase& c = GetParam();
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const QString live = dm.Location().path;
    model::TVersuchskopfDaten saved;
    saved.versuchsnr = QStringLiteral("R-1");
    ASSERT_TRUE(dm.SaveOrderHeader(saved, true));
    for (int cycle = 1; cycle <= 20; ++cycle)
        ASSERT_EQ(dm.InsertMeasurement(store::test::SampleRecord(saved.auftragkey, cycle)),
                  store::InsertResult::Stored);

    ScriptedQuestions questions;
    window.Service()->SetQuestions(&questions);
    const QString backup = station.Root() + QStringLiteral("/sicherung.fbk");
    questions.database_files = {live};
    questions.backup_files = {backup};
    ASSERT_TRUE(window.Service()->Backup());
    ASSERT_TRUE(WaitIdle(*window.Service()));
    ASSERT_TRUE(QFileInfo::exists(backup));
    if (c.damaged_backup) {
        ASSERT_TRUE(QFile::resize(backup, QFileInfo(backup).size() / 2));
    }

    // Recorded after the backup: what a restore over the live database would lose.
    model::TVersuchskopfDaten later;
    later.versuchsnr = QStringLiteral("R-2");
    ASSERT_TRUE(dm.SaveOrderHeader(later, true));
    ASSERT_EQ(dm.InsertMeasurement(store::test::SampleRecord(later.auftragkey, 500)),
              store::InsertResult::Stored);

    questions.backup_wanted = c.confirmed;
    questions.password = c.password;
    const bool started = window.Service()->Restore();
    ASSERT_TRUE(WaitIdle(*window.Service()));
    EXPECT_EQ(questions.warnings, 1);
    EXPECT_TRUE(questions.warning_text.contains(QDir::toNativeSeparators(live)))
        << questions.warning_text.toStdString();
    // SampleRecord's times start at 10.03.2024 08:00:00, one second per cycle.
    EXPECT_TRUE(questions.warning_text.contains(QStringLiteral("10.03.2024 08:08:20")))
        << questions.warning_text.toStdString();
    EXPECT_EQ(questions.passwords, c.confirmed ? 1 : 0);
    EXPECT_EQ(started, c.confirmed && c.password == QStringLiteral("quillbend"));

    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().size(), c.replaced ? 1u : 2u)
        << window.Service()->Log()->toPlainText().toStdString();
    const QStringList kept_files =
        QFileInfo(live).absoluteDir().entryList({QStringLiteral("*.vor_restore-*.fdb")});
    EXPECT_EQ(kept_files.size(), c.replaced ? 1 : 0);
    if (c.replaced && !kept_files.isEmpty()) {
        // The replaced database, whole.
        store::test::DbProbe before(QFileInfo(live).absoluteDir().filePath(kept_files[0]));
        EXPECT_EQ(before.Int(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE")), 2);
    }
    if (started && !c.replaced) {
        const QString log = window.Service()->Log()->toPlainText();
        EXPECT_FALSE(log.contains(QStringLiteral("Datenbank ersetzt"))) << log.toStdString();
    }
    // The station works on the live file again, whichever it is now.
    EXPECT_TRUE(dm.IsOpen());
    EXPECT_EQ(dm.InsertMeasurement(store::test::SampleRecord(saved.auftragkey, 900)),
              store::InsertResult::Stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreOverLive,
    testing::Values(RestoreCase{"Replaced", true, QStringLiteral("quillbend"), false, true},
                    RestoreCase{"NotConfirmed", false, QStringLiteral("quillbend"), false, false},
                    RestoreCase{"WrongPassword", true, QStringLiteral("falsch"), false, false},
                    RestoreCase{"DamagedBackup", true, QStringLiteral("quillbend"), true, false}),
    [](const testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

struct BackupCase {
    const char* name;
    bool database_exists; // the chosen database file; a missing one fails the backup
    bool files_chosen;    // false: the operator cancelled the file choice
    bool deleted;
};

class BackupBeforeDelete : public testing::TestWithParam<BackupCase> {};

TEST_P(BackupBeforeDelete, OnlyAFinishedBackupLetsTheDeletionGoOn) {
    const BackupCase& c = GetParam();
    ServiceStation station;
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Data();
    const int32_t key = station.StoreTest(QStringLiteral("B-1"));
    EXPECT_TRUE(prx::test::LoadOrderNow(*window.Session(), key));

    ScriptedQuestions questions;
    questions.backup_wanted = true;
    questions.password = QStringLiteral("quillbend");
    if (c.files_chosen) {
        questions.database_files = {
            c.database_exists ? dm.Location().path : station.Root() + QStringLiteral("/fehlt.fdb")};
        questions.backup_files = {station.Root() + QStringLiteral("/sicherung.fbk")};
    }
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();
    ASSERT_TRUE(WaitIdle(*window.Service()));

    dm.LoadOrderList();
    EXPECT_EQ(dm.OrderList().empty(), c.deleted);
    EXPECT_EQ(questions.passwords, c.deleted ? 1 : 0);
    const QString log = window.Service()->Log()->toPlainText();
    EXPECT_EQ(questions.errors.isEmpty(), c.deleted);
    EXPECT_EQ(log.contains(QStringLiteral("Delete ended")), c.deleted) << log.toStdString();
    // The backup's lines stay in the log, whatever followed.
    EXPECT_EQ(log.contains(QStringLiteral("Backup started")), c.files_chosen) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupBeforeDelete,
                         testing::Values(BackupCase{"BackupDone", true, true, true},
                                         BackupCase{"BackupFailed", false, true, false},
                                         BackupCase{"BackupCancelled", true, false, false}),
                         [](const testing::TestParamInfo<BackupCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace prx::app
