#pragma once
// What the "Service" page asks the operator: the backup warning, the service password and
// the files to back up from, back up into and restore. The window answers with its file
// and password dialogs; tests answer from a script.

#include <QString>
#include <QStringList>
#include <optional>

namespace prx::app {

class ServiceQuestions {
public:
    virtual ~ServiceQuestions() = default;

    // The warning dialog "Achtung" as a question; true when confirmed.
    virtual bool ConfirmWarning(const QString& text) = 0;
    // The password dialog with `caption`; nothing when cancelled.
    virtual std::optional<QString> AskPassword(const QString& caption) = 0;
    // "Datenbankdatei", starting at `current`. For a backup one existing file; for a
    // restore one or more files that need not exist. Empty when cancelled.
    virtual QStringList ChooseDatabaseFiles(bool for_backup, const QString& current) = 0;
    // "Backupdatei auswählen" in `folder`, proposing `proposed`. For a backup one or more
    // files; for a restore one or more existing files. Empty when cancelled.
    virtual QStringList ChooseBackupFiles(bool for_backup, const QString& folder,
                                          const QString& proposed) = 0;
    // A maintenance step failed and what followed it was not done.
    virtual void ShowMaintenanceError(const QString& text) { (void)text; }
};

} // namespace prx::app
