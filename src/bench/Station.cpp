#include "bench/Station.h"

#include "bench/CalibrationSink.h"
#include "bench/CycleRecordSink.h"
#include "bench/DisplayRules.h"
#include "bench/OperatorMessages.h"
#include "bench/OrderLoader.h"
#include "charts/Eichkurve.h"
#include "link/ReplyRoute.h"
#include "link/StatusReply.h"
#include "store/StoreStatus.h"
#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace prx::bench {

namespace {

constexpr qint64 kClockSyncMs = 3 * 60 * 1000;

} // namespace

bool ClockSyncNeeded(const QDateTime& controller_time, const QDateTime& station_time) {
    if (!controller_time.isValid() || !station_time.isValid()) return true;
    return std::llabs(controller_time.msecsTo(station_time)) >= kClockSyncMs;
}

Station::Station(StationSettings settings, link::TrafficLog::LogSink log_sink, QObject* parent)
    : QObject(parent), settings_(std::move(settings)),
      traffic_(log_sink ? std::move(log_sink) : link::TrafficLog::LogSink(&veklib::Log)),
      link_(settings_.link, traffic_), mail_(settings_.mail_active), mailer_(mail_),
      status_file_(settings_.status_file_path), now_([] { return QDateTime::currentDateTime(); }),
      power_supply_count_(settings_.power_supply_count) {
    using link::ControllerLink;
    connect(&link_, &ControllerLink::ReplyReceived, this, &Station::DispatchReply);
    // After every received block, whatever it held.
    connect(&link_, &ControllerLink::BlockReceived, this, &Station::RefreshStatusDisplay);
    // An action started or ended: its buttons follow.
    connect(&link_, &ControllerLink::SequencesChanged, this, &Station::RefreshStatusDisplay);
    connect(&link_, &ControllerLink::Connected, this, &Station::RefreshStatusDisplay);
    connect(&link_, &ControllerLink::RefreshWanted, this, &Station::RefreshStatusDisplay);
    connect(&link_, &ControllerLink::ConnectionLost, this, &Station::OnConnectionLost);
    connect(&link_, &ControllerLink::ReplyTimedOut, this, &Station::OnReplyTimedOut);
    // A record sent twice is no reply to the next request: it would shift every later
    // reply by one and store one record twice while another is never asked for.
    link_.SetReplyCheck([this](const link::Reply& reply) {
        return !(reply.letter == u'D' && reply.error == link::ReplyError::None &&
                 cycle_records_ != nullptr && cycle_records_->IsRepeat(reply.payload));
    });
    connect(&link_, &ControllerLink::TickFinished, this, &Station::WriteStatusFile);
    connect(&link_, &ControllerLink::SequenceCutShort, this, &Station::ReportCutShortAction);
    connect(&mailer_, &MailSender::QueueChanged, this, &Station::MailQueueChanged);

    status_file_.CreateFolder();
    connect(&blink_timer_, &QTimer::timeout, this, &Station::OnBlinkTick);
    blink_timer_.start(kBlinkMs);
}

Station::~Station() = default;

void Station::SetClock(std::function<QDateTime()> now) {
    now_ = now;
    link_.SetClock(std::move(now));
}

void Station::Start() {
    live_.test_registered = false;
    live_.new_status = true;
    link_.Start();
}

void Station::BeginClosing() {
    link_.FinishCommandInFlight();
    veklib::SetClosing(true);
    link_.BeginClosing();
    blink_timer_.stop();
    mailer_.Stop();
}

void Station::CloseLink() {
    link_.CloseAndWait();
}

// ---- replies ----

void Station::HandleReply() {
    if (link_.IsClosing()) return;
    const std::optional<link::Reply> reply = link::ExtractReply(link_.State());
    if (reply) DispatchReply(*reply);
}

void Station::DispatchReply(const link::Reply& reply) {
    if (link_.IsClosing()) return;
    timeout_shown_ = false;
    // The letter alone answers a command that has nothing to report.
    if (reply.error == link::ReplyError::None && reply.payload.isEmpty()) return;
    HandleErrorMark(reply);

    switch (link::RouteForLetter(reply.letter)) {
    case link::ReplyRoute::Status:
        if (reply.error == link::ReplyError::None) HandleStatusReply(reply.payload);
        break;
    case link::ReplyRoute::CycleRecord:
        HandleCycleReply(reply);
        break;
    case link::ReplyRoute::Calibration:
        HandleCalibrationReply(reply);
        break;
    case link::ReplyRoute::PollAtOnce:
        link_.Requests().poll_at_once = true;
        break;
    case link::ReplyRoute::Nothing:
        break;
    }
}

