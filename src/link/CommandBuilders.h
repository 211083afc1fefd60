#pragma once
// The text of every command the station sends to the bench controller, built from the
// current order and the settings. Pure functions: the operator actions and the poll
// cycle decide when a command goes out, these decide what it says.
//
// A command is its word, the fields separated by "," and a closing ";". Physical values
// travel as integers of a fixed scale per field (WireNumber.h: halves of the typed value
// round to even); flags as 1 or 0.

#include "link/CommandSettings.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace prx::link {

// ---- polls (sent by the poll cycle) ----
QString StatusPollCommand();       // "Z;"
QString FetchRecordCommand();      // "D;"
QString FetchCalibrationCommand(); // "E;"
// Sets the controller's clock to the station's: "T" + "yymmddhhnnss" + ";".
QString SetClockCommand(const QDateTime& now);

// ---- the lists that describe the occupied positions ----
// For positions 1 to 36, each entry preceded by ",": the device kind (one digit) of an
// occupied position, else 0.
QString TypeList(const model::TVersuchskopfDaten& order);
// The same for the temperature channel of each occupied position.
QString ChannelList(const model::TVersuchskopfDaten& order);
// Regulation mode "A".."F" as the controller counts it, 0..5. A letter the controller
// does not know (a damaged row) gives 0, constant parameters, rather than a mode number
// that means nothing.
int RegulationModeIndex(QChar letter);

// ---- parameter transfer ----
// The power-supply count goes out only while the feature is on (count 0 or more); a
// count above 4 is not a configuration the bench has and is sent, and kept, as 0.
struct PowerSupplySend {
    std::optional<QString> command; // "EA" + count + ";", or none
    int count = -1;                 // the count after the rule
};
PowerSupplySend PowerSupplyCountCommand(int count);

// "P": the 45 test parameters.
QString ParametersCommand(const model::TVersuchskopfDaten& order, const CommandSettings& settings);
// "G": the gate voltages of every position and the regulation limits.
QString GateVoltagesCommand(const model::TVersuchskopfDaten& order);
// "L": the reference values (RTH A, RTH B, VF end) the controller judges rises against.
// A position whose three references are not all known yet sends zeros; if such a position
// is occupied the controller would judge a running device against zero, so there is no
// command at all.
std::optional<QString> ReferenceValuesCommand(const model::TVersuchskopfDaten& order,
                                              const model::TChartDaten& chart_data);

// ---- runs ----
// "C": one calibration curve, points in the curve's order (ascending voltage).
QString CalibrationCurveCommand(int32_t order_key, int position, const model::TEichkurve& curve);
// One "C" for every position 1 to 36, ascending, whose curve has more than one point,
// occupied or not: a single point is no curve the controller could interpolate.
QStringList CalibrationCurveCommands(const model::TVersuchskopfDaten& order);
QString PreRunStartCommand(const model::TVersuchskopfDaten& order);    // "V"
QString RecordingStartCommand(const model::TVersuchskopfDaten& order); // "S"

// What the operator set on the calibration page for a calibration run.
struct CalibrationRunValues {
    double start = 0;    // "Start", °C
    double step = 0;     // "Step", °C
    double end = 0;      // "Ende", °C
    double tau_s = 0;    // "tau", s
    double cycle_s = 0;  // "Zyklus", s
    bool single = false; // "SINGLE verwenden"
};
// "K": start a calibration run.
QString CalibrationStartCommand(const model::TVersuchskopfDaten& order,
                                const CalibrationRunValues& run, const CommandSettings& settings);

QString StopTestCommand(); // "A;"
QString LogOffCommand();   // "B;"
// The HV mode button toggles: off while the bench is in HV mode, on otherwise.
QString HvModeCommand(bool hv_mode_active);

} // namespace prx::link
