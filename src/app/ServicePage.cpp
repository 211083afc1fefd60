/*
 * Builds the Service page: three buttons and a read-only log that the maintenance object fills
 * through its signals. Backup and restore ask through ServiceQuestions and start a background
 * service. A deletion first parks its choice in pending_delete_ and starts a backup;
 * OnMaintenanceFinished resumes it with FinishDelete once that backup ends. While the service is
 * busy, BusyChanged keeps every button disabled.
 */
#include "app/ServicePage.h"

#include "app/ServiceQuestions.h"
#include "db/DatabaseLocation.h"
#include "model/TVersuchskopfDaten.h"
#include "store/DatabaseMaintenance.h"
#include "store/DatabaseSettings.h"
#include "store/TDM412.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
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

// When both files exist, their canonical paths are compared, which resolves links and relative
// parts. Otherwise the cleaned absolute paths are compared as text, because a missing file has no
// canonical path.
bool SameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists()) return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Whether `chosen` names the database the station works on: a file here, or on a server
// the path there (typed as a path or in the setting's "host/port:path" form).
bool IsDatabaseInUse(const store::TDM412& dm, const QString& chosen) {
    const db::DatabaseLocation& location = dm.Location();
    if (!location.remote) return SameFile(chosen, location.path);
    // The chosen text goes through the same parsing as the setting, and only the cleaned paths are
    // compared.
    const db::DatabaseLocation named = db::LocateDatabase(chosen);
    return QDir::cleanPath(named.path) == QDir::cleanPath(location.path);
}

} // namespace

ServicePage::ServicePage(store::DatabaseMaintenance& maintenance, store::TDM412& dm,
                         const model::TVersuchskopfDaten& current_order, QWidget* parent)
    : QWidget(parent), maintenance_(maintenance), dm_(dm), order_(current_order) {
    // The buttons go down column 0, and the empty row 3 takes the spare height. The log spans all
    // four rows in column 1, which takes the spare width.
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
            &ServicePage::OnMaintenanceFinished);
}

namespace {

// Shared by both ways a deletion's backup can end without a copy: it never starts, or it finishes
// with failure.
const QString kBackupFailedText =
    QStringLiteral("Backup fehlgeschlagen oder abgebrochen: es wurde nichts gelöscht.");

} // namespace

// pending_delete_ is set from the moment the deletion's backup starts until its Finished arrives,
// so the page counts as busy across that whole gap.
bool ServicePage::IsBusy() const {
    return maintenance_.IsBusy() || pending_delete_.has_value();
}

void ServicePage::ShowRefusal(const QString& text) {
    log_->appendPlainText(text);
    questions_->ShowMaintenanceError(text);
}

// False when the key is 0 or less, when no bench callback is set, or when the bench reports
// another key. Example: choice.key 17 with the bench returning 17 refuses; a bench returning 0
// lets it pass.
bool ServicePage::RefuseRegistered(const DeleteChoice& choice) {
    // Records of the registered test keep arriving: deleted under them they would be
    // stored under a key no order has, invisible to every view.
    if (choice.key <= 0 || !bench_order_key_ || bench_order_key_() != choice.key) return false;
    ShowRefusal(QStringLiteral("Der Versuch %1 ist an der Anlage angemeldet und kann nicht "
                               "gelöscht werden. Bitte melden Sie ihn zuerst ab.")
                    .arg(choice.test_number));
    return true;
}

void ServicePage::DeleteTestData() {
    // Silently does nothing without questions, during a service, or while another deletion already
    // waits for its backup.
    if (questions_ == nullptr || maintenance_.IsBusy() || pending_delete_) return;
    // The test loaded now is the one the operator means; whatever is loaded while the
    // backup runs does not change that.
    const DeleteChoice choice{order_.auftragkey, order_.versuchsnr};
    if (RefuseRegistered(choice)) return;
    // The backup must be complete before anything is deleted, or the operator's safety
    // copy would miss the very test being removed.
    if (!questions_->ConfirmWarning(QStringLiteral("Bitte erstellen Sie zuerst ein Backup")))
        return FinishDelete(choice, false);
    // Set before the backup starts, so its Finished signal finds the choice waiting.
    pending_delete_ = choice;
    if (!Backup()) {
        // The backup did not start (a dialog was cancelled or the service was busy), so nothing is
        // left waiting.
        pending_delete_.reset();
        ShowRefusal(kBackupFailedText);
    }
    // Goes on in OnMaintenanceFinished once the backup has ended.
}