void Station::HandleErrorMark(const link::Reply& reply) {
    if (reply.error == link::ReplyError::UnknownCommand) {
        ShowError(QStringLiteral("Befehl ") + reply.letter + QStringLiteral(" unbekannt"));
    } else if (reply.error == link::ReplyError::ErrorReport) {
        live_.error_number = reply.error_number;
        ShowError(QStringLiteral("PRX412 - ") + MessageText(reply.error_number, true));
        RefreshStatusDisplay();
    }
}

void Station::HandleStatusReply(const QString& payload) {
    link_.Requests().poll_at_once = false;
    link_.MarkStatusTime();
    try {
        ApplyStatusReply(link::DecodeStatusReply(payload));
    } catch (...) {
        // The fields not taken keep their old values; the next status reply overwrites
        // everything.
    }
    RefreshStatusDisplay();
}

bool Station::ApplyStatusReply(const link::StatusReply& r) {
    link::PollRequests& requests = link_.Requests();
    live_.controller_time = veklib::ControllerTime(r.time_text);
    live_.clock_text = veklib::ControllerClockText(r.time_text);
    requests.clock_sync_request = ClockSyncNeeded(live_.controller_time, now_());
    SetPlantStatus(r.plant_status);
    live_.hv_mode = live_.plant_status == kHvTest;
    SetOperatingMode(r.operating_mode);
    SetControllerOrderKey(r.controller_order_key);
    requests.calibration_request = r.calibration_waiting;
    live_.active_string = r.active_string;
    live_.active_device = r.active_device;
    live_.error_number = r.error_number;
    live_.error_sub_number = r.error_sub_number;
    live_.can_status = r.can_status;
    if (r.smoke_detector_ok) live_.smoke_detector_ok = *r.smoke_detector_ok;
    if (r.smoke_alarm) live_.smoke_alarm = *r.smoke_alarm;
    if (!r.complete) return false;

    live_.controller_cycle_count = r.controller_cycle_count;
    live_.controller_record_count = r.controller_record_count;
    if (live_.test_registered) LoadControllerOrder(live_.controller_order_key);
    FollowRenumbering();

    // A position outside 1 to 36 has no record to write to; its values are dropped.
    if (r.HasValidDevicePosition()) {
        const size_t index = model::PositionIndex(r.device_position);
        live_.devices[index] = r.device;
        const bool regulated = model::RegulatesGateVoltage(order_.regelung);
        if (live_.test_registered && live_.gate_values_mark && regulated) {
            order_.gatespannungen_bt[index] = r.gate_voltage;
            emit GateVoltageReported(r.device_position, r.gate_voltage);
        }
    }

    live_.total_current = r.total_current;
    live_.bench_voltage = r.bench_voltage;
    live_.water_temperature = r.water_temperature;
    live_.strings = r.strings;
    live_.power_supply_count = r.power_supply_count;
    FeedPreRun(r, r.HasValidDevicePosition() && r.device_position == live_.active_device);

    live_.new_status = true;
    const bool more_waiting = ControllerHoldsMore();
    const bool settled = cycle_records_ == nullptr || cycle_records_->ReadyForNext();
    requests.data_request = more_waiting && settled;
    requests.record_settling = more_waiting && !settled;
    return true;
}

void Station::FeedPreRun(const link::StatusReply& r, bool device_part) {
    if (live_.operating_mode != kKalibrierung && live_.operating_mode != kVorlauf) return;
    PreRunSample sample;
    sample.time = live_.controller_time;
    if (device_part) {
        sample.device_position = r.device_position;
        sample.device = r.device;
    }
    sample.has_total_current = live_.active_string >= 1 && live_.active_string <= link::kStrings;
    sample.total_current = r.total_current;
    for (int s = 0; s < link::kStrings; ++s) {
        sample.flow_temperatures[s] = r.strings[s].flow_temperature;
        sample.return_temperatures[s] = r.strings[s].return_temperature;
        sample.coolant_flows[s] = r.strings[s].coolant_flow;
    }
    emit PreRunSampleReady(sample);
}

