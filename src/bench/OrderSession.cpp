#include "bench/OrderSession.h"

#include "bench/ActionRules.h"
#include "bench/OrderPanel.h"
#include "bench/Station.h"
#include "charts/CalibrationReply.h"
#include "link/TrafficLog.h"
#include "store/ChartDataLoader.h"
#include "store/TDM412.h"

#include <QTimer>
#include <algorithm>
#include <utility>

namespace prx::bench {

namespace {

// Clears a flag however the guarded step ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
};

CycleRecordHooks HooksFor(Station& station, OrderSession& session) {
    CycleRecordHooks hooks;
    hooks.set_controller_order_key = [&station](int32_t key) {
        station.SetControllerOrderKey(key);
    };
    hooks.load_order = [&station](int32_t key) {
        station.LoadControllerOrder(key);
        station.RefreshStatusDisplay();
    };
    hooks.clear_data_request = [&station] { station.Link().Requests().data_request = false; };
    hooks.show_progress = [&session](int position) { session.ShowRecordProgress(position); };
    hooks.charts_changed = [&session] { emit session.ChartDataChanged(); };
    hooks.storage_log = [&station](const QString& line) {
        station.Traffic().Write(link::TrafficMark::Storage, line);
    };
    hooks.message_text = [&station](int32_t number, bool notify) {
        return station.MessageText(number, notify);
    };
    hooks.records_missing = [&station](int32_t first, int32_t last) {
        station.ReportMissingRecords(first, last);
    };
    return hooks;
}

// Whether chart data read from the database hold `record` (charted at `time`): a record
// the database took from the spool may or may not be in a snapshot. Loaded lists are in
// time order; records of other events never reach them.
bool ChartsHold(const model::TChartDaten& charts, const model::TMessdatensatz& record,
                double time) {
    if (!model::CarriesDeviceValues(record.ereignisnr)) return false;
    const bool position = model::IsPosition(record.bauteilnr);
    const model::TChartValues& times =
        position ? charts.kanaele[model::PositionIndex(record.bauteilnr)].zeit : charts.anlage.zeit;
    const model::TChartValues& cycles =
        position ? charts.kanaele[model::PositionIndex(record.bauteilnr)].zyklus
                 : charts.anlage.zyklus;
    // The database keeps times to 1/10000 s; both ways of turning them into seconds agree
    // far closer than that.
    constexpr double kSameTime = 5e-5;
    auto it = std::lower_bound(times.begin(), times.end(), time - kSameTime);
    for (; it != times.end() && *it <= time + kSameTime; ++it)
        if (cycles[static_cast<size_t>(it - times.begin())] == record.zyklusnr) return true;
    return false;
}

} // namespace

OrderSession::OrderSession(Station& station, store::TDM412& dm, QString calibration_folder,
                           QObject* parent)
    : QObject(parent), station_(station), dm_(dm), calibration_(std::move(calibration_folder)),
      processor_(station.EditCurrentOrder(), station.Charts(), dm, HooksFor(station, *this)) {
    processor_.SetChartedHook([this](const model::TMessdatensatz& record, double time,
                                     bool stored) { RecordCharted(record, time, stored); });
    station_.SetOrderLoader(this);
    station_.SetCalibrationSink(this);
    station_.SetCycleRecordSink(this);
    // Once per order: the next save of the same long history would cut it again.
    dm_.SetHistoryCutNote([this](const QString& test_number) {
        if (history_cut_noted_ == test_number) return;
        history_cut_noted_ = test_number;
        station_.ShowInfo(HistoryCutText(test_number));
    });
}

OrderSession::~OrderSession() {
    // No signals from here on: the window may be going too.
    shut_down_ = true;
    chart_loader_.reset();
    dm_.SetHistoryCutNote({});
    station_.SetOrderLoader(nullptr);
    station_.SetCalibrationSink(nullptr);
    station_.SetCycleRecordSink(nullptr);
}

