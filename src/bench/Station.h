#pragma once
// The headless heart of the station: the controller link with its poll cycle, the live
// bench state, the current order, the mail queue and the status file. It interprets every
// reply, decides what the status display shows and emits it; the main window only wires
// widgets to it.

#include "bench/LiveBenchState.h"
#include "bench/MailQueue.h"
#include "bench/MailSender.h"
#include "bench/PreRunSample.h"
#include "bench/StationSettings.h"
#include "bench/StatusDisplay.h"
#include "bench/StatusFile.h"
#include "link/ControllerLink.h"
#include "link/Framing.h"
#include "link/TrafficLog.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace prx::bench {

class CalibrationSink;
class CycleRecordSink;
class OperatorMessages;
class OrderLoader;

// Whether the station should set the controller's clock: the clocks differ by three
// whole minutes or more.
bool ClockSyncNeeded(const QDateTime& controller_time, const QDateTime& station_time);

class Station : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlinkMs = 500;

    // `log_sink` receives the traffic log entries (category, text); by default the daily
    // log file.
    explicit Station(StationSettings settings, link::TrafficLog::LogSink log_sink = {},
                     QObject* parent = nullptr);
    ~Station() override;

    // Collaborators, not owned; each may be null (its replies are then dropped).
    void SetOperatorMessages(OperatorMessages* messages) { messages_ = messages; }
    void SetCycleRecordSink(CycleRecordSink* sink) { cycle_records_ = sink; }
    void SetCalibrationSink(CalibrationSink* sink) { calibration_ = sink; }
    void SetOrderLoader(OrderLoader* loader) { order_loader_ = loader; }

    // First activation of the main window: no test counts as registered, the string and
    // device displays are repainted, the poll cycle starts.
    void Start();
    // The window begins to close: the reply to the command on the wire is still taken in,
    // then nothing is sent, parsed or polled any more.
    void BeginClosing();
    // Closes the controller connection and waits until the socket reports it closed.
    void CloseLink();

    const StationSettings& Settings() const { return settings_; }
    link::ControllerLink& Link() { return link_; }
    const link::ControllerLink& Link() const { return link_; }
    link::TrafficLog& Traffic() { return traffic_; }
    bool IsLinkUp() const { return link_.IsLinkUp(); }

    const LiveBenchState& Live() const { return live_; }
    // For the operator actions: clearing the displayed error, the gate-values mark.
    LiveBenchState& EditLive() { return live_; }

    // An action clears the displayed error before it starts the bench (the error label
    // empties at the next refresh).
    void ClearDisplayedError();
    // An action that starts something takes its own button away until the next status
    // refresh decides again, so a second click cannot send the command twice.
    void DisableButton(ActionButton button);

    const model::TVersuchskopfDaten& CurrentOrder() const { return order_; }
    model::TVersuchskopfDaten& EditCurrentOrder() { return order_; }
    // Copies into the same object, so references handed out earlier stay valid.
    // A loaded order starts in its own numbering; a controller that numbered afresh is
    // recognised again at the next status.
    void SetCurrentOrder(const model::TVersuchskopfDaten& order) {
        order_ = order;
        numbering_key_ = 0;
        numbering_base_ = 0;
    }
    // The trend chart data of the current order.
    model::TChartDaten& Charts() { return charts_; }
    const model::TChartDaten& Charts() const { return charts_; }

    // The order the controller runs (also field 1 of every cycle record); a key above 0
    // means a test is registered.
    void SetControllerOrderKey(int key);
    // Makes the controller's order the current one (`LoadOrder`). A key the database does
    // not know is tried again at most once a minute, or as soon as the controller reports
    // another key: every status reply would otherwise query the database and clear the
    // pre-run and calibration data again.
    void LoadControllerOrder(int key);
    static constexpr qint64 kUnknownOrderRetryMs = 60 * 1000;

    MailQueue& Mail() { return mail_; }
    const MailQueue& Mail() const { return mail_; }
    // Sends the mail queue: send timer, transfer, transfer mark and info log.
    MailSender& Mailer() { return mailer_; }

    // Inputs of the display rules that other parts of the program own.
    void SetDeveloperMode(bool on) { developer_mode_ = on; }
    void SetPowerSupplyCount(int count) { power_supply_count_ = count; }
    int PowerSupplyCount() const { return power_supply_count_; }
    void SetOrderSavePending(bool pending) { order_save_pending_ = pending; }

    // Source of "now" (clock comparison, clock command, change documentation); tests pin
    // it.
    void SetClock(std::function<QDateTime()> now);
    QDateTime Now() const { return now_(); }

    // The message window; without one the text is dropped.
    void ShowError(const QString& text);
    void ShowInfo(const QString& text);

    // Hands `block` to the reply handling as if it had arrived for a command of
    // `letter` (the log replay of the test mode). The link's own receive state is put back
    // afterwards, so a live connection does not lose a reply it waits for.
    void ReplayReply(const QByteArray& block, char letter);

    // Takes at most one reply out of the receive buffer and acts on it (the log replay and
    // tests; live replies come from the link already cut out).
    void HandleReply();
    // Acts on one reply: error marks, then by its letter.
    void DispatchReply(const link::Reply& reply);
    // The controller's record numbers jump: records `first` to `last` never arrived. Logged
    // and mailed ("Datensatz N fehlt").
    void ReportMissingRecords(int first, int last);
    // Neither the database nor the spool takes records: fetching pauses (mailed once per
    // occurrence) until one of them does again.
    void ReportRecordsHeldBack(bool held);
    void ReportCutShortAction(const QString& name, int kind, const QStringList& sent,
                              const QStringList& unsent, const QString& why);
    bool RecordsHeldBack() const { return records_held_back_; }
    // What the controller's running record numbers add to for the current order: 0, or
    // the order's count when the controller began numbering afresh.
    int32_t RecordNumberBase() const;
    // The controller's record count in the order's numbering.
    int32_t ControllerRecordNumber() const;
    // The controller holds records of the current test the station has not fetched.
    bool ControllerHoldsMore() const;
    // Text of an event or error number; with `notify` a marked number is also mailed.
    QString MessageText(int number, bool notify);
    // The two change operations; each mails a real change when its switch is on. Codes
    // outside 0 to 3 are ignored.
    void SetPlantStatus(int code);
    void SetOperatingMode(int code);
    void QueueNotification(const QString& subject, const QString& line,
                           MailLineKind kind = MailLineKind::Routine);
    // Decides the whole status display and emits it.
    void RefreshStatusDisplay();
    // Rewrites the plant operator's status file when its text changed.
    void WriteStatusFile();

    const StatusDisplay& LastDisplay() const { return display_; }
    const ErrorLabel& CurrentErrorLabel() const { return error_label_; }
    Rgb StateColour() const { return state_colour_; }
    const StatusFileWriter& StatusFile() const { return status_file_; }