// "Keine Daten" while the controller's count is above the order's: the records between
// were numbered and never arrived (lost on the way, or counted by a station that died
// with them in hand). Asking again would only hear the same answer at wire speed; the
// controller's count is taken as the truth, and the gap is reported once.
int32_t Station::RecordNumberBase() const {
    return numbering_key_ == order_.auftragkey ? numbering_base_ : 0;
}

int32_t Station::ControllerRecordNumber() const {
    return RecordNumberBase() + live_.controller_record_count;
}

bool Station::ControllerHoldsMore() const {
    return live_.test_registered && order_.anzahldatensaetze < ControllerRecordNumber();
}

// A controller that lost its record store (restarted, exchanged) numbers the test's records
// afresh from 1: its count falls below the order's. Its new numbers count on from the
// order's count, so fetching goes on at once and nothing waits for the old count.
void Station::FollowRenumbering() {
    if (!live_.test_registered || order_.auftragkey == 0 ||
        live_.controller_order_key != order_.auftragkey)
        return;
    if (numbering_key_ != order_.auftragkey) {
        numbering_key_ = order_.auftragkey;
        numbering_base_ = 0;
    }
    if (ControllerRecordNumber() >= order_.anzahldatensaetze) return;
    // None of the new numbers can be here yet: the order's count would have followed them.
    numbering_base_ = order_.anzahldatensaetze;
    traffic_.Write(link::TrafficMark::Storage,
                   QStringLiteral("Steuerung zählt Datensätze neu ab 1 (Auftrag bei %1)")
                       .arg(order_.anzahldatensaetze));
}

void Station::TakeControllerRecordCount() {
    const int held = order_.anzahldatensaetze;
    const int counted = ControllerRecordNumber();
    if (!live_.test_registered || counted <= held) return;
    traffic_.Write(link::TrafficMark::Storage,
                   QStringLiteral("Steuerung meldet keine Daten bei Zähler %1 (Station %2): "
                                  "Zähler der Steuerung übernommen")
                       .arg(counted)
                       .arg(held));
    ReportMissingRecords(held + 1, counted);
    order_.anzahldatensaetze = counted;
}

void Station::HandleCycleReply(const link::Reply& reply) {
    if (reply.error == link::ReplyError::ErrorReport && reply.error_number == kNoDataError)
        TakeControllerRecordCount();
    if (reply.error == link::ReplyError::None && cycle_records_ != nullptr) {
        try {
            cycle_records_->ProcessCycleReply(reply.payload);
        } catch (...) {
            // One broken record must not stop the fetching of the next.
        }
    }
    link_.SetBusy(false);
    // While the last status says the controller holds more records of this test, the next
    // one is fetched at once: a backlog drains at the speed of the wire. Otherwise, and
    // after an error mark, the status comes next and decides. The next record is asked for
    // only once this one is stored or spooled (the store worker's answer asks for it then):
    // a station that dies must not have a record in hand that the controller handed out.
    const bool more_waiting = reply.error == link::ReplyError::None && ControllerHoldsMore();
    const bool settled = cycle_records_ == nullptr || cycle_records_->ReadyForNext();
    link_.Requests().data_request = more_waiting && settled;
    link_.Requests().record_settling = more_waiting && !settled;
    link_.Requests().poll_at_once = !more_waiting;
    emit CycleReplyReceived();
}

void Station::HandleCalibrationReply(const link::Reply& reply) {
    if (reply.error != link::ReplyError::None) return;
    link_.Requests().calibration_request = false;
    if (calibration_ != nullptr) calibration_->ProcessCalibrationReply(reply.payload);
}

// ---- texts, changes and notifications ----

void Station::SetControllerOrderKey(int key) {
    if (key != unknown_order_key_) unknown_order_key_ = 0;
    live_.controller_order_key = key;
    live_.test_registered = key > 0;
}

void Station::LoadControllerOrder(int key) {
    if (order_loader_ == nullptr || key <= 0 || key == order_.auftragkey) return;
    const QDateTime now = now_();
    if (key == unknown_order_key_) {
        const qint64 since = unknown_order_since_.msecsTo(now);
        // A clock set back counts as time passed.
        if (since >= 0 && since < kUnknownOrderRetryMs) return;
    }
    order_loader_->LoadOrder(key, [this, key, now](bool current) {
        if (current) {
            unknown_order_key_ = 0;
            return;
        }
        unknown_order_key_ = key;
        unknown_order_since_ = now;
        traffic_.Write(link::TrafficMark::Storage,
                       QStringLiteral("Auftrag %1 der Anlage nicht in der Datenbank").arg(key));
    });
}

