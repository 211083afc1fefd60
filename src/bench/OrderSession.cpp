#include "bench/OrderSession.h"

#include "bench/ActionRules.h"
#include "bench/OrderPanel.h"
#include "bench/Station.h"
#include "charts/CalibrationReply.h"
#include "link/TrafficLog.h"
#include "store/ChartDataLoader.h"
#include "store/TDM412.h"

#include <QPointer>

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
    // The last record is on disk (or spooled): while the controller holds more of this test,
    // the next one is fetched at once; otherwise the status comes next and decides.
    hooks.records_settled = [&station] {
        const bool more = station.ControllerHoldsMore();
        link::PollRequests& requests = station.Link().Requests();
        requests.data_request = more;
        requests.record_settling = false;
        requests.poll_at_once = !more;
        station.Link().RequestsChanged();
    };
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
    hooks.records_held_back = [&station](bool held) { station.ReportRecordsHeldBack(held); };
    hooks.record_number_base = [&station] { return station.RecordNumberBase(); };
    hooks.order_loading = [&session] { return session.IsHeaderLoading(); };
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
                                     uint64_t ticket) { RecordCharted(record, time, ticket); });
    connect(&dm_.Store(), &store::StoreWorker::RecordSettled, this, &OrderSession::OnRecordSettled);
    connect(&dm_.Store(), &store::StoreWorker::HeaderSaved, this,
            [this](quint64 ticket, int, bool saved) { OnHeaderSaved(ticket, saved); });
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

void OrderSession::LoadOrder(int order_key, Loaded done) {
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    if (header_load_) {
        // One read at a time; the newest order asked for follows the one being read.
        if (order_key == header_load_->key) {
            if (done) header_load_->done.push_back(std::move(done));
        } else {
            if (!next_load_ || next_load_->key != order_key) next_load_.emplace(order_key);
            if (done) next_load_->done.push_back(std::move(done));
        }
        return;
    }
    if (order_key == 0 || order_key == order.auftragkey) {
        if (done) done(order_key != 0);
        return;
    }
    // The operator's waiting edit belongs to the order on display: it is written before
    // another order replaces it, whoever asked for the switch.
    FlushPendingSave();
    header_load_.emplace(order_key);
    if (done) header_load_->done.push_back(std::move(done));
    // A server that is slow or not answering holds up only this read: the window goes on,
    // and no record is fetched until the order it belongs to is current.
    UpdateBusy();
    // The data module may outlive this session with the read still under way.
    QPointer<OrderSession> self(this);
    const bool started =
        !shut_down_ &&
        dm_.StartOrderHeaderLoad(order_key, order,
                                 [self, order_key](bool found, model::TVersuchskopfDaten header) {
                                     if (self)
                                         self->OnHeaderLoaded(order_key, found, std::move(header));
                                 });
    if (!started) OnHeaderLoaded(order_key, false, {});
}

void OrderSession::OnHeaderLoaded(int32_t key, bool found, model::TVersuchskopfDaten header) {
    if (!header_load_ || header_load_->key != key) return;
    std::vector<Loaded> waiting = std::move(header_load_->done);
    header_load_.reset();
    model::TVersuchskopfDaten& order = station_.EditCurrentOrder();
    {
        FlagGuard loading(loading_);
        emit PreRunCleared();
        if (found)
            order = std::move(header);
        else
            dm_.ResetOrderHeader(order, true);
        calibration_.Clear(order);
        const charts::LoadResult calibration = calibration_.Load(order);
        ReportCalibrationLoad(calibration, calibration_.FilePath(order));
        StartChartLoad(order.auftragkey);
        if (order.auftragkey != 0) SaveOrder();
        ShowOrder();
    }
    UpdateBusy();
    emit CalibrationChanged();
    emit OrderLoaded(order.auftragkey);
    station_.RefreshStatusDisplay();
    const bool current = order.auftragkey == key;
    for (const Loaded& done : waiting)
        done(current);
    // A record that asked for this order goes on now, into the order it belongs to.
    processor_.ResumeParked();
    if (next_load_) {
        HeaderLoad next = std::move(*next_load_);
        next_load_.reset();
        LoadOrder(next.key);
        for (Loaded& done : next.done)
            LoadOrder(next.key, std::move(done));
    }
}

void OrderSession::UpdateBusy() {
    const bool busy = header_load_.has_value() || chart_load_.has_value();
    if (busy == busy_) return;
    busy_ = busy;
    emit ChartLoadingChanged(busy);
}