void OrderSession::LoadOrder(int order_key) {
    model::TVersuchskopfDaten& order = station_.EditCurrentOrder();
    if (order_key == 0 || order_key == order.auftragkey || loading_) return;
    // The operator's waiting edit belongs to the order on display: it is written before
    // another order replaces it, whoever asked for the switch.
    FlushPendingSave();
    {
        FlagGuard loading(loading_);
        emit PreRunCleared();
        calibration_.Clear(order);
        if (!dm_.LoadOrderHeader(order_key, order)) dm_.ResetOrderHeader(order, true);

        const charts::LoadResult calibration = calibration_.Load(order);
        ReportCalibrationLoad(calibration, calibration_.FilePath(order));
        StartChartLoad(order.auftragkey);
        if (order.auftragkey != 0) SaveOrder();
        ShowOrder();
    }
    emit CalibrationChanged();
    emit OrderLoaded(order.auftragkey);
}

void OrderSession::StartChartLoad(int32_t key) {
    const bool was_loading = chart_load_.has_value();
    chart_load_.reset();
    if (chart_loader_) chart_loader_->Cancel();
    // The previous order's curves go at once; the new order's follow from the worker.
    model::ResetChartData(station_.Charts());
    if (key != 0 && !shut_down_ && !chart_loader_) {
        store::TDM412::AttachmentFactory attach = dm_.MakeAttachmentFactory();
        if (attach) {
            chart_loader_ = std::make_unique<store::ChartDataLoader>(std::move(attach));
            using store::ChartDataLoader;
            connect(chart_loader_.get(), &ChartDataLoader::Progress, this,
                    [this](int32_t, qint64 rows) { emit ChartLoadProgress(rows); });
            connect(chart_loader_.get(), &ChartDataLoader::Loaded, this,
                    [this](int32_t loaded_key, const store::ChartDataPtr& data, bool) {
                        OnChartDataLoaded(loaded_key, data);
                    });
            connect(chart_loader_.get(), &ChartDataLoader::Failed, this,
                    &OrderSession::OnChartLoadFailed);
        }
    }
    if (key == 0 || shut_down_ || !chart_loader_) {
        // Without a database there is nothing to read: the lists stay empty.
        if (was_loading) emit ChartLoadingChanged(false);
        return;
    }
    chart_load_.emplace();
    chart_load_->key = key;
    // The worker gets the load once the event at hand is done: a record that made this
    // order current has been stored by then, so the snapshot holds it.
    QTimer::singleShot(0, this, [this, key] {
        if (!chart_load_ || chart_load_->key != key || chart_load_->fence) return;
        chart_load_->fence = chart_loader_->Start(key);
        if (!chart_load_->fence) EndChartLoad();
    });
    if (!was_loading) emit ChartLoadingChanged(true);
}

void OrderSession::EndChartLoad() {
    if (!chart_load_) return;
    chart_load_.reset();
    emit ChartLoadingChanged(false);
}

void OrderSession::ProcessCycleReply(const QString& payload) {
    // Held for the whole record, so the load's snapshot is taken before its storage or
    // after it, and RecordCharted can tell which. The fence outlives a load the record
    // abandons.
    const std::shared_ptr<store::ChartLoadFence> fence = chart_load_ ? chart_load_->fence : nullptr;
    std::unique_lock<std::mutex> hold;
    if (fence) hold = std::unique_lock<std::mutex>(fence->mutex);
    processor_.ProcessCycleReply(payload);
}

void OrderSession::RecordCharted(const model::TMessdatensatz& record, double time, bool stored) {
    if (!chart_load_ || record.auftragkey != chart_load_->key) return;
    // A load not handed to its worker yet has no snapshot; otherwise the fence is held.
    const bool before_snapshot = !chart_load_->fence || !chart_load_->fence->snapshot_taken.load();
    chart_load_->arrived.push_back({record, time, stored, before_snapshot});
}