QString Station::MessageText(int number, bool notify) {
    const link::MessageTexts& texts = settings_.message_texts;
    const QString text = texts.Text(number);
    if (notify && texts.IsMailMarked(number))
        QueueNotification(texts.MailSubject(number), text,
                          link::MessageTexts::IsError(number) ? MailLineKind::Alarm
                                                              : MailLineKind::Routine);
    return text;
}

void Station::SetPlantStatus(int code) {
    if (code == live_.plant_status || !IsValidCode(code)) return;
    live_.plant_status = code;
    if (settings_.mail_on_status_change)
        QueueNotification(settings_.status_changed_header,
                          QStringLiteral("Anlagenstatus: ") + PlantStatusText(code),
                          code == kStoerung ? MailLineKind::Alarm : MailLineKind::Routine);
}

void Station::SetOperatingMode(int code) {
    if (code == live_.operating_mode || !IsValidCode(code)) return;
    live_.operating_mode = code;
    if (settings_.mail_on_mode_change)
        QueueNotification(settings_.mode_changed_header,
                          QStringLiteral("Betriebsart: ") + OperatingModeText(code));
}

void Station::ReportMissingRecords(int first, int last) {
    const QString text = first == last
                             ? QStringLiteral("Datensatz %1 fehlt").arg(first)
                             : QStringLiteral("Datensätze %1 bis %2 fehlen").arg(first).arg(last);
    traffic_.Write(link::TrafficMark::Storage, text);
    // A lost record is a fault of the test's data: its line is never folded away.
    QueueNotification(settings_.message_texts.MailSubject(link::MessageTexts::kFirstError), text,
                      MailLineKind::Alarm);
}

// The bench may now hold half of what the operator sent: which commands reached it and
// which did not, on screen and in the log, and what to do about it.
void Station::ReportCutShortAction(const QString& name, int kind, const QStringList& sent,
                                   const QStringList& unsent, const QString& why) {
    // A command by its letter and first fields ("C1,6"): enough to tell which went out.
    const auto brief = [](const QStringList& commands) {
        QStringList names;
        for (const QString& command : commands)
            names << command.section(u',', 0, 1).section(u';', 0, 0);
        return names.join(QStringLiteral(", "));
    };
    QString text =
        QStringLiteral("%1 abgebrochen (%2). An die Steuerung gesendet: %3. "
                       "Nicht gesendet: %4.")
            .arg(name, why, sent.isEmpty() ? QStringLiteral("nichts") : brief(sent), brief(unsent));
    if (kind == static_cast<int>(ActionButton::TransferParameters) && !sent.isEmpty())
        text += QStringLiteral("\nParameter nur teilweise übertragen: bitte erneut senden");
    traffic_.Write(link::TrafficMark::Note, text);
    ShowError(text);
}

void Station::ReportRecordsHeldBack(bool held) {
    if (held == records_held_back_) return;
    records_held_back_ = held;
    if (held) {
        link_.Requests().data_request = false;
        QueueNotification(settings_.message_texts.MailSubject(link::MessageTexts::kFirstError),
                          QString::fromUtf16(store::kRecordsHeldBackText), MailLineKind::Alarm);
    }
    emit RecordsHeldBackChanged(held);
}

void Station::QueueNotification(const QString& subject, const QString& line, MailLineKind kind) {
    if (mail_.Queue(subject, line, kind)) emit MailQueueChanged();
}

void Station::ShowError(const QString& text) {
    if (messages_ != nullptr) messages_->ShowError(text);
}

void Station::ShowInfo(const QString& text) {
    if (messages_ != nullptr) messages_->ShowInfo(text);
}

// ---- what the operator actions change ----

void Station::ClearDisplayedError() {
    live_.error_number = 0;
    live_.error_sub_number = 0;
}

void Station::DisableButton(ActionButton button) {
    ButtonEnabling& b = display_.buttons;
    switch (button) {
    case ActionButton::TransferParameters:
        b.transfer_parameters = false;
        break;
    case ActionButton::StartPreRun:
        b.start_prerun = false;
        break;
    case ActionButton::StartRecording:
        b.start_recording = false;
        break;
    case ActionButton::StopTest:
        b.stop_test = false;
        break;
    case ActionButton::LogOff:
        b.log_off = false;
        break;
    case ActionButton::StartCalibration:
        b.start_calibration = false;
        break;
    case ActionButton::HvMode:
        b.hv_mode = false;
        break;
    }
    emit ButtonsChanged(b);
}

