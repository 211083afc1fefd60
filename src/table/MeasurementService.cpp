/*
 * Moves loads and CSV exports off the main thread. MeasurementService, on the main thread, posts
 * lambdas to a MeasurementWorker living on thread_ through invokeMethod, and the worker answers
 * with signals that arrive queued on the main thread. The two shared atomics, abort_ and
 * cancel_export_, are the only state both threads touch. loading_, next_load_, exporting_ and
 * shut_down_ are used only on the main thread. Close sets the flags first, so running work stops
 * at its next check before the thread is ended.
 */
#include "table/MeasurementService.h"

#include "db/FbConnection.h"
#include "table/MeasurementQuery.h"

#include <QMetaObject>

namespace prx::table {

// Runs on the service's thread. Each load opens its attachment and releases it at the end:
// an attachment kept open would stand in the way of a database restore.
class MeasurementWorker : public QObject {
    Q_OBJECT
public:
    MeasurementWorker(store::TDM412::AttachmentFactory attach,
                      std::shared_ptr<std::atomic<bool>> abort,
                      std::shared_ptr<std::atomic<bool>> cancel)
        : attach_(std::move(attach)), abort_(std::move(abort)), cancel_(std::move(cancel)) {}

    // Releasing first makes the next Load attach through the new factory instead of reusing the
    // old attachment.
    void SetAttachmentFactory(store::TDM412::AttachmentFactory attach) {
        Release();
        attach_ = std::move(attach);
    }

    // The attachment is opened on demand and released after every load, whether it succeeded,
    // failed or was aborted.
    void Load(int32_t key) {
        TableSnapshot table;
        QString error;
        try {
            if (!connection_) {
                if (!attach_)
                    throw db::FbError(QStringLiteral("Keine Verbindung zur Datenbank"), 0);
                connection_ = attach_();
            }
            table = LoadMeasurements(*connection_, key, abort_.get());
        } catch (const db::FbError& e) {
            error = e.Text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        Release();
        // A null table without an error can only come from an abort, which is reported as
        // "abgebrochen".
        if (!table && error.isEmpty()) error = QStringLiteral("abgebrochen");
        emit Loaded(key, table, error);
    }

    // The callback stops the export on either flag. It emits Progress only when the whole
    // percentage changes, so 1,000,000 rows asked every 4096 rows give at most 101 signals. An
    // empty table counts as 100 % instead of dividing by zero.
    void WriteCsv(const TableSnapshot& table, const QString& path, const CsvFormat& format) {
        int last_percent = -1;
        const ExportResult result =
            WriteMeasurementCsv(*table, path, format, [&](size_t done, size_t total) {
                if (cancel_->load() || abort_->load()) return false;
                const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
                if (percent != last_percent) {
                    last_percent = percent;
                    emit Progress(done, total);
                }
                return true;
            });
        emit Exported(result);
    }

    void Release() {
        if (connection_) connection_->Detach();
        connection_.reset();
    }

signals:
    void Loaded(int32_t key, prx::table::TableSnapshot table, const QString& error);
    void Progress(qulonglong done, qulonglong total);
    void Exported(const prx::table::ExportResult& result);

private:
    store::TDM412::AttachmentFactory attach_;
    std::shared_ptr<std::atomic<bool>> abort_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::unique_ptr<db::FbConnection> connection_;
};

// The metatypes are registered so that queued signals and calls can carry these argument types
// across threads.
MeasurementService::MeasurementService(store::TDM412::AttachmentFactory attach, QObject* parent)
    : QObject(parent), abort_(std::make_shared<std::atomic<bool>>(false)),
      cancel_export_(std::make_shared<std::atomic<bool>>(false)) {
    qRegisterMetaType<TableSnapshot>();
    qRegisterMetaType<ExportResult>();
    qRegisterMetaType<CsvFormat>();
    worker_ = new MeasurementWorker(std::move(attach), abort_, cancel_export_);
    connect(worker_, &MeasurementWorker::Loaded, this, &MeasurementService::OnLoaded);
    connect(worker_, &MeasurementWorker::Progress, this, &MeasurementService::ExportProgress);
    connect(worker_, &MeasurementWorker::Exported, this, &MeasurementService::OnExported);
    thread_.Start(worker_);
}

MeasurementService::~MeasurementService() {
    Close();
}

// The worker pointer is copied into the lambda, so the worker thread never reads the service's
// member.
void MeasurementService::SetAttachmentFactory(store::TDM412::AttachmentFactory attach) {
    if (shut_down_) return;
    MeasurementWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker, attach = std::move(attach)]() mutable {
        worker->SetAttachmentFactory(std::move(attach));
    });
}

// While a load runs, only the latest key is kept: requests for 5, 6 and 7 during a load of 4 lead
// to 7 being read next, and 5 and 6 never.
void MeasurementService::RequestLoad(int32_t key) {
    if (shut_down_) return;
    if (loading_) {
        next_load_ = key;
        return;
    }
    StartLoad(key);
}

void MeasurementService::StartLoad(int32_t key) {
    loading_ = true;
    MeasurementWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker, key] { worker->Load(key); });
}

// When a newer request waits, the finished result is emitted only if it is for the same key, and
// even then the load starts again. A stale failure is not reported.
void MeasurementService::OnLoaded(int32_t key, const TableSnapshot& table, const QString& error) {
    if (shut_down_) return;
    loading_ = false;
    if (next_load_) {
        // A newer request came in meanwhile: its answer is the one that counts.
        const int32_t next = *next_load_;
        next_load_.reset();
        StartLoad(next);
        if (next == key && table) emit TableLoaded(key, table);
        return;
    }
    if (table)
        emit TableLoaded(key, table);
    else
        emit LoadFailed(key, error);
}

// The cancel flag is cleared before the work is queued, so a cancel from an earlier export cannot
// stop this one.
bool MeasurementService::StartExport(TableSnapshot table, const QString& path,
                                     const CsvFormat& format) {
    if (shut_down_ || exporting_ || !table) return false;
    exporting_ = true;
    cancel_export_->store(false);
    MeasurementWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker, table = std::move(table), path, format] {
        worker->WriteCsv(table, path, format);
    });
    return true;
}

void MeasurementService::CancelExport() {
    if (exporting_) cancel_export_->store(true);
}

void MeasurementService::OnExported(const ExportResult& result) {
    if (shut_down_) return;
    exporting_ = false;
    emit ExportFinished(result);
}

// Runs once. Setting the flags before posting Release lets a running load or export end at its
// next check, and Release then runs after it on the worker thread. With shut_down_ set, every
// public call and every late result handler returns at once.
void MeasurementService::Close() {
    if (shut_down_) return;
    shut_down_ = true;
    abort_->store(true);
    cancel_export_->store(true);
    MeasurementWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker] { worker->Release(); });
    // A read held in a round trip by a server that stopped answering is left behind: the
    // station's close does not wait for it.
    thread_.End(veklib::WorkerThread::kEndWaitMs);
    worker_ = nullptr;
}

} // namespace prx::table

#include "MeasurementService.moc"
