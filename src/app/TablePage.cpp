/*
 * Shows the current test's records in a grid under two tool buttons, and loads them and writes CSV
 * exports through a MeasurementService whose signals bring the results back. ShowTable asks the
 * refresh mark (refresh_) whether to request a load, wait for one already running, or just move
 * the current row to the last record. OnTableLoaded shows rows only for the current key with no
 * later load pending. Export checks the CSV format, asks for a file and stores its folder. It then
 * exports the grid's rows at once, or keeps the path in export_target_ until the awaited load
 * arrives. While exporting_ is set, refreshes and a second export are ignored; OnExportFinished, a
 * failed load or a refused start clears it, and Shutdown (also run by the destructor) saves the
 * layout and closes the service once.
 */
#include "app/TablePage.h"

#include "table/MeasurementDisplay.h"
#include "table/ui/MeasurementGrid.h"
#include "table/ui/MeasurementTableModel.h"
#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/Settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace prx::app {

namespace {

// The widget version of the export dialogs; the page owns one and uses it unless SetDialogs
// supplies another.
class WidgetExportDialogs final : public TableExportDialogs {
public:
    // Returns the first selected path, or an empty string when the dialog is cancelled or selects
    // nothing; Export treats an empty result as a cancel.
    QString ChooseExportFile(QWidget* parent, const QString& folder,
                             const QString& proposed) override {
        QFileDialog dialog(parent, QString::fromUtf16(table::kExportDialogTitle), folder,
                           QStringLiteral("*.csv"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets ".csv" appended.
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(proposed);
        // The dialog runs its own loop: the bench is polled meanwhile.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().constFirst();
    }
    void ShowError(QWidget* parent, const QString& text) override {
        QMessageBox::critical(parent, QApplication::applicationName(), text);
    }
};

// Builds a flat tool button whose icon comes from the parent's style, so the parent must not be
// null; the object name makes the button findable by name.
QToolButton* MakeSpeedButton(const char* name, const QString& hint, QStyle::StandardPixmap icon,
                             QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// own_dialogs_ is declared before dialogs_, so it already exists when dialogs_ takes its address;
// the service starts with a default-constructed attachment factory until AttachDatabase replaces
// it.
TablePage::TablePage(QString export_path, std::function<QString()> test_number,
                     std::function<void(const QString&)> show_info, QWidget* parent)
    : QWidget(parent), export_path_(std::move(export_path)), test_number_(std::move(test_number)),
      show_info_(std::move(show_info)), own_dialogs_(std::make_unique<WidgetExportDialogs>()),
      dialogs_(own_dialogs_.get()),
      service_(std::make_unique<table::MeasurementService>(store::TDM412::AttachmentFactory{})) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    refresh_button_ = MakeSpeedButton("BtnRefreshMWList", QStringLiteral("Refresh"),
                                      QStyle::SP_BrowserReload, this);
    export_button_ = MakeSpeedButton("BtnExport", QStringLiteral("CSV Export"),
                                     QStyle::SP_DialogSaveButton, this);
    bar->addWidget(refresh_button_);
    bar->addWidget(export_button_);
    bar->addStretch(1);
    layout->addLayout(bar);
    grid_ = new table::ui::MeasurementGrid(this);
    layout->addWidget(grid_, 1);
    // The saved layout is applied before LayoutChanged is connected to the timer, so restoring it
    // schedules no save.
    grid_->ApplyLayout(table::ReadGridLayout());

    connect(refresh_button_, &QToolButton::clicked, this, &TablePage::Refresh);
    connect(export_button_, &QToolButton::clicked, this, &TablePage::Export);
    using table::MeasurementService;
    connect(service_.get(), &MeasurementService::TableLoaded, this, &TablePage::OnTableLoaded);
    connect(service_.get(), &MeasurementService::LoadFailed, this, &TablePage::OnLoadFailed);
    connect(service_.get(), &MeasurementService::ExportProgress, this,
            &TablePage::OnExportProgress);
    connect(service_.get(), &MeasurementService::ExportFinished, this,
            &TablePage::OnExportFinished);

    // A drag of a column border changes the layout many times; it is written once after.
    layout_save_.setSingleShot(true);
    layout_save_.setInterval(1000);
    connect(&layout_save_, &QTimer::timeout, this, &TablePage::SaveLayout);
    // Every LayoutChanged restarts the single-shot timer, so the layout is written one second
    // after the last change; qOverload selects start() without an interval argument.
    connect(grid_, &table::ui::MeasurementGrid::LayoutChanged, &layout_save_,
            qOverload<>(&QTimer::start));
}

TablePage::~TablePage() {
    // Shutdown returns at once when already run, so an explicit Shutdown before destruction is not
    // repeated.
    Shutdown();
}

void TablePage::AttachDatabase(store::TDM412::AttachmentFactory attach) {
    service_->SetAttachmentFactory(std::move(attach));
}

void TablePage::SetDialogs(TableExportDialogs* dialogs) {
    // A supplied object is not owned and must stay alive while the page can show dialogs.
    dialogs_ = dialogs != nullptr ? dialogs : own_dialogs_.get();
}

void TablePage::RecordArrived() {
    // Only marks the table as stale; the read waits for a show or a refresh.
    refresh_.RecordArrived();
}

void TablePage::OrderLoaded(int32_t key) {
    refresh_.OrderLoaded(key);
    // On a hidden page or during an export the mark stays set; showEvent or the end of the export
    // reads it later.
    if (isVisible() && !exporting_) ShowTable();
}

void TablePage::Refresh() {
    if (exporting_) return;
    refresh_.RefreshRequested();
    ShowTable();
}

void TablePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!exporting_) ShowTable();
}

void TablePage::ShowTable() {
    if (shut_down_) return;
    if (const std::optional<int32_t> key = refresh_.TakeRefresh()) {
        service_->RequestLoad(*key);
        return; // the current row moves when the rows are on hand
    }
    // A load already running finishes through OnTableLoaded, which moves the current row and emits
    // TableShown itself.
    if (refresh_.LoadPending()) return;
    grid_->GoToLast();
    emit TableShown();
}

void TablePage::OnTableLoaded(int32_t key, const table::TableSnapshot& table) {
    refresh_.Loaded(key);
    // For example, rows of test 7 arriving while a load of test 8 is still pending are not put in
    // the grid.
    const bool current = key == refresh_.CurrentKey() && !refresh_.LoadPending();
    // Rows of a test that is no longer current are not shown; the newer load follows.
    if (current) grid_->SetTable(table);
    if (!export_target_.isEmpty()) {
        // The export writes the rows read for it, even when another test became current
        // meanwhile: the operator chose the file for these.
        BeginExport(std::exchange(export_target_, QString()), table);
        return;
    }
    if (!current) return;
    grid_->GoToLast();
    emit TableShown();
}

void TablePage::OnLoadFailed(int32_t key, const QString& error) {
    refresh_.LoadFailed(key);
    // The grid keeps the rows it had; the next show or refresh tries again.
    veklib::Log(QStringLiteral("DB"),
                QStringLiteral("Messdaten von Auftrag %1 lesen: %2").arg(key).arg(error));
    // A failed load that an export was waiting for ends that export as Failed: the target is
    // dropped, the buttons come back and the error is shown; no busy cursor was set on this path.
    if (!export_target_.isEmpty()) {
        export_target_.clear();
        exporting_ = false;
        SetButtonsEnabled(true);
        dialogs_->ShowError(this,
                            QStringLiteral("Die Messdaten können nicht gelesen werden: ") + error);
        emit ExportEnded(table::ExportStatus::Failed);
    }
    // Emitted for every failed load, whether or not an export waited for it.
    emit LoadFailed(error);
}

void TablePage::Export() {
    if (exporting_ || shut_down_) return;
    // Separator and decimal mark alike would split every number in two cells: the operator
    // learns which settings to change before choosing a file for nothing.
    if (const QString problem = table::CsvFormatProblem(table::StationCsvFormat());
        !problem.isEmpty()) {
        dialogs_->ShowError(this, problem);
        emit ExportEnded(table::ExportStatus::Failed);
        return;
    }
    const QString folder = export_path_;
    // Without a test-number provider the proposal is built from the folder and the extension
    // alone.
    const QString proposed = table::ProposedExportFile(
        folder, test_number_ ? test_number_() : QString(), veklib::Library().csv_extension);
    const QString path = dialogs_->ChooseExportFile(this, folder, proposed);
    if (path.isEmpty()) return; // cancelled: nothing happens, ExportPath stays
    // The next export starts where the operator put this one.
    export_path_ = QFileInfo(path).absolutePath();
    // The folder is written to the settings at once, before the export runs or succeeds.
    veklib::WriteIniString(QStringLiteral("Path"), QStringLiteral("ExportPath"), export_path_);

    // Set before any load is requested, so OrderLoaded, Refresh and showEvent start no competing
    // load meanwhile.
    exporting_ = true;
    SetButtonsEnabled(false);
    // The export writes the rows as the database holds them now (the refresh as above).
    if (const std::optional<int32_t> key = refresh_.TakeRefresh()) {
        export_target_ = path;
        service_->RequestLoad(*key);
        return;
    }
    // A load already in flight supplies the rows when it arrives.
    if (refresh_.LoadPending()) {
        export_target_ = path;
        return;
    }
    // Nothing to reread: the rows the grid already holds are exported.
    BeginExport(path, grid_->TableModel()->Table());
}

void TablePage::BeginExport(const QString& path, table::TableSnapshot table) {
    // A null snapshot becomes an empty table, so the export still runs and writes no records.
    if (!table) table = std::make_shared<table::MeasurementTable>();
    grid_->GoToFirst();
    // The busy cursor is restored by OnExportFinished, by a refused start below, or by Shutdown.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The progress dialog is made once and reused; with auto close and auto reset off it stays
    // until OnExportFinished hides it, it appears only after 300 ms, and Cancel is passed on to
    // the service.
    if (progress_ == nullptr) {
        progress_ = new QProgressDialog(QStringLiteral("Datenexport ..."),
                                        QStringLiteral("Abbrechen"), 0, 100, this);
        progress_->setObjectName(QStringLiteral("ExportProgress"));
        progress_->setWindowTitle(QString::fromUtf16(table::kExportDialogTitle));
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(300);
        connect(progress_, &QProgressDialog::canceled, service_.get(),
                &table::MeasurementService::CancelExport);
    }
    progress_->setValue(0);
    // A refused start undoes the export state here, since no ExportFinished is relied on for it.
    if (!service_->StartExport(std::move(table), path, table::StationCsvFormat())) {
        QApplication::restoreOverrideCursor();
        exporting_ = false;
        SetButtonsEnabled(true);
    }
}

void TablePage::OnExportProgress(qulonglong done, qulonglong total) {
    if (progress_ != nullptr)
        progress_->setValue(total == 0 ? 100 : static_cast<int>(done * 100 / total));
}

void TablePage::OnExportFinished(const table::ExportResult& result) {
    QApplication::restoreOverrideCursor();
    if (progress_ != nullptr) {
        progress_->reset();
        progress_->hide();
    }
    exporting_ = false;
    SetButtonsEnabled(true);
    grid_->GoToFirst();
    // Written reports through show_info_ when one was given, Failed shows the service's error
    // text, Cancelled stays silent.
    switch (result.status) {
    case table::ExportStatus::Written:
        if (show_info_) show_info_(QString::fromUtf16(table::kExportDoneText));
        break;
    case table::ExportStatus::Failed:
        dialogs_->ShowError(this, result.error);
        break;
    case table::ExportStatus::Cancelled:
        break;
    }
    // A test loaded while the export ran is what the table shows now.
    if (isVisible() && refresh_.RowsOfAnotherTest()) ShowTable();
    emit ExportEnded(result.status);
}

void TablePage::SetButtonsEnabled(bool enabled) {
    refresh_button_->setEnabled(enabled);
    export_button_->setEnabled(enabled);
}

void TablePage::SaveLayout() {
    table::WriteGridLayout(grid_->Layout());
}

void TablePage::Shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    // The pending timer is stopped and the layout written now, so a change made in the last second
    // is not lost.
    layout_save_.stop();
    SaveLayout();
    service_->Close();
    // Only a running export has set the busy cursor that must be restored.
    if (exporting_) QApplication::restoreOverrideCursor();
}

} // namespace prx::app
