#include "app/ServicePage.h"

#include "app/ServiceQuestions.h"
#include "model/TVersuchskopfDaten.h"
#include "store/DatabaseMaintenance.h"
#include "store/DatabaseSettings.h"
#include "store/TDM412.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace prx::app {

namespace {

QPushButton* MakeButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The database file the station works on; a server database has no file to offer here.
QString LocalDatabaseFile(const store::TDM412& dm) {
    const QString database = dm.Config().database;
    return database.contains(u':') && !QFileInfo(database).isAbsolute() ? QString() : database;
}

bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

ServicePage::ServicePage(store::DatabaseMaintenance& maintenance, store::TDM412& dm,
                         const model::TVersuchskopfDaten& current_order, QWidget* parent)
    : QWidget(parent), maintenance_(maintenance), dm_(dm), order_(current_order) {
    auto* grid = new QGridLayout(this);
    delete_button_ = MakeButton(QStringLiteral("Versuchsdaten löschen"), "Btn_Versuchloeschen");
    backup_button_ = MakeButton(QStringLiteral("Datenbank Backup"), "Btn_DBBackup");
    restore_button_ = MakeButton(QStringLiteral("Datenbank Restore"), "Btn_DBRestore");
    grid->addWidget(delete_button_, 0, 0);
    grid->addWidget(backup_button_, 1, 0);
    grid->addWidget(restore_button_, 2, 0);
    grid->setRowStretch(3, 1);
    log_ = new QPlainTextEdit;
    log_->setObjectName(QStringLiteral("Memo1"));
    log_->setReadOnly(true);
    grid->addWidget(log_, 0, 1, 4, 1);
    grid->setColumnStretch(1, 1);

    connect(delete_button_, &QPushButton::clicked, this, &ServicePage::DeleteTestData);
    connect(backup_button_, &QPushButton::clicked, this, [this] { Backup(); });
    connect(restore_button_, &QPushButton::clicked, this, [this] { Restore(); });
    connect(&maintenance_, &store::DatabaseMaintenance::LogCleared, log_, &QPlainTextEdit::clear);
    connect(&maintenance_, &store::DatabaseMaintenance::LogLine, log_,
            &QPlainTextEdit::appendPlainText);
    connect(&maintenance_, &store::DatabaseMaintenance::BusyChanged, this,
            [this](bool busy) { SetButtonsEnabled(!busy); });
    connect(&maintenance_, &store::DatabaseMaintenance::Finished, this,
            [this] { emit OrderListChanged(); });
}

namespace {

const QString kBackupFailedText =
    QStringLiteral("Backup fehlgeschlagen oder abgebrochen: es wurde nichts gelöscht.");

} // namespace

void ServicePage::DeleteTestData() {
    if (questions_ == nullptr || maintenance_.IsBusy()) return;
    // Records of the registered test keep arriving: deleted under them they would be
    // stored under a key no order has, invisible to every view.
    if (order_.auftragkey > 0 && bench_order_key_ && bench_order_key_() == order_.auftragkey) {
        const QString text =
            QStringLiteral("Der Versuch %1 ist an der Anlage angemeldet und kann nicht "
                           "gelöscht werden. Bitte melden Sie ihn zuerst ab.")
                .arg(order_.versuchsnr);
        log_->appendPlainText(text);
        questions_->ShowMaintenanceError(text);
        return;
    }
    // The backup must be complete before anything is deleted, or the operator's safety
    // copy would miss the very test being removed.
    const bool backup_wanted =
        questions_->ConfirmWarning(QStringLiteral("Bitte erstellen Sie zuerst ein Backup"));
    if (backup_wanted && (!Backup(true) || !maintenance_.LastSucceeded())) {
        // Without the safety copy the operator asked for, nothing is deleted.
        log_->appendPlainText(kBackupFailedText);
        questions_->ShowMaintenanceError(kBackupFailedText);
        return;
    }
    const int32_t key = order_.auftragkey;
    const QString test_number = order_.versuchsnr;
    const std::optional<QString> password = questions_->AskPassword(
        QStringLiteral("Daten von ") + test_number + QStringLiteral(" löschen?"));
    if (key <= 0 || !password || !store::CheckServicePassword(*password)) return;

    emit TestDeleted();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool deleted = maintenance_.DeleteTestData(key, test_number, backup_wanted);
    emit OrderListChanged();
    QApplication::restoreOverrideCursor();
    if (!deleted) {
        const QString text = QStringLiteral("Die Daten von %1 konnten nicht gelöscht werden; "
                                            "die Datenbank ist unverändert.")
                                 .arg(test_number);
        log_->appendPlainText(text);
        questions_->ShowMaintenanceError(text);
    }
}

bool ServicePage::Backup(bool wait) {
    if (questions_ == nullptr || maintenance_.IsBusy()) return false;
    const QStringList databases = questions_->ChooseDatabaseFiles(true, LocalDatabaseFile(dm_));
    if (databases.isEmpty()) return false;
    const QFileInfo database(databases.first());
    const QStringList backups = questions_->ChooseBackupFiles(
        true, database.absolutePath(), database.completeBaseName() + QStringLiteral(".fbk"));
    if (backups.isEmpty()) return false;
    if (!maintenance_.StartBackup(databases.first(), backups)) return false;
    if (wait) WaitUntilIdle();
    return true;
}

bool ServicePage::Restore(bool wait) {
    if (questions_ == nullptr || maintenance_.IsBusy()) return false;
    const QString live = LocalDatabaseFile(dm_);
    const QStringList databases = questions_->ChooseDatabaseFiles(false, live);
    if (databases.isEmpty()) return false;
    const QFileInfo database(databases.first());
    const QStringList backups = questions_->ChooseBackupFiles(
        false, database.absolutePath(), database.completeBaseName() + QStringLiteral(".fbk"));
    if (backups.isEmpty()) return false;
    const bool over_live =
        !live.isEmpty() && std::any_of(databases.begin(), databases.end(),
                                       [&](const QString& f) { return SameFile(f, live); });
    if (over_live) {
        if (!ConfirmRestoreOverLive(live, databases)) return false;
        if (!maintenance_.StartRestoreOverLive(live, backups)) return false;
    } else if (!maintenance_.StartRestore(databases, backups)) {
        return false;
    }
    if (wait) WaitUntilIdle();
    return true;
}

bool ServicePage::ConfirmRestoreOverLive(const QString& live, const QStringList& databases) {
    const auto refuse = [this](const QString& text) {
        log_->appendPlainText(text);
        questions_->ShowMaintenanceError(text);
        return false;
    };
    // The new database takes the live file's place as a whole; secondary files of a
    // database cannot be renamed after it.
    if (databases.size() > 1)
        return refuse(QStringLiteral("Ein Restore über die laufende Datenbank geht nur in "
                                     "eine einzige Datei."));
    const std::optional<QDateTime> newest = maintenance_.LastRecordTime();
    const QString newest_text =
        !newest ? QStringLiteral("kann nicht gelesen werden")
        : newest->isValid()
            ? QStringLiteral("ist vom ") + newest->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
            : QStringLiteral("fehlt, sie enthält keine Messdaten");
    const QString question =
        QStringLiteral("Der Restore ersetzt die laufende Datenbank %1 durch den Stand der "
                       "Sicherung. Ihr letzter Datensatz %2; alles, was danach gespeichert "
                       "wurde, geht verloren. Fortfahren?")
            .arg(QDir::toNativeSeparators(live), newest_text);
    if (!questions_->ConfirmWarning(question)) return false;
    const std::optional<QString> password = questions_->AskPassword(
        QStringLiteral("Datenbank ") + QFileInfo(live).fileName() + QStringLiteral(" ersetzen?"));
    if (!password) return false;
    if (!store::CheckServicePassword(*password))
        return refuse(QStringLiteral("Falsches Servicepasswort: der Restore wurde nicht "
                                     "ausgeführt."));
    return true;
}

void ServicePage::SetButtonsEnabled(bool enabled) {
    delete_button_->setEnabled(enabled);
    backup_button_->setEnabled(enabled);
    restore_button_->setEnabled(enabled);
}

void ServicePage::WaitUntilIdle() {
    if (!maintenance_.IsBusy()) return;
    QEventLoop loop;
    connect(&maintenance_, &store::DatabaseMaintenance::Finished, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace prx::app
