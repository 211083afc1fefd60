#pragma once
// The page "Tabelle": every record of the current test in a grid, the speed buttons
// `BtnRefreshMWList` ("Refresh") and `BtnExport` ("CSV Export"), and the export to a CSV
// file. The records are read and the file written on a worker with an attachment of its
// own (MeasurementService), so the bench is polled and its records stored meanwhile.
//
// When the grid reads the database follows the refresh mark (TableRefresh): received
// cycle records and the refresh button set it, the refresh and the loading of another
// test clear it; the query runs when the page is shown or refreshed, and the current row
// then stands on the last record.

#include "store/TDM412.h"
#include "table/MeasurementExport.h"
#include "table/MeasurementService.h"
#include "table/TableRefresh.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QProgressDialog;
class QToolButton;

namespace prx::table::ui {
class MeasurementGrid;
}

namespace prx::app {

// The operator's part of the export: the save dialog and the error box.
class TableExportDialogs {
public:
    virtual ~TableExportDialogs() = default;
    // The file dialog ("Daten exportieren", "*.csv", asks before overwriting) starting in
    // `folder` with `proposed` as the file; empty when the operator cancels.
    virtual QString ChooseExportFile(QWidget* parent, const QString& folder,
                                     const QString& proposed) = 0;
    // The standard error box.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
};

class TablePage : public QWidget {
    Q_OBJECT
public:
    // `export_path` is the setting ExportPath; `test_number` gives the current test's
    // number (for the proposed file name); `show_info` reaches the message window.
    TablePage(QString export_path, std::function<QString()> test_number,
              std::function<void(const QString&)> show_info, QWidget* parent = nullptr);
    ~TablePage() override;

    // The database is open: the worker reaches it through its own attachments.
    void AttachDatabase(store::TDM412::AttachmentFactory attach);
    // Not owned; null restores the widget dialogs.
    void SetDialogs(TableExportDialogs* dialogs);

    // A cycle-record reply was received.
    void RecordArrived();
    // Another test is current. A visible page reads its records at once.
    void OrderLoaded(int32_t key);
    // `BtnRefreshMWList`.
    void Refresh();
    // `BtnExport`.
    void Export();
    // The station closes: the column layout is saved, the worker stops.
    void Shutdown();

    table::ui::MeasurementGrid* Grid() const { return grid_; }
    QToolButton* RefreshButton() const { return refresh_button_; }
    QToolButton* ExportButton() const { return export_button_; }
    QProgressDialog* Progress() const { return progress_; }
    const table::TableRefresh& RefreshState() const { return refresh_; }
    table::MeasurementService& Service() { return *service_; }
    const QString& ExportPath() const { return export_path_; }
    void SaveLayout();

signals:
    // A refresh has ended (the rows are on hand, the current row on the last record).
    void TableShown();
    void LoadFailed(const QString& error);
    void ExportEnded(prx::table::ExportStatus status);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // "show table": reads the records when the refresh mark or the test asks for it,
    // then puts the current row on the last record.
    void ShowTable();
    void OnTableLoaded(int32_t key, const table::TableSnapshot& table);
    void OnLoadFailed(int32_t key, const QString& error);
    void BeginExport(const QString& path, table::TableSnapshot table);
    void OnExportProgress(qulonglong done, qulonglong total);
    void OnExportFinished(const table::ExportResult& result);
    void SetButtonsEnabled(bool enabled);

    QString export_path_;
    std::function<QString()> test_number_;
    std::function<void(const QString&)> show_info_;
    std::unique_ptr<TableExportDialogs> own_dialogs_;
    TableExportDialogs* dialogs_ = nullptr;
    std::unique_ptr<table::MeasurementService> service_;
    table::TableRefresh refresh_;
    table::ui::MeasurementGrid* grid_ = nullptr;
    QToolButton* refresh_button_ = nullptr;
    QToolButton* export_button_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    QTimer layout_save_;
    QString export_target_; // waiting for the refresh before the export starts
    bool exporting_ = false;
    bool shut_down_ = false;
};

} // namespace prx::app