void Station::ReplayReply(const QByteArray& block, char letter) {
    link::LinkState& state = link_.State();
    const link::LinkState saved = state;
    const bool was_busy = link_.IsBusy();
    state.receive_buffer = block;
    state.pending_letter = letter;
    link_.SetBusy(true);
    try {
        HandleReply();
    } catch (...) {
        // A broken line must not end the replay of the others.
    }
    state = saved;
    link_.SetBusy(was_busy);
}

// ---- connection events ----

void Station::OnConnectionLost() {
    SetControllerOrderKey(0);
    SetPlantStatus(kStoerung);
    live_.hv_mode = false;
    live_.operating_mode = kInaktiv; // directly: the loss itself is the news, mailed once
    RefreshStatusDisplay();
    // The plant operator's systems learn of it now, not at the end of a wait.
    WriteStatusFile();
}

void Station::OnReplyTimedOut() {
    // A controller that stays silent lets one status poll after the other time out: the
    // operator hears of it once, until the controller answers again.
    if (timeout_shown_) return;
    timeout_shown_ = true;
    ShowError(QStringLiteral("Timeout"));
}

// ---- display ----

void Station::RefreshStatusDisplay() {
    const bool link_up = IsLinkUp();
    StatusDisplay d;
    d.labels = StatusLabelsFor(link_up, live_, state_colour_);
    d.status_grid_colour = state_colour_;
    d.test_identification =
        TestIdentificationFor(live_.test_registered, order_.versuchsnr, order_save_pending_);

    ButtonInputs in;
    in.link_up = link_up;
    in.test_registered = live_.test_registered;
    in.hv_mode = live_.hv_mode;
    in.calibration_ready = charts::IsCalibrationReady(order_);
    in.developer_mode = developer_mode_;
    in.current_order_key = order_.auftragkey;
    in.operating_mode = live_.operating_mode;
    in.plant_status = live_.plant_status;
    if (const std::optional<int> kind = link_.RunningSequenceKind(); kind && *kind >= 0)
        in.running_action = static_cast<ActionButton>(*kind);
    d.buttons = ButtonEnablingFor(in);
    d.power_supply_button = PowerSupplyButtonFor(power_supply_count_);

    d.status_grid_values = StatusGridValues(live_);
    error_label_ = ErrorLabelFor(error_label_, live_.error_number, live_.error_sub_number,
                                 order_.grenzen_aktiv, live_.operating_mode,
                                 MessageText(live_.error_number, false));
    d.error_label = error_label_;

    d.test_panel = TestPanelFor(live_.test_registered, order_.auftragkey, live_.plant_status,
                                live_.operating_mode, state_colour_);
    state_colour_ = d.test_panel.state_colour;
    if (d.test_panel.colours_status) {
        d.labels.status_colour = state_colour_;
        d.status_grid_colour = state_colour_;
    }
    d.can_status = CanStatusFor(live_.can_status);

    if (live_.new_status) {
        LiveValuesDisplay values;
        values.strings =
            StringDisplaysFor(link_up, live_.active_string, state_colour_, live_.strings);
        values.devices = GroupDisplaysFor(live_, order_.belegung_aktuell, order_.bauteilart);
        d.live_values = std::move(values);
        live_.new_status = false;
    }
    // Every received block asks for a refresh, the status reply's own included: a display
    // without new live values that reads as the last one reaches no widget.
    if (!d.live_values) {
        StatusDisplay shown = display_;
        shown.live_values.reset();
        if (shown == d) return;
    }
    display_ = d;
    emit StatusDisplayChanged(display_);
}

void Station::OnBlinkTick() {
    if (!error_label_.blinking) return;
    error_label_ = BlinkStep(error_label_);
    display_.error_label = error_label_;
    emit ErrorLabelChanged(error_label_);
}

void Station::WriteStatusFile() {
    StatusFileInputs in;
    in.link_up = IsLinkUp();
    in.controller_order_key = live_.controller_order_key;
    in.plant_status = live_.plant_status;
    in.operating_mode = live_.operating_mode;
    in.order_finished = order_.abgeschlossen;
    in.order_record_count = order_.anzahldatensaetze;
    status_file_.WriteIfChanged(StatusFileTextFor(settings_.status_texts, in));
}

} // namespace prx::bench
