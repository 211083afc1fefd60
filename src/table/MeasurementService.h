#pragma once
// The measurement table's database work and the export, on a thread of their own with an
// attachment of their own: reading a million records or writing them to a file takes
// seconds, and in that time the station must go on polling the bench and storing its
// records through the data module's attachment. Requests go from the main thread to the
// worker; results come back as queued signals on the main thread.
//
// Loads are coalesced: while one runs, later requests wait and only the newest is read
// when it has ended. One export runs at a time and can be cancelled; a cancelled or
// failed export leaves no file.

#include "store/TDM412.h"
#include "table/MeasurementExport.h"
#include "table/MeasurementTable.h"
#include "veklib/WorkerThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace prx::table {

using TableSnapshot = std::shared_ptr<const MeasurementTable>;

class MeasurementWorker;

class MeasurementService : public QObject {
    Q_OBJECT
public:
    // `attach` opens the worker's attachment (TDM412::MakeAttachmentFactory); without it
    // every load fails.
    explicit MeasurementService(store::TDM412::AttachmentFactory attach, QObject* parent = nullptr);
    ~MeasurementService() override;
    MeasurementService(const MeasurementService&) = delete;
    MeasurementService& operator=(const MeasurementService&) = delete;

    void SetAttachmentFactory(store::TDM412::AttachmentFactory attach);

    // Reads every record of `key`; TableLoaded or LoadFailed follows.
    void RequestLoad(int32_t key);
    bool Loading() const { return loading_; }

    // Writes `table` to `path`; ExportProgress and then ExportFinished follow. False when
    // an export is already running.
    bool StartExport(TableSnapshot table, const QString& path, const CsvFormat& format);
    void CancelExport();
    bool Exporting() const { return exporting_; }

    // The station closes: running work stops, the attachment is released, the thread
    // ends. Nothing is emitted afterwards.
    void Close();

signals:
    void TableLoaded(int32_t key, prx::table::TableSnapshot table);
    void LoadFailed(int32_t key, const QString& error);
    void ExportProgress(qulonglong done, qulonglong total);
    void ExportFinished(const prx::table::ExportResult& result);

private:
    void OnLoaded(int32_t key, const prx::table::TableSnapshot& table, const QString& error);
    void OnExported(const prx::table::ExportResult& result);
    void StartLoad(int32_t key);

    veklib::WorkerThread thread_{QStringLiteral("Messdaten")};
    MeasurementWorker* worker_ = nullptr; // lives on thread_, owned by it
    std::shared_ptr<std::atomic<bool>> abort_;
    std::shared_ptr<std::atomic<bool>> cancel_export_;
    bool loading_ = false;
    std::optional<int32_t> next_load_;
    bool exporting_ = false;
    bool shut_down_ = false;
};

} // namespace prx::table

Q_DECLARE_METATYPE(prx::table::TableSnapshot)
Q_DECLARE_METATYPE(prx::table::ExportResult)
