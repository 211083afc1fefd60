#pragma once
// Loads the trend chart data of an order on a thread of its own with an attachment of its
// own: an order of a test of weeks has a million records and more, and while they are read
// the station goes on polling the bench and storing its records through the data module's
// attachment. Results come back as queued signals on the main thread.
//
// One load counts at a time: starting another abandons the running one, whose result then
// never arrives. The load reads one snapshot of the database, taken between two commits
// of the store worker, never during one; the load reports the snapshot's number, so the
// station can tell for each record the store worker committed whether the snapshot holds
// it (see ChartLoadFence).

#include "model/TChartDaten.h"
#include "store/ChartLoadFence.h"
#include "store/TDM412.h"
#include "veklib/WorkerThread.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

namespace prx::store {

using ChartDataPtr = std::shared_ptr<model::TChartDaten>;

class ChartLoadWorker;

class ChartDataLoader : public QObject {
    Q_OBJECT
public:
    // `attach` opens the worker's attachment (TDM412::MakeAttachmentFactory); `fence` is
    // the store worker's (TDM412::Store().Fence()).
    ChartDataLoader(TDM412::AttachmentFactory attach, std::shared_ptr<ChartLoadFence> fence,
                    QObject* parent = nullptr);
    ~ChartDataLoader() override;
    ChartDataLoader(const ChartDataLoader&) = delete;
    ChartDataLoader& operator=(const ChartDataLoader&) = delete;

    // Starts reading the chart data of order `key`; Loaded or Failed follows (Progress
    // meanwhile), unless another Start, Cancel or Shutdown comes first. False after
    // Shutdown.
    bool Start(int32_t key);
    // The running load is abandoned.
    void Cancel();
    bool Loading() const { return loading_; }

    // The station closes: a running load stops at its next rows, the attachment is
    // released, the thread ends. Nothing is emitted afterwards.
    void Shutdown();

signals:
    void Progress(int32_t key, qint64 rows);
    // `any_row`: the order has rows at all (maybe only events, then the lists are empty).
    // `snapshot`: the number of the snapshot the data were read from.
    void Loaded(int32_t key, prx::store::ChartDataPtr data, bool any_row, quint64 snapshot);
    void Failed(int32_t key, const QString& error);

private:
    void OnProgress(quint64 ticket, int32_t key, qint64 rows);
    void OnLoaded(quint64 ticket, int32_t key, const prx::store::ChartDataPtr& data, bool any_row,
                  quint64 snapshot, const QString& error);

    veklib::WorkerThread thread_{QStringLiteral("Trenddaten")};
    ChartLoadWorker* worker_ = nullptr; // lives on thread_, owned by it
    // The ticket of the load that counts; the worker stops a load whose ticket is stale.
    std::shared_ptr<std::atomic<quint64>> current_;
    quint64 ticket_ = 0;
    bool loading_ = false;
    bool shut_down_ = false;
};

} // namespace prx::store

Q_DECLARE_METATYPE(prx::store::ChartDataPtr)