void ServicePage::OnMaintenanceFinished(bool ok) {
    // Emitted after every service that ends, not only after a deletion's backup.
    emit OrderListChanged();
    if (!pending_delete_) return;
    const DeleteChoice choice = *pending_delete_;
    // Cleared before FinishDelete, so a later Finished cannot run the same deletion twice.
    pending_delete_.reset();
    // Without the safety copy the operator asked for, nothing is deleted.
    if (!ok) return ShowRefusal(kBackupFailedText);
    FinishDelete(choice, true);
}

void ServicePage::FinishDelete(const DeleteChoice& choice, bool keep_log) {
    // Checked again: the test may have been registered at the bench meanwhile.
    if (RefuseRegistered(choice)) return;
    const std::optional<QString> password = questions_->AskPassword(
        QStringLiteral("Daten von ") + choice.test_number + QStringLiteral(" löschen?"));
    // A cancelled or wrong password ends the deletion here without a message.
    if (choice.key <= 0 || !password || !store::CheckServicePassword(*password)) return;

    // Emitted only when the chosen test is still the loaded one, and before the deletion runs,
    // whatever its result.
    if (choice.key == order_.auftragkey) emit TestDeleted();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool deleted = maintenance_.DeleteTestData(choice.key, choice.test_number, keep_log);
    // The list is read again whether or not the deletion succeeded.
    emit OrderListChanged();
    QApplication::restoreOverrideCursor();
    if (!deleted)
        ShowRefusal(QStringLiteral("Die Daten von %1 konnten nicht gelöscht werden; "
                                   "die Datenbank ist unverändert.")
                        .arg(choice.test_number));
}

bool ServicePage::Backup() {
    if (questions_ == nullptr || maintenance_.IsBusy()) return false;
    // Only the first chosen file is backed up.
    const QStringList databases = questions_->ChooseDatabaseFiles(true, dm_.Location().path);
    if (databases.isEmpty()) return false;
    const QFileInfo database(databases.first());
    // A name no earlier backup has: accepting the proposal never overwrites one.
    const QString proposed = QFileInfo(store::DatabaseMaintenance::StampedName(
                                           database.path() + u'/' + database.completeBaseName() +
                                           QStringLiteral(".fbk")))
                                 .fileName();
    const QStringList backups =
        questions_->ChooseBackupFiles(true, database.absolutePath(), proposed);
    if (backups.isEmpty()) return false;
    return maintenance_.StartBackup(databases.first(), backups);
}

bool ServicePage::Restore() {
    if (questions_ == nullptr || maintenance_.IsBusy()) return false;
    const QString live = dm_.Location().path;
    const QStringList databases = questions_->ChooseDatabaseFiles(false, live);
    if (databases.isEmpty()) return false;
    const QFileInfo database(databases.first());
    const QStringList backups = questions_->ChooseBackupFiles(
        false, database.absolutePath(), database.completeBaseName() + QStringLiteral(".fbk"));
    if (backups.isEmpty()) return false;
    // If any chosen file is the database in use, the whole restore counts as a restore over the
    // live database.
    const bool over_live = std::any_of(databases.begin(), databases.end(),
                                       [&](const QString& f) { return IsDatabaseInUse(dm_, f); });
    // The result of this call is the result of Restore.
    if (!over_live) return maintenance_.StartRestore(databases, backups);
    // The registered test's records would go on into a database about to be replaced.
    if (bench_order_key_ && bench_order_key_() > 0) {
        ShowRefusal(QStringLiteral("An der Anlage ist ein Versuch angemeldet: die laufende "
                                   "Datenbank kann erst nach dem Abmelden ersetzt werden."));
        return false;
    }
    // The live restore starts only after every question has been answered yes. It gets only the
    // backups, since its target is the live file.
    return ConfirmRestoreOverLive(live, databases) && maintenance_.StartRestoreOverLive(backups);
}

bool ServicePage::ConfirmRestoreOverLive(const QString& live, const QStringList& databases) {
    // Shows the reason in the log and to the operator, then returns false, so a refusal is a
    // single return.
    const auto refuse = [this](const QString& text) {
        ShowRefusal(text);
        return false;
    };
    // The new database takes the live file's place as a whole; secondary files of a
    // database cannot be renamed after it.
    if (databases.size() > 1)
        return refuse(QStringLiteral("Ein Restore über die laufende Datenbank geht nur in "
                                     "eine einzige Datei."));
    const std::optional<QDateTime> newest = maintenance_.LastRecordTime();
    // Three cases: no value means the time could not be read, an invalid time means there are no
    // records, and a valid one is shown with date and seconds.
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
    // Cancelling the confirmation or the password returns false without a message; only a wrong
    // password is reported.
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
    // All three buttons always change together. This is driven by BusyChanged, so none of them can
    // start a second service while one runs.
    delete_button_->setEnabled(enabled);
    backup_button_->setEnabled(enabled);
    restore_button_->setEnabled(enabled);
}

} // namespace prx::app
