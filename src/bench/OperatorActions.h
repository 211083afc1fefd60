#pragma once
// What the operator can make the bench do, as operations the main window's buttons and
// keys call: transfer the test parameters, start the pre-run, the recording (endurance
// run) or a calibration run, stop the test, log it off, toggle the HV mode, configure the
// power-supply count, import calibration data, and replay a log file in test mode.
//
// Each action checks what the bench state forbids, asks the operator what must be asked,
// writes what must be documented, and hands its commands to the link as one sequence: they
// go out in order, one at a time, and the action returns at once. Stopping or logging off
// the test cancels what is left of a running sequence. The buttons' enabling is decided by
// the display rules; an action does not check it again (a developer's machine enables
// every button).

#include "bench/StatusDisplay.h"
#include "link/CommandBuilders.h"
#include "orders/NewOrderFlow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace prx::bench {

class ActionDialogs;
class OrderSession;
class Station;
enum class TransferKind;

class OperatorActions : public QObject {
    Q_OBJECT
public:
    OperatorActions(Station& station, OrderSession& session, QObject* parent = nullptr);

    // Not owned; without dialogs every question counts as cancelled.
    void SetDialogs(ActionDialogs* dialogs) { dialogs_ = dialogs; }

    // "Versuchsparameter (P) senden": "EA" (power-supply count), "P", "G" and, once every
    // occupied position has its reference values, "L".
    void TransferParameters();
    // "Vorlauf Starten (V)": "G", one "C" per calibration curve, "V".
    void StartPreRun();
    // "Aufzeichnung starten (S)": asks first when limit monitoring is off; "G", "C", "S".
    void StartRecording();
    // "Versuch stoppen  (A)".
    void StopTest();
    // "Versuch abmelden (B)".
    void LogOff();
    // "Start Kalibrierung" with the values of the calibration page: "G", the curves
    // cleared, "K", and the values kept as the next start's initial values. Returns the
    // values as sent: above 150 °C "SINGLE verwenden" is unticked.
    link::CalibrationRunValues StartCalibration(link::CalibrationRunValues run);
    // "Neuer Versuch (N)": the new-order dialog on a copy of the current order (with the
    // panel's values); the stored new order becomes current unless the bench runs a
    // registered test, whose order stays on display.
    store::NewOrderResult NewTest(store::OrderDialogs& dialogs);
    // "HV Modus (Q)": on when off, off when on.
    void ToggleHvMode();
    // `NT_Konfig`: the power-supply count, guarded by the service password.
    void ConfigurePowerSupplies();
    // "Import Kalibrierdaten (CSV)".
    void ImportCalibration();
    // "Test Logfile": every cycle-record reply in the log file is handled again as if it
    // had just arrived, one line per pass of the event loop so the display follows.
    // Returns the number of lines that will be replayed (0 while a replay runs).
    int ReplayLog(const QString& path);
    bool IsReplaying() const { return replaying_; }

    const QString& ImportPath() const { return import_path_; }

signals:
    // The test label during a log replay ("3/120").
    void ReplayProgress(const QString& label_text);
    // The replay handled its last line; `replayed` cycle-record lines.
    void ReplayFinished(int replayed);

private:
    // True (and the operator told so) when an endurance run forbids the transfer.
    bool RefusedDuringEndurance(TransferKind kind);
    // The common part of parameters, pre-run and recording: the panel into the order,
    // the change documentation when `document`, the order saved and shown, then the
    // commands `build` makes from the saved order, queued as the sequence of `action`.
    // When the sequence ends the status is asked for at once. With `must_be_saved` the
    // commands wait for the database to take the order; a failed save sends nothing and
    // tells the operator, and a stop or log-off meanwhile cancels the transfer.
    void TransferOrder(ActionButton action, bool document, QStringList (OperatorActions::*build)(),
                       bool must_be_saved = false);
    void SendTransfer(ActionButton action, const QStringList& commands, const QString& test_number,
                      bool saved);
    void DocumentChange();
    QStringList ParameterCommands();
    QStringList PreRunCommands();
    QStringList RecordingCommands();
    // Hands `commands` to the link as the sequence of `action`; `on_end` runs when it ends.
    // A gate-voltage command among them sets the gate-values mark.
    void Send(ActionButton action, const QStringList& commands, std::function<void()> on_end = {});
    void ReplayNextLine();

    Station& station_;
    OrderSession& session_;
    ActionDialogs* dialogs_ = nullptr;
    QString import_path_;
    bool replaying_ = false;
    QStringList replay_lines_;
    int replay_index_ = 0;
    int replayed_ = 0;
    QTimer replay_timer_;
    int stops_ = 0; // stops and log-offs so far: a transfer waiting for its save checks it
};

} // namespace prx::bench
