#include "bench/OperatorActions.h"

#include "bench/ActionDialogs.h"
#include "bench/ActionRules.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "bench/StationSettings.h"
#include "charts/CalibrationData.h"
#include "store/DatabaseSettings.h"
#include "store/TDM412.h"
#include "veklib/Codepage.h"
#include "veklib/TextToolkit.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace prx::bench {

namespace {

// The power-supply count configurations the bench knows.
constexpr int kMaxPowerSupplies = 4;

bool IsGateVoltageCommand(const QString& command) {
    return command.startsWith(u'G');
}

// How the log names an action when it is cancelled or cancels another.
QString ActionName(ActionButton action) {
    switch (action) {
    case ActionButton::TransferParameters:
        return QStringLiteral("Versuchsparameter senden");
    case ActionButton::StartPreRun:
        return QStringLiteral("Vorlauf starten");
    case ActionButton::StartRecording:
        return QStringLiteral("Aufzeichnung starten");
    case ActionButton::StopTest:
        return QStringLiteral("Versuch stoppen");
    case ActionButton::LogOff:
        return QStringLiteral("Versuch abmelden");
    case ActionButton::StartCalibration:
        return QStringLiteral("Start Kalibrierung");
    case ActionButton::HvMode:
        return QStringLiteral("HV Modus");
    }
    return QString();
}

} // namespace

OperatorActions::OperatorActions(Station& station, OrderSession& session, QObject* parent)
    : QObject(parent), station_(station), session_(session),
      import_path_(station.Settings().import_path) {
    replay_timer_.setSingleShot(true);
    connect(&replay_timer_, &QTimer::timeout, this, &OperatorActions::ReplayNextLine);
}

void OperatorActions::Send(ActionButton action, const QStringList& commands,
                           std::function<void()> on_end) {
    link::CommandSequence sequence;
    sequence.name = ActionName(action);
    sequence.kind = static_cast<int>(action);
    for (const QString& command : commands)
        sequence.commands.append(link::Command{command, {}});
    sequence.on_end = std::move(on_end);
    // The mark follows the gate values handed to the controller, as the status replies
    // read them from now on.
    for (const QString& command : commands)
        if (IsGateVoltageCommand(command)) station_.EditLive().gate_values_mark = true;
    if (!station_.Link().StartSequence(std::move(sequence)) && !station_.IsLinkUp())
        station_.ShowError(QStringLiteral("%1 nicht möglich: keine Verbindung zur Steuerung")
                               .arg(ActionName(action)));
}

// ---- refusal and the order transfer ----

bool OperatorActions::RefusedDuringEndurance(TransferKind kind) {
    const LiveBenchState& live = station_.Live();
    if (!live.test_registered || live.operating_mode != kDauerversuch) return false;
    station_.ShowError(RefusalText(kind, station_.CurrentOrder().versuchsnr));
    return true;
}

void OperatorActions::TransferOrder(ActionButton action, bool document,
                                    QStringList (OperatorActions::*build)(), bool must_be_saved) {
    // While the parameters go out, status polls keep their normal pace.
    station_.Link().Requests().poll_at_once = false;
    session_.ReadOrderPanel();
    if (document) DocumentChange();
    // Built at once from the order as it goes to the database: a reply handled before its
    // save is confirmed may make another order current, and the bench must get one order's
    // values, not a mixture.
    const QStringList commands = (this->*build)();
    const QString test_number = station_.CurrentOrder().versuchsnr;
    if (!must_be_saved) {
        session_.SaveOrder();
        SendTransfer(action, commands, test_number, true);
        return;
    }
    // The bench gets the parameters only once the database holds them, and not at all when
    // the operator stopped or logged off the test meanwhile.
    QPointer<OperatorActions> self(this);
    const int stops = stops_;
    session_.SaveOrder([self, action, commands, test_number, stops](bool saved) {
        if (!self) return;
        if (self->stops_ != stops) {
            self->station_.Link().MarkStatusTime();
            self->station_.Link().Requests().poll_at_once = true;
            return;
        }
        self->SendTransfer(action, commands, test_number, saved);
    });
}

void OperatorActions::SendTransfer(ActionButton action, const QStringList& commands,
                                   const QString& test_number, bool saved) {
    link::ControllerLink& link = station_.Link();
    // However the transfer ends, the status is asked for at once afterwards.
    auto afterwards = [&link] {
        link.MarkStatusTime();
        link.Requests().poll_at_once = true;
    };
    if (!saved) {
        station_.ShowError(ParametersNotSavedText(test_number));
        afterwards();
        return;
    }
    session_.ShowOrder();
    Send(action, commands, afterwards);
}

