#pragma once
// The station's current order with everything that belongs to it beside the header
// record: its row in the database, its calibration list and file, its trend chart data,
// and what the bench delivers for it — cycle records ("D") and calibration points ("E").
//
// It makes another order current when the operator selects one or the bench reports one
// (`LoadOrder`), keeps the order's calibration curves, and hands the station's replies to
// the cycle record processing and the calibration data. The parameter panel is reached
// through `OrderPanel`; the window redraws charts on the signals.

#include "bench/CalibrationSink.h"
#include "bench/CycleRecordProcessor.h"
#include "bench/CycleRecordSink.h"
#include "bench/OrderLoader.h"
#include "charts/CalibrationData.h"
#include "model/TVersuchskopfDaten.h"

#include "store/StoreWorker.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace prx::store {
class TDM412;
class ChartDataLoader;
} // namespace prx::store

namespace prx::bench {

class OrderPanel;
class Station;

class OrderSession : public QObject,
                     public OrderLoader,
                     public CalibrationSink,
                     public CycleRecordSink {
    Q_OBJECT
public:
    // Attaches itself to `station` as its order loader, its calibration sink and (through
    // its cycle record processor) its cycle record sink. `calibration_folder` holds the
    // tests' calibration files (the data folder).
    OrderSession(Station& station, store::TDM412& dm, QString calibration_folder,
                 QObject* parent = nullptr);
    ~OrderSession() override;
    OrderSession(const OrderSession&) = delete;
    OrderSession& operator=(const OrderSession&) = delete;

    // Not owned; may be null (the order is then neither read from nor shown in a panel).
    void SetOrderPanel(OrderPanel* panel) { panel_ = panel; }

    // Makes order `order_key` current: header, calibration curves and chart data. Nothing
    // happens for key 0 or the current key. An order whose row cannot be read leaves no
    // order current, so records of another test never count into the previous one.
    // The header is read beside the window; once it is there, the header and the
    // calibration curves become current together (OrderLoaded, then `done`). The chart
    // data follow from a worker (ChartDataLoaded), while the station goes on polling and
    // storing. Records of the order that arrive meanwhile are in the chart data exactly
    // once. Asked again while a header is read, the newest key follows that read.
    void LoadOrder(int order_key, Loaded done = {}) override;
    // While an order is being made current the panel ignores its own field changes.
    bool IsLoading() const { return loading_; }
    // An order's header is being read: no record is fetched meanwhile.
    bool IsHeaderLoading() const { return header_load_.has_value(); }
    // The chart data of the current order are still being read.
    bool IsChartLoading() const { return chart_load_.has_value(); }
    // The station closes: a running chart load stops, its worker ends.
    void Shutdown();

    // A cycle record: handed to the store worker and charted by the record processing.
    void ProcessCycleReply(const QString& payload) override;
    bool ReadyForNext() const override {
        return processor_.ReadyForNext() && !header_load_.has_value();
    }
    bool IsRepeat(const QString& payload) const override { return processor_.IsRepeat(payload); }

    // The points of one calibration reply: into the curves and the calibration file; a
    // finished run saves and shows the order.
    void ProcessCalibrationReply(const QString& payload) override;

    // The panel's values into the current order; the panel shows the current order.
    void ReadOrderPanel();
    void ShowOrder();
    // After a cycle record: the panel shows what it changed (see OrderPanel).
    void ShowRecordProgress(int position);
    // An edit waiting for its delayed save is written now (before an order switch).
    void FlushPendingSave();
    // The panel's values into the current order, then saved: the delayed save of the
    // operator's edits. False when the save could not be handed over.
    bool SavePanelEdits();
    // Hands a save of the current order's header (an update) to the store worker; `done`
    // hears whether the database took it. False (and `done(false)` at once) when the save
    // could not be handed over; without an order there is nothing to save (true).
    bool SaveOrder(std::function<void(bool saved)> done = {});

    // A calibration run starts: no curves, no list, no calibration data.
    void BeginCalibrationRun();
    // Imports a calibration file into the current order (saved and shown when it brought
    // points).
    charts::ImportResult ImportCalibration(const QString& path);

    store::TDM412& Data() { return dm_; }
    const charts::CalibrationData& Calibration() const { return calibration_; }
    const CycleRecordProcessor& Records() const { return processor_; }
    CycleRecordProcessor& EditRecords() { return processor_; }

signals:
    // Another order is current: the trend charts redraw from its chart data, the
    // parameter panel becomes visible.
    void OrderLoaded(int order_key);
    // The pre-run curves of the previous order are cleared without asking.
    void PreRunCleared();
    // The calibration curves changed: the calibration chart redraws.
    void CalibrationChanged();
    // A record was appended to the chart data: the trend charts repaint.
    void ChartDataChanged();
    // Reading the current order — its header, then its chart data — began (true) or ended
    // (false, also when it failed or was abandoned).
    void ChartLoadingChanged(bool loading);
    // Rows of the order read so far.
    void ChartLoadProgress(qint64 rows);
    // The chart data of the current order are complete: the trend charts redraw.
    void ChartDataLoaded(int order_key);

private:
    // A record that went into the chart data while they were being read.
    struct ArrivedRecord {
        model::TMessdatensatz record;
        double time = 0;
        uint64_t ticket = 0; // its hand-over to the store worker
        std::optional<store::StoreOutcome> outcome;
    };
    // No member initialisers: the optional below is emplaced (value-initialised, key 0) while
    // some compilers still see this class as incomplete.
    struct ChartLoad {
        int32_t key;
        std::vector<ArrivedRecord> arrived;
    };

    struct HeaderLoad {
        explicit HeaderLoad(int32_t k) : key(k) {}
        int32_t key;
        std::vector<Loaded> done;
    };
    void OnHeaderLoaded(int32_t key, bool found, model::TVersuchskopfDaten header);
    // Reading an order (header or chart data) began or ended: ChartLoadingChanged.
    void UpdateBusy();
    void StartChartLoad(int32_t key);
    void EndChartLoad();
    void RecordCharted(const model::TMessdatensatz& record, double time, uint64_t ticket);
    void OnRecordSettled(const store::StoreOutcome& outcome);
    void OnHeaderSaved(uint64_t ticket, bool saved);
    void OnChartDataLoaded(int32_t key, const std::shared_ptr<model::TChartDaten>& data,
                           uint64_t snapshot);
    void OnChartLoadFailed(int32_t key, const QString& error);
    void StorageLog(const QString& line);
    void ReportCalibrationLoad(const charts::LoadResult& result, const QString& path);

    Station& station_;
    store::TDM412& dm_;
    charts::CalibrationData calibration_;
    CycleRecordProcessor processor_;
    OrderPanel* panel_ = nullptr;
    bool loading_ = false;
    std::unique_ptr<store::ChartDataLoader> chart_loader_;
    std::optional<ChartLoad> chart_load_;
    std::optional<HeaderLoad> header_load_;
    std::optional<HeaderLoad> next_load_;
    bool busy_ = false;
    bool shut_down_ = false;
    QString history_cut_noted_;
    std::map<uint64_t, std::function<void(bool)>> save_done_; // by ticket
};

} // namespace prx::bench