void OrderSession::OnChartDataLoaded(int32_t key, const std::shared_ptr<model::TChartDaten>& data) {
    if (!chart_load_ || chart_load_->key != key || !data) return;
    // A record the database took before the snapshot is in it; one taken later, or still
    // waiting in the spool, is not. A spooled one the database took meanwhile is looked
    // up in the snapshot itself.
    std::vector<const ArrivedRecord*> missing;
    for (const ArrivedRecord& arrived : chart_load_->arrived) {
        if (arrived.stored && arrived.before_snapshot) continue;
        if (!arrived.stored && ChartsHold(*data, arrived.record, arrived.time)) continue;
        missing.push_back(&arrived);
    }
    // Assigned list by list: the chart widgets keep pointing at the same lists.
    model::TChartDaten& charts = station_.Charts();
    charts = std::move(*data);
    for (const ArrivedRecord* arrived : missing)
        model::AppendRecord(charts, arrived->record, arrived->time);
    EndChartLoad();
    emit ChartDataLoaded(key);
}

void OrderSession::OnChartLoadFailed(int32_t key, const QString& error) {
    if (!chart_load_ || chart_load_->key != key) return;
    // The charts keep only what arrived since; nothing half read is shown.
    EndChartLoad();
    const QString text = ChartLoadFailedText(station_.CurrentOrder().versuchsnr, error);
    StorageLog(text);
    station_.ShowError(text);
}

void OrderSession::Shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    if (chart_loader_) chart_loader_->Shutdown();
    EndChartLoad();
}

void OrderSession::ReportCalibrationLoad(const charts::LoadResult& result, const QString& path) {
    if (result.status == charts::LoadStatus::Unreadable)
        station_.ShowError(charts::UnreadableFileText(path));
    else if (result.skipped_lines > 0)
        station_.ShowInfo(charts::SkippedLinesText(result.skipped_lines));
}

void OrderSession::ProcessCalibrationReply(const QString& payload) {
    model::TVersuchskopfDaten& order = station_.EditCurrentOrder();
    const charts::AddResult result =
        calibration_.AddMeasuredPoints(order, charts::DecodeCalibrationReply(payload));
    if (result.refused > 0)
        StorageLog(QStringLiteral("Eichpunkte verworfen (mehr als 50 je Position): ") +
                   QString::number(result.refused));
    if (result.added == 0) return;
    if (result.saved == charts::SaveResult::Failed)
        StorageLog(QStringLiteral("Fehler beim Speichern der Eichdaten ") +
                   calibration_.FilePath(order));
    emit CalibrationChanged();
    if (result.run_completed) {
        SaveOrder();
        ShowOrder();
    }
}

void OrderSession::ReadOrderPanel() {
    if (panel_ != nullptr) panel_->ReadOrderPanel(station_.EditCurrentOrder());
}

void OrderSession::ShowOrder() {
    if (panel_ != nullptr) panel_->ShowOrder(station_.CurrentOrder());
}

void OrderSession::ShowRecordProgress(int position) {
    if (panel_ != nullptr) panel_->ShowRecordProgress(station_.CurrentOrder(), position);
}

void OrderSession::FlushPendingSave() {
    if (panel_ != nullptr) panel_->FlushPendingSave();
}

bool OrderSession::SavePanelEdits() {
    ReadOrderPanel();
    return SaveOrder();
}

bool OrderSession::SaveOrder() {
    return dm_.SaveOrderHeader(station_.EditCurrentOrder(), false);
}

void OrderSession::BeginCalibrationRun() {
    calibration_.BeginRun(station_.EditCurrentOrder());
    emit CalibrationChanged();
}

charts::ImportResult OrderSession::ImportCalibration(const QString& path) {
    const charts::ImportResult result = calibration_.Import(station_.EditCurrentOrder(), path);
    if (result.status == charts::ImportStatus::Imported) {
        SaveOrder();
        ShowOrder();
        emit CalibrationChanged();
    }
    return result;
}

void OrderSession::StorageLog(const QString& line) {
    station_.Traffic().Write(link::TrafficMark::Storage, line);
}

} // namespace prx::bench