void OperatorActions::DocumentChange() {
    model::TVersuchskopfDaten& order = station_.EditCurrentOrder();
    store::ChangeDocumentationAnswer answer;
    if (dialogs_ == nullptr || !dialogs_->AskChangeDocumentation(answer, order.auftragkey)) return;
    answer.text = answer.text.trimmed();
    const QDateTime now = station_.Now();
    if (!answer.text.isEmpty()) order.kommentar += HistoryLine(now, answer.text);
    // Through the spool like the bench's own records: a documentation written while the
    // database is away is stored when it is back, in its place among the records.
    session_.Data().StoreRecord(DocumentationEvent(order, now, answer), store::RecordKind::Event);
}

QStringList OperatorActions::ParameterCommands() {
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    QStringList commands;
    const link::PowerSupplySend supplies =
        link::PowerSupplyCountCommand(station_.PowerSupplyCount());
    station_.SetPowerSupplyCount(supplies.count);
    if (supplies.command) commands << *supplies.command;
    commands << link::ParametersCommand(order, station_.Settings().command);
    commands << link::GateVoltagesCommand(order);
    // Without every occupied position's references the controller would judge the rise of
    // a running device against zero: no "L" until they are known.
    if (const std::optional<QString> references =
            link::ReferenceValuesCommand(order, station_.Charts()))
        commands << *references;
    return commands;
}

QStringList OperatorActions::PreRunCommands() {
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    return QStringList{link::GateVoltagesCommand(order)} + link::CalibrationCurveCommands(order) +
           QStringList{link::PreRunStartCommand(order)};
}

QStringList OperatorActions::RecordingCommands() {
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    return QStringList{link::GateVoltagesCommand(order)} + link::CalibrationCurveCommands(order) +
           QStringList{link::RecordingStartCommand(order)};
}

// ---- the actions ----

void OperatorActions::TransferParameters() {
    if (RefusedDuringEndurance(TransferKind::Parameters)) return;
    TransferOrder(ActionButton::TransferParameters, station_.Settings().document_parameters,
                  &OperatorActions::ParameterCommands, true);
}

void OperatorActions::StartPreRun() {
    station_.ClearDisplayedError();
    station_.DisableButton(ActionButton::StartPreRun);
    if (RefusedDuringEndurance(TransferKind::PreRun)) return;
    TransferOrder(ActionButton::StartPreRun, station_.Settings().document_prerun,
                  &OperatorActions::PreRunCommands);
}

void OperatorActions::StartRecording() {
    station_.ClearDisplayedError();
    station_.DisableButton(ActionButton::StartRecording);
    if (RefusedDuringEndurance(TransferKind::Recording)) return;
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    if (!order.grenzen_aktiv &&
        (dialogs_ == nullptr ||
         !dialogs_->ConfirmUnmonitoredStart(UnmonitoredStartHeading(order.versuchsnr))))
        return;
    TransferOrder(ActionButton::StartRecording, station_.Settings().document_recording,
                  &OperatorActions::RecordingCommands);
}

void OperatorActions::StopTest() {
    station_.ClearDisplayedError();
    station_.DisableButton(ActionButton::StopTest);
    // Nothing of a start still going out may follow the stop: the bench would start after
    // the operator stopped it.
    station_.Link().CancelSequences(ActionName(ActionButton::StopTest));
    ++stops_;
    Send(ActionButton::StopTest, {link::StopTestCommand()});
}

void OperatorActions::LogOff() {
    station_.ClearDisplayedError();
    station_.DisableButton(ActionButton::LogOff);
    station_.Link().CancelSequences(ActionName(ActionButton::LogOff));
    ++stops_;
    Send(ActionButton::LogOff, {link::LogOffCommand()});
    station_.EditLive().gate_values_mark = false;
}

link::CalibrationRunValues OperatorActions::StartCalibration(link::CalibrationRunValues run) {
    station_.ClearDisplayedError();
    station_.DisableButton(ActionButton::StartCalibration);
    const QString gate_voltages = link::GateVoltagesCommand(station_.CurrentOrder());
    session_.BeginCalibrationRun();
    if (!SingleAllowed(run.start, run.end)) run.single = false;
    Send(ActionButton::StartCalibration,
         {gate_voltages, link::CalibrationStartCommand(station_.CurrentOrder(), run,
                                                       station_.Settings().command)});
    WriteCalibrationRunValues(run);
    return run;
}

store::NewOrderResult OperatorActions::NewTest(store::OrderDialogs& dialogs) {
    // The operator's waiting edit belongs to the order on display, not to the new one.
    session_.FlushPendingSave();
    session_.ReadOrderPanel();
    const store::NewOrderResult result = store::CreateNewOrder(
        station_.CurrentOrder(), dialogs, session_.Data(), station_.Live().test_registered,
        [this](const QString& number) { station_.ShowError(NewOrderNotSavedText(number)); });
    if (result.key_to_load) session_.LoadOrder(*result.key_to_load);
    station_.RefreshStatusDisplay();
    return result;
}

