/*
 * Pure functions behind the operator actions: the German refusal and failure texts, the history
 * line and event record of a change documentation, the single-device temperature limit, the log
 * replay's line filter and label, and the main window's key handling. None of them keeps state;
 * HistoryLine only reads the library's date and time formats. DecideKey checks function keys
 * first, then the space bar, then Alt letters. An Alt letter is looked up in ActionOfLetter and
 * then checked against the button enabling.
 */
#include "bench/ActionRules.h"

#include "veklib/LibraryValues.h"

namespace prx::bench {

QString RefusalText(TransferKind kind, const QString& test_number) {
    switch (kind) {
    case TransferKind::Parameters:
        return QStringLiteral("Parameter für Auftrag ") + test_number +
               QStringLiteral(" können nicht übertragen werden.");
    case TransferKind::PreRun:
        return QStringLiteral("Vorlauf für Auftrag ") + test_number +
               QStringLiteral(" kann nicht gestartet werden.");
    case TransferKind::Recording:
        return QStringLiteral("Aufzeichnung für Auftrag ") + test_number +
               QStringLiteral(" kann nicht gestartet werden.");
    }
    // Reached only for a value outside the three enumerators; the text is then empty.
    return QString();
}

QString UnmonitoredStartHeading(const QString& test_number) {
    return QStringLiteral("Versuch     ") + test_number;
}

QString ParametersNotSavedText(const QString& test_number) {
    return QStringLiteral("Versuch %1 konnte nicht gespeichert werden. "
                          "Die Parameter wurden nicht gesendet.")
        .arg(test_number);
}

QString NewOrderNotSavedText(const QString& test_number) {
    return QStringLiteral("Neuer Versuch %1 konnte nicht gespeichert werden.").arg(test_number);
}

QString HistoryCutText(const QString& test_number) {
    return QStringLiteral("Die Historie von Versuch %1 ist zu lang: "
                          "die ältesten Zeilen wurden entfernt.")
        .arg(test_number);
}

QString ChartLoadFailedText(const QString& test_number, const QString& error) {
    return QStringLiteral("Die Messdaten von Versuch %1 konnten nicht geladen werden: %2")
        .arg(test_number, error);
}

QString HistoryLine(const QDateTime& now, const QString& text) {
    const veklib::LibraryValues& library = veklib::Library();
    return QStringLiteral("\r\n") + now.date().toString(library.date_format) + u' ' +
           now.time().toString(library.time_format) + u' ' + text;
}

model::TMessdatensatz DocumentationEvent(const model::TVersuchskopfDaten& order,
                                         const QDateTime& now,
                                         const store::ChangeDocumentationAnswer& answer) {
    model::TMessdatensatz record;
    record.auftragkey = order.auftragkey;
    // The event is filed under the cycle count the order has reached so far.
    record.zyklusnr = order.anzahlzyklenbisher;
    record.zeitpunkt = now;
    record.ereignisnr = 0;
    // Longer texts are cut to the column length; shorter ones stay whole.
    record.ereignistext = answer.text.left(model::kMaxEventTextLength);
    record.strang = answer.string;
    record.bauteilnr = answer.element;
    return record;
}

bool SingleAllowed(double start_temperature, double end_temperature) {
    // Both ends must be at or below the limit: 25 to 150 is allowed, while 25 to 150.5 is not.
    return start_temperature <= kSingleMaxTemperature && end_temperature <= kSingleMaxTemperature;
}

std::optional<QByteArray> ReplayBlock(const QString& log_line) {
    constexpr qsizetype kTextStart = 24; // "hh:nn:ss:zzz;" + category of 10 + ";"
    // Lines of 26 characters or fewer are refused, so index 24 always exists. The returned block
    // starts with the 'D' itself.
    if (log_line.size() <= 26 || log_line[kTextStart] != u'D') return std::nullopt;
    return log_line.mid(kTextStart).toLatin1();
}

QString ReplayLabelText(int line_index, int line_count) {
    // For example, ReplayLabelText(3, 120) gives "3/120".
    return QString::number(line_index) + u'/' + QString::number(line_count);
}

namespace {

std::optional<OperatorAction> ActionOfLetter(int key) {
    switch (key) {
    case Qt::Key_A:
        return OperatorAction::StopTest;
    case Qt::Key_B:
        return OperatorAction::LogOff;
    case Qt::Key_K:
        return OperatorAction::StartCalibration;
    case Qt::Key_N:
        return OperatorAction::NewTest;
    case Qt::Key_P:
        return OperatorAction::TransferParameters;
    case Qt::Key_S:
        return OperatorAction::StartRecording;
    case Qt::Key_V:
        return OperatorAction::StartPreRun;
    default:
        return std::nullopt;
    }
}

bool IsEnabled(OperatorAction action, const ButtonEnabling& b) {
    switch (action) {
    case OperatorAction::TransferParameters:
        return b.transfer_parameters;
    case OperatorAction::StartPreRun:
        return b.start_prerun;
    case OperatorAction::StartRecording:
        return b.start_recording;
    case OperatorAction::StopTest:
        return b.stop_test;
    case OperatorAction::LogOff:
        return b.log_off;
    case OperatorAction::StartCalibration:
        return b.start_calibration;
    case OperatorAction::NewTest:
        return b.new_test;
    }
    // A value outside the enumerators counts as disabled.
    return false;
}

} // namespace

KeyDecision DecideKey(int key, Qt::KeyboardModifiers modifiers, const ButtonEnabling& buttons) {
    using Kind = KeyDecision::Kind;
    // Modifiers are ignored here, so Alt+F3 also selects page 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F9) return {Kind::SelectPage, {}, key - Qt::Key_F1};
    if (key == Qt::Key_Space) return {Kind::Swallow, {}, 0};
    // The default decision is PassOn: letters without Alt reach the focused control.
    if (!modifiers.testFlag(Qt::AltModifier)) return {};
    const std::optional<OperatorAction> action = ActionOfLetter(key);
    if (!action) return {};
    // A disabled action still uses up the key, so the focused control never sees Alt with that
    // letter.
    if (!IsEnabled(*action, buttons)) return {Kind::Swallow, {}, 0};
    return {Kind::RunAction, *action, 0};
}

} // namespace prx::bench