signals:
    void StatusDisplayChanged(const prx::bench::StatusDisplay& display);
    // Every blink step of the error label.
    void ErrorLabelChanged(const prx::bench::ErrorLabel& label);
    void MailQueueChanged();
    // The controller regulates a position's gate voltage: the parameter panel's device
    // grid follows.
    void GateVoltageReported(int position, int voltage_mv);
    void PreRunSampleReady(const prx::bench::PreRunSample& sample);
    // A cycle-record reply ("D") was received and handed on: the records of the current
    // test changed (the measurement table marks itself for a refresh).
    void CycleReplyReceived();
    // Fetching paused because no record can be kept, or resumed.
    void RecordsHeldBackChanged(bool held);
    // An action disabled its button; the enabling stands until the next refresh.
    void ButtonsChanged(const prx::bench::ButtonEnabling& buttons);

private:
    void OnConnectionLost();
    void OnReplyTimedOut();
    void OnBlinkTick();

    void HandleErrorMark(const link::Reply& reply);
    void HandleStatusReply(const QString& payload);
    // True when the reply was taken whole; false when it was abandoned at the smoke
    // detector field.
    bool ApplyStatusReply(const link::StatusReply& reply);
    void FeedPreRun(const link::StatusReply& reply, bool device_part);
    void HandleCycleReply(const link::Reply& reply);
    void TakeControllerRecordCount();
    void FollowRenumbering();
    // The controller's answer to a record request when it holds none.
    static constexpr int32_t kNoDataError = 107;
    void HandleCalibrationReply(const link::Reply& reply);

    StationSettings settings_;
    link::TrafficLog traffic_;
    link::ControllerLink link_;
    LiveBenchState live_;
    model::TVersuchskopfDaten order_;
    model::TChartDaten charts_;
    MailQueue mail_;
    MailSender mailer_;
    StatusFileWriter status_file_;
    QTimer blink_timer_;
    std::function<QDateTime()> now_;

    OperatorMessages* messages_ = nullptr;
    CycleRecordSink* cycle_records_ = nullptr;
    CalibrationSink* calibration_ = nullptr;
    OrderLoader* order_loader_ = nullptr;

    int unknown_order_key_ = 0; // the last key the loader did not find
    QDateTime unknown_order_since_;
    bool developer_mode_ = false;
    int power_supply_count_ = -1;
    bool order_save_pending_ = false;
    Rgb state_colour_ = kButtonFace;
    ErrorLabel error_label_;
    StatusDisplay display_;
    bool records_held_back_ = false;
    bool timeout_shown_ = false; // since the last reply
    int32_t numbering_key_ = 0;  // the order `numbering_base_` belongs to
    int32_t numbering_base_ = 0;
};

} // namespace prx::bench