void OperatorActions::ToggleHvMode() {
    Send(ActionButton::HvMode, {link::HvModeCommand(station_.Live().hv_mode)});
}

void OperatorActions::ConfigurePowerSupplies() {
    int count = station_.PowerSupplyCount();
    if (count < 0 || dialogs_ == nullptr) return;
    const std::optional<QString> password =
        dialogs_->AskPassword(QStringLiteral("Anzahl Netzteile konfigurieren?"));
    if (!password || !store::CheckServicePassword(*password)) return;
    const std::optional<QString> answer = dialogs_->AskText(
        QStringLiteral("Netzteilkonfiguration"), QStringLiteral("Anzahl Netzteile verwenden (1-4)"),
        count >= 1 ? QString::number(count) : QString());
    // A cancelled input box changes nothing.
    if (!answer) return;
    if (veklib::IsNumericText(*answer)) count = veklib::LeadingInt(*answer);
    // Any other number is no configuration of the bench: the feature stays on, not
    // configured (a negative count would switch the button off, or leave it dead, until
    // the next start).
    if (count < 1 || count > kMaxPowerSupplies) count = 0;
    station_.SetPowerSupplyCount(count);
    WritePowerSupplyCount(count);
    station_.RefreshStatusDisplay();
}

void OperatorActions::ImportCalibration() {
    if (dialogs_ == nullptr) return;
    const QString caption = QStringLiteral("Achtung");
    const model::TVersuchskopfDaten& order = station_.CurrentOrder();
    if (order.auftragkey == 0) {
        dialogs_->ShowWarning(caption, QStringLiteral("Zuerst einen Versuch laden"));
        return;
    }
    if (order.eichdaten_vorhanden &&
        !dialogs_->ConfirmWarning(
            caption, QStringLiteral("Eichdaten existieren bereits,\ntrotzdem importieren?")))
        return;
    const std::optional<QString> path =
        dialogs_->ChooseFileToOpen(QStringLiteral("Eichdaten importieren"),
                                   QStringLiteral("CSV-Dateien (*.csv)"), import_path_);
    if (!path) return;
    import_path_ = QFileInfo(*path).absolutePath();
    WriteImportPath(import_path_);

    const charts::ImportResult result = session_.ImportCalibration(*path);
    switch (result.status) {
    case charts::ImportStatus::Unreadable:
        station_.ShowError(charts::UnreadableFileText(*path));
        return;
    case charts::ImportStatus::NoPoints:
        station_.ShowError(QStringLiteral("Keine Eichdaten in ") + *path);
        return;
    case charts::ImportStatus::NoOrder:
        return;
    case charts::ImportStatus::Imported:
        break;
    }
    if (result.saved == charts::SaveResult::Failed)
        station_.ShowError(QStringLiteral("Fehler beim Speichern der Eichdaten ") +
                           session_.Calibration().FilePath(station_.CurrentOrder()));
    else if (result.skipped_lines > 0)
        station_.ShowInfo(charts::SkippedLinesText(result.skipped_lines));
}

int OperatorActions::ReplayLog(const QString& path) {
    if (replaying_) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        station_.ShowError(charts::UnreadableFileText(path));
        return 0;
    }
    QString text = veklib::FromWin1252(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    replay_lines_ = text.split(u'\n');
    // A file ending in a line break has no line after it.
    if (text.endsWith(u'\n')) replay_lines_.removeLast();
    int to_replay = 0;
    for (const QString& line : replay_lines_)
        if (ReplayBlock(line)) ++to_replay;

    replaying_ = true;
    replay_index_ = 0;
    replayed_ = 0;
    // One line per pass of the event loop: the display follows the replay while the link
    // goes on polling.
    replay_timer_.start(0);
    return to_replay;
}

void OperatorActions::ReplayNextLine() {
    const int count = static_cast<int>(replay_lines_.size());
    if (replay_index_ >= count) {
        replaying_ = false;
        replay_lines_.clear();
        emit ReplayFinished(replayed_);
        return;
    }
    const int i = replay_index_++;
    if (const std::optional<QByteArray> block = ReplayBlock(replay_lines_[i])) {
        station_.ReplayReply(*block, 'D');
        station_.RefreshStatusDisplay();
        ++replayed_;
    }
    emit ReplayProgress(ReplayLabelText(i, count));
    replay_timer_.start(0);
}

} // namespace prx::bench
