#include "app/WidgetActionDialogs.h"

#include "store/ui/TFoDoku.h"
#include "store/ui/TFoVersuchsstart.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace prx::app {

namespace {

const QString kWarningCaption = QStringLiteral("Achtung");

QStringList Run(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

} // namespace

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
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

std::optional<QString> WidgetActionDialogs::ChooseFileToOpen(const QString& title,
                                                             const QString& filter,
                                                             const QString& folder) {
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
    return ConfirmWarning(kWarningCaption, text);
}

QStringList WidgetActionDialogs::ChooseDatabaseFiles(bool for_backup, const QString& current) {
    QFileDialog dialog(parent_, QStringLiteral("Datenbankdatei"), current,
                       QStringLiteral("Database file (*.fdb)"));
    dialog.setDefaultSuffix(QStringLiteral("Fdb"));
    if (for_backup) {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        // Restoring may create new database files.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    if (!current.isEmpty()) dialog.selectFile(current);
    return Run(dialog);
}

QStringList WidgetActionDialogs::ChooseBackupFiles(bool for_backup, const QString& folder,
                                                   const QString& proposed) {
    QFileDialog dialog(parent_, QStringLiteral("Backupdatei auswählen"), folder,
                       QStringLiteral("Backup files  (*.fbk)"));
    dialog.setDefaultSuffix(QStringLiteral("fbk"));
    if (for_backup) {
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
    }
    dialog.selectFile(proposed);
    return Run(dialog);
}

} // namespace prx::app
