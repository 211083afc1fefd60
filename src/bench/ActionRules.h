#pragma once
// The small rules of the operator actions, as pure functions: the texts of a refusal, the
// history line and the event record of a change documentation, when single devices may
// be used in a calibration run, which lines of a log file the log replay takes, and what
// a key of the main window does.

#include "bench/StatusDisplay.h"
#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"
#include "orders/OrderDialogs.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtCore/qnamespace.h>
#include <optional>

namespace prx::bench {

// The three actions that an endurance run refuses.
enum class TransferKind { Parameters, PreRun, Recording };

// "Parameter für Auftrag <number> können nicht übertragen werden." and its two twins.
QString RefusalText(TransferKind kind, const QString& test_number);

// The order's values could not be written before "Versuchsparameter senden": nothing went
// to the bench, which would otherwise run values the database does not hold.
QString ParametersNotSavedText(const QString& test_number);
// A new order could not be written; the dialog opens again with the operator's values.
QString NewOrderNotSavedText(const QString& test_number);

// The history of the order outgrew its column and lost its oldest lines.
QString HistoryCutText(const QString& test_number);

// The chart data of an order could not be read; the charts show only records that came in
// since.
QString ChartLoadFailedText(const QString& test_number, const QString& error);

// Heading of the confirmation to record without limit monitoring.
QString UnmonitoredStartHeading(const QString& test_number);

// What a confirmed change documentation appends to the order's history: a line break
// (CR LF), the date, a blank, the time, a blank and the text, all in the station's date
// and time formats.
QString HistoryLine(const QDateTime& now, const QString& text);

// The event record of a change documentation: event 0 at `now`, at the order's current
// cycle, with the text cut to the column's 80 characters and the string and element the
// operator named.
model::TMessdatensatz DocumentationEvent(const model::TVersuchskopfDaten& order,
                                         const QDateTime& now,
                                         const store::ChangeDocumentationAnswer& answer);

// Single devices can be used up to 150 °C only: above that, "SINGLE verwenden" is
// unticked and closed.
inline constexpr double kSingleMaxTemperature = 150;
bool SingleAllowed(double start_temperature, double end_temperature);

// The log file the test mode replays, relative to the working folder.
inline constexpr const char* kReplayLogFile = "temp/Logfile.log";
// A log line of a received cycle-record reply carries the reply from its 25th character
// on (after the time stamp and the padded category): that part, or nothing for any other
// line.
std::optional<QByteArray> ReplayBlock(const QString& log_line);
// The test label during a replay: the zero-based line index, "/", the line count.
QString ReplayLabelText(int line_index, int line_count);

// The commands the keyboard reaches.
enum class OperatorAction {
    TransferParameters, // Alt+P
    StartPreRun,        // Alt+V
    StartRecording,     // Alt+S
    StopTest,           // Alt+A
    LogOff,             // Alt+B
    StartCalibration,   // Alt+K
    NewTest,            // Alt+N
};

// What the main window does with a key before the focused control sees it.
struct KeyDecision {
    enum class Kind {
        PassOn,     // the focused control gets the key
        RunAction,  // `action` runs; the key is used up
        SelectPage, // page `page` of the main page control; the key is used up
        Swallow,    // the key is used up and nothing happens
    };
    Kind kind = Kind::PassOn;
    OperatorAction action = OperatorAction::TransferParameters;
    int page = 0;
    friend bool operator==(const KeyDecision&, const KeyDecision&) = default;
};

// Alt with A, B, K, N, P, S or V runs the action while its button is enabled (and does
// nothing otherwise); F1 to F9 with any modifiers select the pages 0 to 8; the space bar
// is swallowed; every other key passes on. `key` is a Qt::Key.
KeyDecision DecideKey(int key, Qt::KeyboardModifiers modifiers, const ButtonEnabling& buttons);

} // namespace prx::bench
