#pragma once
// Loads the trend chart data of an order on a thread of its own with an attachment of its
// own: an order of a test of weeks has a million records and more, and while they are read
// the station goes on polling the bench and storing its records through the data module's
// attachment. Results come back as queued signals on the main thread.
//
// One load counts at a time: starting another abandons the running one, whose result then
// never arrives. The load reads one snapshot of the database. The snapshot is taken
// between two records the station stores, never during one: the record storage holds the
// load's fence while it handles a record, so it can tell for each record whether the
// snapshot holds it (see ChartLoadFence).

#include "model/TChartDaten.h"
#include "store/TDM412.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

namespace prx::store {

// Shared by the main thread's record storage and the loading worker. The worker takes its
// snapshot while it holds `mutex`; the storage holds it around each record it stores.
// Once `snapshot_taken` is true (read under the mutex), a record stored afterwards is not
// in the snapshot; before, a stored record is.
struct ChartLoadFence {
    std::mutex mutex;
    std::atomic<bool> snapshot_taken{false};
};

using ChartDataPtr = std::shared_ptr<model::TChartDaten>;

class ChartLoadWorker;

class ChartDataLoader : public QObject {
    Q_OBJECT
public:
    // `attach` opens the worker's attachment (TDM412::MakeAttachmentFactory).
    explicit ChartDataLoader(TDM412::AttachmentFactory attach, QObject* parent = nullptr);
    ~ChartDataLoader() override;
    ChartDataLoader(const ChartDataLoader&) = delete;
    ChartDataLoader& operator=(const ChartDataLoader&) = delete;

    // Starts reading the chart data of order `key`; Loaded or Failed follows (Progress
    // meanwhile), unless another Start, Cancel or Shutdown comes first. Returns the load's
    // fence; null after Shutdown.
    std::shared_ptr<ChartLoadFence> Start(int32_t key);
    // The running load is abandoned.
    void Cancel();
    bool Loading() const { return loading_; }

    // The station closes: a running load stops at its next rows, the attachment is
    // released, the thread ends. Nothing is emitted afterwards.
    void Shutdown();

signals:
    void Progress(int32_t key, qint64 rows);
    // `any_row`: the order has rows at all (maybe only events, then the lists are empty).
    void Loaded(int32_t key, prx::store::ChartDataPtr data, bool any_row);
    void Failed(int32_t key, const QString& error);

private:
    void OnProgress(quint64 ticket, int32_t key, qint64 rows);
    void OnLoaded(quint64 ticket, int32_t key, const prx::store::ChartDataPtr& data, bool any_row,
                  const QString& error);

    QThread thread_;
    ChartLoadWorker* worker_ = nullptr; // lives on thread_
    // The ticket of the load that counts; the worker stops a load whose ticket is stale.
    std::shared_ptr<std::atomic<quint64>> current_;
    quint64 ticket_ = 0;
    bool loading_ = false;
    bool shut_down_ = false;
};

} // namespace prx::store

Q_DECLARE_METATYPE(prx::store::ChartDataPtr)
