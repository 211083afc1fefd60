// The "Service" page's deletion on the station's real embedded database: the password
// guards it, the test is gone from the database and from the test selection afterwards.

#include "app/ServicePage.h"
#include "StationFixture.h"
#include "app/ServiceQuestions.h"
#include "app/TFoMainErfassung.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "store/TDM412.h"
#include "store/ui/ParameterPanel.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace prx::app {
namespace {

class ScriptedQuestions final : public ServiceQuestions {
public:
    bool backup_wanted = false;
    std::optional<QString> password;
    int warnings = 0;
    int passwords = 0;
    QString password_caption;

    bool ConfirmWarning(const QString&) override {
        ++warnings;
        return backup_wanted;
    }
    std::optional<QString> AskPassword(const QString& caption) override {
        ++passwords;
        password_caption = caption;
        return password;
    }
    QStringList database_files;
    QStringList backup_files;
    QStringList errors;
    QStringList ChooseDatabaseFiles(bool, const QString&) override { return database_files; }
    QStringList ChooseBackupFiles(bool, const QString&, const QString&) override {
        return backup_files;
    }
    void ShowMaintenanceError(const QString& text) override { errors << text; }
};

struct DeleteCase {
    const char* name;
    std::optional<QString> password;
    bool deleted;
};

class ServiceDelete : public testing::TestWithParam<DeleteCase> {};

TEST_P(ServiceDelete, OnlyTheServicePasswordDeletesTheCurrentTest) {
    const DeleteCase& c = GetParam();
    const QString ini = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Program().Data();

    for (const char* number : {"V-1", "V-2"}) {
        model::TVersuchskopfDaten order;
        order.versuchsnr = QString::fromLatin1(number);
        order.belegung_aktuell[0] = true;
        ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    }
    dm.LoadOrderList();
    ASSERT_EQ(dm.OrderList().size(), 2u);
    window.Panel()->FillOrderLookup(dm.OrderList());
    window.Session()->LoadOrder(dm.OrderList()[0].auftragkey);
    ASSERT_EQ(window.Core().CurrentOrder().versuchsnr, QStringLiteral("V-1"));

    ScriptedQuestions questions;
    questions.password = c.password;
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();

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

struct BackupCase {
    const char* name;
    bool database_exists; // the chosen database file; a missing one fails the backup
    bool files_chosen;    // false: the operator cancelled the file choice
    bool deleted;
};

class BackupBeforeDelete : public testing::TestWithParam<BackupCase> {};

TEST_P(BackupBeforeDelete, OnlyAFinishedBackupLetsTheDeletionGoOn) {
    const BackupCase& c = GetParam();
    const QString ini = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    store::TDM412& dm = station.Program().Data();
    model::TVersuchskopfDaten order;
    order.versuchsnr = QStringLiteral("B-1");
    ASSERT_TRUE(dm.SaveOrderHeader(order, true));
    dm.LoadOrderList();
    window.Session()->LoadOrder(order.auftragkey);

    ScriptedQuestions questions;
    questions.backup_wanted = true;
    questions.password = QStringLiteral("quillbend");
    if (c.files_chosen) {
        questions.database_files = {c.database_exists
                                        ? dm.Location().path
                                        : station.Home().Root() + QStringLiteral("/fehlt.fdb")};
        questions.backup_files = {station.Home().Root() + QStringLiteral("/sicherung.fbk")};
    }
    window.Service()->SetQuestions(&questions);
    window.Service()->DeleteTestData();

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