void OrderSession::StartChartLoad(int32_t key) {
    chart_load_.reset();
    if (chart_loader_) chart_loader_->Cancel();
    // The previous order's curves go at once; the new order's follow from the worker.
    model::ResetChartData(station_.Charts());
    if (key != 0 && !shut_down_ && !chart_loader_) {
        store::TDM412::AttachmentFactory attach = dm_.MakeAttachmentFactory();
        if (attach) {
            chart_loader_ =
                std::make_unique<store::ChartDataLoader>(std::move(attach), dm_.Store().Fence());
            using store::ChartDataLoader;
            connect(chart_loader_.get(), &ChartDataLoader::Progress, this,
                    [this](int32_t, qint64 rows) { emit ChartLoadProgress(rows); });
            connect(chart_loader_.get(), &ChartDataLoader::Loaded, this,
                    [this](int32_t loaded_key, const store::ChartDataPtr& data, bool,
                           quint64 snapshot) { OnChartDataLoaded(loaded_key, data, snapshot); });
            connect(chart_loader_.get(), &ChartDataLoader::Failed, this,
                    &OrderSession::OnChartLoadFailed);
        }
    }
    if (key == 0 || shut_down_ || !chart_loader_ || !chart_loader_->Start(key)) {
        // Without a database there is nothing to read: the lists stay empty.
        UpdateBusy();
        return;
    }
    chart_load_.emplace();
    chart_load_->key = key;
    UpdateBusy();
}

void OrderSession::EndChartLoad() {
    if (!chart_load_) return;
    chart_load_.reset();
    UpdateBusy();
}

void OrderSession::ProcessCycleReply(const QString& payload) {
    processor_.ProcessCycleReply(payload);
}

void OrderSession::RecordCharted(const model::TMessdatensatz& record, double time,
                                 uint64_t ticket) {
    if (!chart_load_ || record.auftragkey != chart_load_->key) return;
    chart_load_->arrived.push_back({record, time, ticket, std::nullopt});
}

void OrderSession::OnRecordSettled(const store::StoreOutcome& outcome) {
    if (!chart_load_) return;
    for (ArrivedRecord& arrived : chart_load_->arrived)
        if (arrived.ticket == outcome.ticket) arrived.outcome = outcome;
}

void OrderSession::OnChartDataLoaded(int32_t key, const std::shared_ptr<model::TChartDaten>& data,
                                     uint64_t snapshot) {
    if (!chart_load_ || chart_load_->key != key || !data) return;
    // A record whose commit ended before the snapshot was taken is in it; one whose outcome
    // has not arrived yet was committed after it (the store worker reports a commit before
    // a snapshot can follow it), or not at all. A spooled one the database took meanwhile
    // is looked up in the snapshot itself.
    std::vector<const ArrivedRecord*> missing;
    for (const ArrivedRecord& arrived : chart_load_->arrived) {
        bool held = false;
        if (arrived.outcome && arrived.outcome->result == store::InsertResult::Stored) {
            const store::SnapshotPlace place = store::PlaceOf(
                arrived.outcome->snapshots_before, arrived.outcome->snapshots_after, snapshot);
            held = place == store::SnapshotPlace::Inside ||
                   (place == store::SnapshotPlace::Unknown &&
                    ChartsHold(*data, arrived.record, arrived.time));
        } else if (arrived.outcome) {
            held = ChartsHold(*data, arrived.record, arrived.time);
        }
        if (!held) missing.push_back(&arrived);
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
    header_load_.reset();
    next_load_.reset();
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

bool OrderSession::SaveOrder(std::function<void(bool saved)> done) {
    model::TVersuchskopfDaten& order = station_.EditCurrentOrder();
    const uint64_t ticket = order.auftragkey != 0 ? dm_.QueueOrderHeaderSave(order) : 0;
    const bool handed_over = ticket != 0 || order.auftragkey == 0;
    if (ticket != 0 && done)
        save_done_[ticket] = std::move(done);
    else if (done)
        done(handed_over);
    return handed_over;
}

void OrderSession::OnHeaderSaved(uint64_t ticket, bool saved) {
    const auto it = save_done_.find(ticket);
    if (it == save_done_.end()) return;
    const std::function<void(bool)> done = std::move(it->second);
    save_done_.erase(it);
    done(saved);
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
