/*
 * Turns the live bench state and a few flags into plain structs that the status display paints:
 * status labels, the status grid row, test identification, button enabling, the power-supply
 * button, the error label and its blinking, the test panel colour, CAN text, string displays and
 * device group displays. Every function builds a fresh result from its arguments. State that lasts
 * across refreshes comes in only as arguments, such as the current error label or the previous
 * state colour. The caller feeds those back on the next call.
 */
#include "bench/DisplayRules.h"

#include "veklib/TextToolkit.h"

#include <QStringList>

namespace prx::bench {

namespace {

using veklib::FixedText;
using Slot = link::DeviceLiveValues::Slot;

// Shared by the pre-run label and the blinking endurance-run label, so both show the same warning.
const QString kMonitoringOff = QStringLiteral("Versuchsüberwachung inaktiv!");

QString Number(int value) {
    return QString::number(value);
}

} // namespace

// A dead link overrides everything: "Offline" in red with a disabled "--:--" clock. Otherwise "in
// Betrieb" takes the state colour the test panel chose, a fault is red, HV test is yellow, and
// standby or an unknown code is silver.
StatusLabels StatusLabelsFor(bool link_up, const LiveBenchState& state, Rgb state_colour) {
    StatusLabels labels;
    if (!link_up) {
        labels.status_text = QStringLiteral("Offline");
        labels.status_colour = kRed;
        labels.clock_enabled = false;
        labels.clock_text = QStringLiteral("--:--");
        return labels;
    }
    labels.status_text = PlantStatusText(state.plant_status);
    switch (state.plant_status) {
    case kInBetrieb:
        labels.status_colour = state_colour;
        break;
    case kStoerung:
        labels.status_colour = kRed;
        break;
    case kHvTest:
        labels.status_colour = kYellow;
        break;
    default:
        labels.status_colour = kSilver;
        break;
    }
    // During HV test the mode text stays empty, so no operating mode is shown.
    if (state.plant_status != kHvTest) labels.mode_text = OperatingModeText(state.operating_mode);
    labels.clock_enabled = true;
    labels.clock_text = state.clock_text;
    return labels;
}

// The entries follow the column order of the grid titles. For example, 12 records and 340 cycles
// give "12 / 340". The smoke entry always holds the blank, so a working detector without alarm
// reads "OK ".
std::array<QString, 7> StatusGridValues(const LiveBenchState& state) {
    const QString blank = QStringLiteral(" ");
    return {
        Number(state.controller_record_count) + QStringLiteral(" / ") +
            Number(state.controller_cycle_count),
        (state.smoke_detector_ok ? QStringLiteral("OK") : QString()) + blank +
            (state.smoke_alarm ? QStringLiteral("Alarm") : QString()),
        FixedText(state.total_current, 1) + QStringLiteral(" A"),
        FixedText(state.bench_voltage, 1) + QStringLiteral(" V"),
        Number(state.active_device) + QStringLiteral(" / ") + Number(state.active_string),
        FixedText(state.water_temperature, 1) + QStringLiteral(" °C"),
        Number(state.power_supply_count),
    };
}

// A registered test shows its number with a leading space and hides the selector. Otherwise the
// selector is shown but stays disabled while an order save is pending.
TestIdentification TestIdentificationFor(bool test_registered, const QString& test_number,
                                         bool order_save_pending) {
    TestIdentification id;
    if (test_registered) {
        id.test_number_text = QStringLiteral(" ") + test_number;
        id.test_number_visible = true;
        id.selector_visible = false;
        id.selector_enabled = false;
    } else {
        id.test_number_visible = false;
        id.selector_visible = true;
        id.selector_enabled = !order_save_pending;
    }
    return id;
}

namespace {

// While an action's commands go out, only stopping or logging off the test may follow
// (each cancels what is left of it); its own button stays off, and so does every action
// that would start, change or contradict the bench meanwhile. This holds on a developer's
// machine too: it guards the wire, not the bench state.
ButtonEnabling GuardRunningAction(ButtonEnabling b, const std::optional<ActionButton>& running) {
    // With no action running, the enabling passes through unchanged.
    if (!running) return b;
    // Stop and log off keep their computed state unless they are the running action themselves.
    b.transfer_parameters = b.start_prerun = b.start_recording = false;
    b.start_calibration = b.new_test = b.hv_mode = false;
    if (*running == ActionButton::StopTest) b.stop_test = false;
    if (*running == ActionButton::LogOff) b.log_off = false;
    return b;
}

} // namespace

ButtonEnabling ButtonEnablingFor(const ButtonInputs& in) {
    ButtonEnabling b;
    // Developer mode turns every button on, but the running-action guard still applies.
    if (in.developer_mode) {
        b.transfer_parameters = b.start_prerun = b.start_recording = b.stop_test = true;
        b.new_test = b.start_calibration = b.log_off = b.hv_mode = true;
        return GuardRunningAction(b, in.running_action);
    }
    const int mode = in.operating_mode;
    // HV mode masks registration for the test actions. With calibration ready, mode 2 enables both
    // pre-run and recording, while mode 0 enables pre-run and calibration but not recording.
    const bool registered = in.test_registered && !in.hv_mode;
    b.transfer_parameters =
        in.link_up && !in.hv_mode && in.current_order_key >= 1 && (mode == 0 || mode == 2);
    b.start_prerun = registered && in.calibration_ready && (mode == 0 || mode == 2);
    b.start_recording = registered && in.calibration_ready && mode == 2;
    b.stop_test = registered && mode != 0;
    // This uses the unmasked flag, so a registered test that is in HV mode still blocks a new
    // test.
    b.new_test = !in.hv_mode && !in.test_registered;
    b.start_calibration = registered && mode == 0;
    b.log_off = registered;
    // The HV button depends only on the link and the plant status (standby or HV test), not on
    // registration.
    b.hv_mode = in.link_up && (in.plant_status == kStandby || in.plant_status == kHvTest);
    return GuardRunningAction(b, in.running_action);
}

// For example, -1 hides the button, 0 shows "NT = " with no count, and 3 shows "NT = 3".
PowerSupplyButton PowerSupplyButtonFor(int power_supply_count) {
    PowerSupplyButton button;
    button.visible = power_supply_count != -1;
    button.caption = QStringLiteral("NT = ");
    if (power_supply_count >= 1) button.caption += Number(power_supply_count);
    return button;
}

QString ErrorLabelText(const QString& message_text, int sub_number) {
    if (sub_number < 1) return message_text;
    int shown = sub_number;
    // For example, 205 is shown as 5 and 150 as 50. Exactly 100 stays 100, because the second
    // branch needs a value above 100. A sub-number below 1 shows the bare message text.
    if (sub_number >= 200)
        shown -= 200;
    else if (sub_number > 100)
        shown -= 100;
    return message_text + QStringLiteral(" ") + Number(shown);
}

ErrorLabel ErrorLabelFor(const ErrorLabel& current, int error_number, int sub_number,
                         bool limits_active, int operating_mode, const QString& message_text) {
    // The checks run in order: an error number wins, then active limits or a mode other than
    // pre-run or endurance clear the label, and only then does the unmonitored case apply.
    if (error_number >= 1)
        return {ErrorLabelText(message_text, sub_number), kButtonFace, kRed, false};
    if (limits_active || (operating_mode != kVorlauf && operating_mode != kDauerversuch))
        return {QString(), kButtonFace, kRed, false};
    if (operating_mode == kVorlauf) return {kMonitoringOff, kRed, kWhite, false};
    // Endurance run without monitoring: the warning blinks; the colours are left to the
    // blink steps so the repaint after every reply does not stop the blinking.
    ErrorLabel label = current;
    label.text = kMonitoringOff;
    label.blinking = true;
    return label;
}

ErrorLabel BlinkStep(const ErrorLabel& label) {
    // Labels that do not blink pass through unchanged, so this can run on every timer tick.
    if (!label.blinking) return label;
    ErrorLabel next = label;
    if (label.font == kWhite) {
        next.font = kRed;
        next.background = kButtonFace;
    } else if (label.font == kRed) {
        next.font = kWhite;
        next.background = kRed;
    }
    return next;
}

TestPanel TestPanelFor(bool test_registered, int current_order_key, int plant_status,
                       int operating_mode, Rgb previous_state_colour) {
    TestPanel panel;
    // Starting from the previous colour is what lets HV test and an invalid mode code keep the
    // colour of the run.
    panel.state_colour = previous_state_colour;
    if (test_registered) {
        panel.visible = true;
        panel.colours_status = true;
        switch (plant_status) {
        case kStandby:
            panel.state_colour = kSilver;
            break;
        case kInBetrieb: {
            // Indexed by operating mode 0 to 3. IsValidCode keeps the index inside the four
            // entries.
            static constexpr Rgb kByMode[] = {kGray, kFuchsia, kYellow, kLime};
            if (IsValidCode(operating_mode)) panel.state_colour = kByMode[operating_mode];
            break;
        }
        case kStoerung:
            panel.state_colour = kRed;
            break;
        default: // HV test keeps the colour of the run it interrupts
            break;
        }
        return panel;
    }
    // With no registered test, the panel appears only when an order is loaded (key 1 or more), and
    // then in the button-face colour.
    panel.visible = current_order_key >= 1;
    if (panel.visible) panel.state_colour = kButtonFace;
    return panel;
}

CanStatusDisplay CanStatusFor(const QString& can_status) {
    CanStatusDisplay display;
    QStringList groups;
    // 56 characters: five groups of ten and one of six.
    for (int group = 0; group < 6; ++group)
        groups.append(can_status.mid(group * 10, group < 5 ? 10 : 6));
    display.text = groups.join(QLatin1Char(' '));
    // "F" takes precedence over "+" and "?".
    if (can_status.contains(QLatin1Char('F')))
        display.colour = kRed;
    else if (can_status.contains(QLatin1Char('+')) || can_status.contains(QLatin1Char('?')))
        display.colour = kYellow;
    else
        display.colour = kWhite;
    return display;
}

std::array<StringDisplay, link::kStrings>
StringDisplaysFor(bool link_up, int active_string, Rgb state_colour,
                  const std::array<link::StringLiveValues, link::kStrings>& strings) {
    std::array<StringDisplay, link::kStrings> displays;
    if (!link_up) return displays; // blank values, button face, alarms hidden
    for (int s = 0; s < link::kStrings; ++s) {
        const link::StringLiveValues& v = strings[s];
        StringDisplay& d = displays[s];
        // active_string counts from 1, so string index s matches when s + 1 equals it. Only that
        // panel takes the state colour.
        d.panel_colour = (s + 1 == active_string) ? state_colour : kButtonFace;
        d.flow_temperature = FixedText(v.flow_temperature, 1);
        d.return_temperature = FixedText(v.return_temperature, 1);
        d.coolant_flow = FixedText(v.coolant_flow, 1);
        // A mode character of zero or below shows nothing.
        d.mode_text =
            v.mode_char > 0 ? QString(QChar(static_cast<char16_t>(v.mode_char))) : QString();
        // The alarm word is shown as four upper-case hex digits with zero padding, for example 42
        // becomes "002A". The text is hidden when the word is zero.
        d.alarm_text = QStringLiteral("%1").arg(v.alarm_word, 4, 16, QLatin1Char('0')).toUpper();
        d.alarm_visible = v.alarm_word != 0;
    }
    return displays;
}

GroupDisplayArgs GroupDisplayFor(int position, const LiveBenchState& state, bool occupied,
                                 int device_type) {
    GroupDisplayArgs a;
    // Only the device the controller reports as active blinks, and only while the plant is in
    // operation.
    a.blinking = position == state.active_device && state.plant_status == kInBetrieb;
    a.endurance = state.operating_mode == kDauerversuch;
    a.vm_mode = false;
    // An occupied position shows the picture of the device type. An empty one shows picture 0.
    a.picture_index = (occupied ? 1 : 0) * device_type;
    // An out-of-range position returns only the flags above, with every value left at its default.
    if (!model::IsPosition(position)) return a;
    const auto& s = state.devices[model::PositionIndex(position)].values;
    // The state code slot is converted to int. All other slots are copied as they are.
    a.state_code = static_cast<int>(s[Slot::kStateCode]);
    a.tmax_a = s[Slot::kTempMaxA];
    a.tmin_a = s[Slot::kTempMinA];
    a.tmax_b = s[Slot::kTempMaxB];
    a.tmin_b = s[Slot::kTempMinB];
    a.tmax_kk = s[Slot::kTempMaxKk];
    a.vf_start = s[Slot::kVfStart];
    a.vf_end = s[Slot::kVfEnd];
    a.vm_start = s[Slot::kVmStart];
    a.vm_end = s[Slot::kVmEnd];
    a.tvm_start = s[Slot::kTvmStart];
    a.tvm_end = s[Slot::kTvmEnd];
    a.gate_current = s[Slot::kGateCurrent];
    a.gate_voltage = s[Slot::kGateVoltage];
    a.coolant_flow = s[Slot::kCoolantFlow];
    return a;
}

std::array<GroupDisplayArgs, link::kDevicePositions>
GroupDisplaysFor(const LiveBenchState& state, const model::PerPosition<bool>& occupied,
                 int device_type) {
    std::array<GroupDisplayArgs, link::kDevicePositions> all;
    // Positions run from 1, and the array slot is one less than the position.
    for (int p = 1; p <= link::kDevicePositions; ++p)
        all[p - 1] = GroupDisplayFor(p, state, occupied[model::PositionIndex(p)], device_type);
    return all;
}

} // namespace prx::bench
