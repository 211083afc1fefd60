/*
 * Qt widget implementations of the station's action dialogs, all parented to parent_: password and
 * text prompts, warnings, confirmations and file choosers. Questions about change documentation
 * and an unmonitored start go to the documentation_ and start_ members. Database and backup
 * choosers either run one QFileDialog or give FileListDialog a picker callback that it calls to
 * add files to a list. New files are picked without an overwrite question, and existing backup
 * files come back in natural name order. FileDialogFilter turns pipe-separated filter strings into
 * Qt's ";;" form.
 */
#include "app/WidgetActionDialogs.h"

#include "orders/ui/TFoDoku.h"
#include "orders/ui/TFoVersuchsstart.h"
#include "veklib/ui/FileListDialog.h"

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace prx::app {

namespace {

const QString kWarningCaption = QStringLiteral("Achtung");

// An empty list means the dialog was cancelled.
QStringList Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

const QString kDatabaseDialogTitle = QStringLiteral("Datenbankdatei");
const QString kDatabaseFilter = QStringLiteral("Database file (*.fdb)");
const QString kBackupDialogTitle = QStringLiteral("Backupdatei auswählen");
const QString kBackupFilter = QStringLiteral("Backup files  (*.fbk)");

// One file that may not exist yet, proposed as `proposed`.
QStringList PickNewFile(QWidget* parent, const QString& title, const QString& filter,
                        const QString& suffix, const QString& proposed) {
    QFileDialog dialog(parent, title, QFileInfo(proposed).absolutePath(), filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The list dialog adds the file; nothing is overwritten before the action starts.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The name is preselected only when one is given.
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    return Run(dialog);
}

// Existing files, in the natural order of their names ("b_2" before "b_10"): the
// volumes of one backup are read in the order they were written.
QStringList PickExistingFiles(QWidget* parent, const QString& title, const QString& filter,
                              const QString& suffix, const QString& folder) {
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList files = Run(dialog);
    QCollator natural;
    natural.setNumericMode(true);
    // A cancelled dialog yields an empty list, which sorting leaves empty.
    std::sort(files.begin(), files.end(), natural);
    return files;
}

} // namespace

// Reads "description|pattern" pairs: "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)". A
// trailing unpaired element is dropped, and a string without any complete pair is returned
// unchanged.
QString FileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i].trimmed() + QStringLiteral(" (") + parts[i + 1] + u')';
    return filters.isEmpty() ? filter : filters.join(QStringLiteral(";;"));
}

bool WidgetActionDialogs::AskChangeDocumentation(store::ChangeDocumentationAnswer& answer,
                                                 int32_t order_key) {
    return documentation_.AskChangeDocumentation(answer, order_key);
}

bool WidgetActionDialogs::ConfirmUnmonitoredStart(const QString& heading_text) {
    return start_.ConfirmUnmonitoredStart(heading_text);
}

std::optional<QString> WidgetActionDialogs::AskPassword(const QString& caption) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, caption, QStringLiteral("Passwort"),
                                               QLineEdit::Password, {}, &ok);
    // ok separates a cancel (nullopt) from an accepted empty entry (an empty string).
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> WidgetActionDialogs::AskText(const QString& title, const QString& prompt,
                                                    const QString& initial_text) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, initial_text, &ok);
    if (!ok) return std::nullopt;
    return text;
}

void WidgetActionDialogs::ShowWarning(const QString& caption, const QString& text) {
    QMessageBox::warning(parent_, caption, text);
}

bool WidgetActionDialogs::ConfirmWarning(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, parent_);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    // Cancel is the default button, so Enter does not confirm; any outcome but a click on OK
    // returns false.
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

std::optional<QString> WidgetActionDialogs::ChooseFileToOpen(const QString& title,
                                                             const QString& filter,
                                                             const QString& folder) {
    // The filter goes through FileDialogFilter, so callers may pass the pipe-separated form.
    QFileDialog dialog(parent_, title, folder, FileDialogFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList files = Run(dialog);
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

void WidgetActionDialogs::ShowMaintenanceError(const QString& text) {
    QMessageBox box(QMessageBox::Warning, kWarningCaption, text, QMessageBox::Ok, parent_);
    box.exec();
}

bool WidgetActionDialogs::ConfirmWarning(const QString& text) {
    // The same question under the caption "Achtung".
    return ConfirmWarning(kWarningCaption, text);
}

QStringList WidgetActionDialogs::ChooseDatabaseFiles(bool for_backup, const QString& current) {
    // As a backup source the database is one existing file, with the current one preselected.
    if (for_backup) {
        QFileDialog dialog(parent_, kDatabaseDialogTitle, current, kDatabaseFilter);
        dialog.setDefaultSuffix(QStringLiteral("Fdb"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (!current.isEmpty()) dialog.selectFile(current);
        return Run(dialog);
    }
    // A restore may spread the database over several files, which need not exist yet.
    const QString folder = QFileInfo(current).absolutePath();
    return veklib::ui::FileListDialog::Choose(
        kDatabaseDialogTitle, current.isEmpty() ? QStringList() : QStringList{current},
        [this, folder](const QString& proposed) {
            return PickNewFile(parent_, kDatabaseDialogTitle, kDatabaseFilter,
                               QStringLiteral("Fdb"),
                               proposed.isEmpty() ? folder + QStringLiteral("/") : proposed);
        },
        parent_);
}

QStringList WidgetActionDialogs::ChooseBackupFiles(bool for_backup, const QString& folder,
                                                   const QString& proposed) {
    // The proposed backup name is joined onto the folder and is the first file of the list.
    const QString first = QDir(folder).filePath(proposed);
    if (for_backup) {
        // A backup may spread over several files (all but the last of a fixed size).
        return veklib::ui::FileListDialog::Choose(
            kBackupDialogTitle, {first},
            [this, first](const QString& next) {
                return PickNewFile(parent_, kBackupDialogTitle, kBackupFilter,
                                   QStringLiteral("fbk"), next.isEmpty() ? first : next);
            },
            parent_);
    }
    // For a restore the proposed backup is listed only if it exists; the picker ignores its
    // argument and always opens the folder.
    const QStringList initial = QFileInfo::exists(first) ? QStringList{first} : QStringList();
    return veklib::ui::FileListDialog::Choose(
        kBackupDialogTitle, initial,
        [this, folder](const QString&) {
            return PickExistingFiles(parent_, kBackupDialogTitle, kBackupFilter,
                                     QStringLiteral("fbk"), folder);
        },
        parent_);
}

} // namespace prx::app
