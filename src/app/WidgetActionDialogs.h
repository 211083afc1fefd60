#pragma once
// The questions of the operator actions and of the "Service" page, answered with the
// station's dialogs: the change documentation (`TFoDoku`), the start confirmation
// (`TFoVersuchsstart`), the password and input boxes, the warning dialog and the file
// dialogs. Every call blocks in the dialog's own loop, so the link keeps polling.

#include "app/ServiceQuestions.h"
#include "bench/ActionDialogs.h"

class QWidget;

namespace prx::store::ui {
class TFoDoku;
class TFoVersuchsstart;
} // namespace prx::store::ui

namespace prx::app {

class WidgetActionDialogs final : public bench::ActionDialogs, public ServiceQuestions {
public:
    WidgetActionDialogs(store::ui::TFoDoku& documentation, store::ui::TFoVersuchsstart& start,
                        QWidget* parent_window)
        : documentation_(documentation), start_(start), parent_(parent_window) {}

    bool AskChangeDocumentation(store::ChangeDocumentationAnswer& answer,
                                int32_t order_key) override;
    bool ConfirmUnmonitoredStart(const QString& heading_text) override;
    std::optional<QString> AskPassword(const QString& caption) override;
    std::optional<QString> AskText(const QString& title, const QString& prompt,
                                   const QString& initial_text) override;
    void ShowWarning(const QString& caption, const QString& text) override;
    bool ConfirmWarning(const QString& caption, const QString& text) override;
    std::optional<QString> ChooseFileToOpen(const QString& title, const QString& filter,
                                            const QString& folder) override;

    bool ConfirmWarning(const QString& text) override;
    void ShowMaintenanceError(const QString& text) override;
    QStringList ChooseDatabaseFiles(bool for_backup, const QString& current) override;
    QStringList ChooseBackupFiles(bool for_backup, const QString& folder,
                                  const QString& proposed) override;

private:
    store::ui::TFoDoku& documentation_;
    store::ui::TFoVersuchsstart& start_;
    QWidget* parent_;
};

// "CSV-Dateien|*.csv" as a file dialog filter: "CSV-Dateien (*.csv)".
QString FileDialogFilter(const QString& filter);

} // namespace prx::app
