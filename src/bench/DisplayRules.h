#pragma once
// The rules that decide what the status display shows and what the operator may do.
// Pure functions: state in, plain structs out, so one place decides and tests check the
// decision without a window.

#include "bench/LiveBenchState.h"
#include "bench/StatusDisplay.h"
#include "charts/Eichkurve.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <array>

namespace prx::bench {

// `LabStatus`, `LabBetriebsart`, `Uhrzeit`, before the test panel recolours the status.
StatusLabels StatusLabelsFor(bool link_up, const LiveBenchState& state, Rgb state_colour);

// Row 1 of the status grid under the titles of kStatusGridTitles.
std::array<QString, 7> StatusGridValues(const LiveBenchState& state);

TestIdentification TestIdentificationFor(bool test_registered, const QString& test_number,
                                         bool order_save_pending);

ButtonEnabling ButtonEnablingFor(const ButtonInputs& in);

// Power-supply count: -1 feature off, 0 on but not configured, 1 to 4 configured.
PowerSupplyButton PowerSupplyButtonFor(int power_supply_count);

// At least one currently occupied position has a calibration curve of three points or
// more: only then can a pre-run or a recording be started. One rule for the buttons and
// the calibration data.
using charts::IsCalibrationReady;

// The text of a displayed error: its message text, then the sub-number reduced by 200 (if
// 200 or more) or by 100 (if above 100).
QString ErrorLabelText(const QString& message_text, int sub_number);

// The error label after a refresh. `message_text` is the text of the error number. While
// limits are off in an endurance run the warning blinks, starting from the colours the
// label has now (`current`).
ErrorLabel ErrorLabelFor(const ErrorLabel& current, int error_number, int sub_number,
                         bool limits_active, int operating_mode, const QString& message_text);

// One 500 ms blink step: white text turns red on the button face, red text white on red;
// any other text colour does not blink.
ErrorLabel BlinkStep(const ErrorLabel& label);

// The state colour and the test panel. For plant status 3 the state colour keeps
// `previous_state_colour`.
TestPanel TestPanelFor(bool test_registered, int current_order_key, int plant_status,
                       int operating_mode, Rgb previous_state_colour);

// The CAN bus status text in groups of ten characters, white; yellow when it holds "+" or
// "?", red when it holds "F".
CanStatusDisplay CanStatusFor(const QString& can_status);

std::array<StringDisplay, link::kStrings>
StringDisplaysFor(bool link_up, int active_string, Rgb state_colour,
                  const std::array<link::StringLiveValues, link::kStrings>& strings);

// The arguments of the group display of `position` (1 to 36).
GroupDisplayArgs GroupDisplayFor(int position, const LiveBenchState& state, bool occupied,
                                 int device_type);

std::array<GroupDisplayArgs, link::kDevicePositions>
GroupDisplaysFor(const LiveBenchState& state, const model::PerPosition<bool>& occupied,
                 int device_type);

} // namespace prx::bench
