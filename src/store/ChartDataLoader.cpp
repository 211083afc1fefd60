/*
 * Loads the chart data of one order on a worker thread and reports it back on the owner's thread.
 * Each `Start` takes a new ticket and stores it in an atomic shared with the worker; the worker
 * gives up as soon as that value changes, and the owner drops every signal whose ticket is not the
 * latest. Around the snapshot's start the worker uses the shared `ChartLoadFence` to wait for a
 * commit in flight and to number its snapshot, a number handed on with the result.
 */
#include "store/ChartDataLoader.h"

#include "db/FbConnection.h"
#include "db/FbTransaction.h"
#include "store/ChartDataQuery.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace prx::store {

// Runs on the loader's thread. Each load opens its attachment and releases it at the end:
// an attachment kept open would stand in the way of a database restore.
class ChartLoadWorker : public QObject {
    Q_OBJECT
public:
    ChartLoadWorker(TDM412::AttachmentFactory attach, std::shared_ptr<ChartLoadFence> fence,
                    std::shared_ptr<std::atomic<quint64>> current)
        : attach_(std::move(attach)), fence_(std::move(fence)), current_(std::move(current)) {}

    // Emits `Loaded` once per load that runs to the end, with null data and the error text when it
    // failed; a load superseded before attaching or while reading emits nothing.
    void Load(quint64 ticket, int32_t key) {
        auto data = std::make_shared<model::TChartDaten>();
        bool any_row = false;
        quint64 snapshot_number = 0;
        QString error;
        const auto still_wanted = [&] { return current_->load() == ticket; };
        try {
            if (!still_wanted()) return;
            // Without an attachment factory the load fails with this text like any database error.
            if (!attach_) throw db::FbError(QStringLiteral("Keine Verbindung zur Datenbank"), 0);
            std::unique_ptr<db::FbConnection> connection = attach_();
            std::unique_ptr<db::FbTransaction> snapshot;
            {
                std::unique_lock<std::mutex> hold(fence_->mutex);
                // Waits at most `kLongestWait` for a commit in flight to end, and goes on after
                // that even if it has not.
                fence_->commit_over.wait_for(hold, ChartLoadFence::kLongestWait,
                                             [&] { return !fence_->commit_in_flight; });
                ++fence_->snapshots_starting;
            }
            // The snapshot's start is a round trip to the database: the fence is not held
            // meanwhile, commits that begin now count as maybe in it.
            const auto numbered = [&] {
                const std::lock_guard hold(fence_->mutex);
                --fence_->snapshots_starting;
                return ++fence_->snapshots;
            };
            try {
                snapshot = std::make_unique<db::FbTransaction>(*connection,
                                                               db::FbTransactionKind::Snapshot);
            } catch (...) {
                // Counted out and numbered even when the start fails, so `snapshots_starting` does
                // not stay raised.
                numbered();
                throw;
            }
            snapshot_number = numbered();
            QElapsedTimer since_report;
            since_report.start();
            const ChartReadResult result =
                ReadChartData(*connection, *snapshot, key, *data, [&](qint64 rows) {
                    // Returning false makes the read stop, which is how a new ticket ends this
                    // load early.
                    if (!still_wanted()) return false;
                    // A few reports a second keep the panel current without flooding it.
                    if (since_report.elapsed() >= 200) {
                        since_report.restart();
                        emit Progress(ticket, key, rows);
                    }
                    return true;
                });
            snapshot->Commit();
            snapshot.reset();
            connection->Detach();
            if (result == ChartReadResult::Stopped) return;
            any_row = result == ChartReadResult::Rows;
        } catch (const db::FbError& e) {
            error = e.Text();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("zu wenig Speicher");
        }
        // A null pointer is what makes `OnLoaded` report the failure.
        if (!error.isEmpty()) data.reset();
        emit Loaded(ticket, key, data, any_row, snapshot_number, error);
    }

signals:
    void Progress(quint64 ticket, int32_t key, qint64 rows);
    void Loaded(quint64 ticket, int32_t key, prx::store::ChartDataPtr data, bool any_row,
                quint64 snapshot, const QString& error);

private:
    TDM412::AttachmentFactory attach_;
    std::shared_ptr<ChartLoadFence> fence_;
    std::shared_ptr<std::atomic<quint64>> current_;
};

ChartDataLoader::ChartDataLoader(TDM412::AttachmentFactory attach,
                                 std::shared_ptr<ChartLoadFence> fence, QObject* parent)
    : QObject(parent), current_(std::make_shared<std::atomic<quint64>>(0)) {
    // Needed so `ChartDataPtr` can travel through the queued connections from the worker's thread.
    qRegisterMetaType<ChartDataPtr>();
    worker_ = new ChartLoadWorker(std::move(attach), std::move(fence), current_);
    connect(worker_, &ChartLoadWorker::Progress, this, &ChartDataLoader::OnProgress);
    connect(worker_, &ChartLoadWorker::Loaded, this, &ChartDataLoader::OnLoaded);
    thread_.Start(worker_);
}

ChartDataLoader::~ChartDataLoader() {
    Shutdown();
}

bool ChartDataLoader::Start(int32_t key) {
    if (shut_down_) return false;
    const quint64 ticket = ++ticket_;
    current_->store(ticket);
    loading_ = true;
    ChartLoadWorker* worker = worker_;
    // The lambda captures the worker pointer, not this, and runs `Load` in the worker's thread
    // context.
    QMetaObject::invokeMethod(worker_, [worker, ticket, key] { worker->Load(ticket, key); });
    return true;
}

void ChartDataLoader::Cancel() {
    ++ticket_;
    // A new ticket that no load carries: a running load stops at its next check and its late
    // signals are dropped.
    current_->store(ticket_);
    loading_ = false;
}

void ChartDataLoader::OnProgress(quint64 ticket, int32_t key, qint64 rows) {
    if (shut_down_ || ticket != ticket_) return;
    emit Progress(key, rows);
}

void ChartDataLoader::OnLoaded(quint64 ticket, int32_t key, const ChartDataPtr& data, bool any_row,
                               quint64 snapshot, const QString& error) {
    if (shut_down_ || ticket != ticket_) return;
    loading_ = false;
    if (data)
        emit Loaded(key, data, any_row, snapshot);
    else
        emit Failed(key, error);
}

void ChartDataLoader::Shutdown() {
    // Guarded because the destructor calls it as well.
    if (shut_down_) return;
    shut_down_ = true;
    Cancel();
    // A load held in a round trip by a server that stopped answering is left behind: the
    // station's close does not wait for it.
    thread_.End(veklib::WorkerThread::kEndWaitMs);
    worker_ = nullptr;
}

} // namespace prx::store

#include "ChartDataLoader.moc"
