#include "bench/OrderSession.h"

#include "bench/ActionRules.h"
#include "bench/OrderPanel.h"
#include "bench/Station.h"
#include "charts/CalibrationReply.h"
#include "link/TrafficLog.h"
#include "store/TDM412.h"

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
    return hooks;
}

} // namespace

OrderSession::OrderSession(Station& station, store::TDM412& dm, QString calibration_folder,
                           QObject* parent)
    : QObject(parent), station_(station), dm_(dm), calibration_(std::move(calibration_folder)),
      processor_(station.EditCurrentOrder(), station.Charts(), dm, HooksFor(station, *this)) {
    station_.SetOrderLoader(this);
    station_.SetCalibrationSink(this);
    station_.SetCycleRecordSink(&processor_);
    // Once per order: the next save of the same long history would cut it again.
    dm_.SetHistoryCutNote([this](const QString& test_number) {
        if (history_cut_noted_ == test_number) return;
        history_cut_noted_ = test_number;
        station_.ShowInfo(HistoryCutText(test_number));
    });
}

OrderSession::~OrderSession() {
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
        if (!dm_.LoadChartData(order_key, station_.Charts()))
            model::ResetChartData(station_.Charts());
        if (order.auftragkey != 0) SaveOrder();
        ShowOrder();
    }
    emit CalibrationChanged();
    emit OrderLoaded(order.auftragkey);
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
