#pragma once
// What the status display shows after a refresh: plain values the window applies as they
// stand. The display rules fill them; the window takes no decisions of its own.

#include "bench/Colours.h"
#include "link/StatusReply.h"

#include <QString>
#include <array>
#include <optional>

namespace prx::bench {

// `LabStatus`, `LabBetriebsart` and the clock `Uhrzeit`.
struct StatusLabels {
    QString status_text;
    Rgb status_colour = kSilver;
    QString mode_text;
    bool clock_enabled = false;
    QString clock_text;
    bool operator==(const StatusLabels&) const = default;
};

// `EDVersuchsnr` and the test selector `LookupVersuchsnr`.
struct TestIdentification {
    QString test_number_text;
    bool test_number_visible = false;
    bool selector_visible = true;
    bool selector_enabled = true;
    bool operator==(const TestIdentification&) const = default;
};

// Which operator commands are offered.
struct ButtonEnabling {
    bool transfer_parameters = false; // `BtnParamsenden`
    bool start_prerun = false;        // `BtnVorlauf`
    bool start_recording = false;     // `BtnAufzeichnen`
    bool stop_test = false;           // `BtnVersuchstoppen`
    bool new_test = false;            // `BtnNeuerVersuch`
    bool start_calibration = false;   // `BtnKalibrierung`
    bool log_off = false;             // `BtnVersuchabmelden`
    bool hv_mode = false;             // `BtnHVTest`
    bool operator==(const ButtonEnabling&) const = default;
};

// The operator actions that send commands, each named after the button that starts it.
enum class ActionButton {
    TransferParameters, // `BtnParamsenden`
    StartPreRun,        // `BtnVorlauf`
    StartRecording,     // `BtnAufzeichnen`
    StopTest,           // `BtnVersuchstoppen`
    LogOff,             // `BtnVersuchabmelden`
    StartCalibration,   // `BtnKalibrierung`
    HvMode,             // `BtnHVTest`
};

// What the enabling depends on.
struct ButtonInputs {
    bool link_up = false;
    bool test_registered = false;
    bool hv_mode = false;
    bool calibration_ready = false;
    bool developer_mode = false;
    int current_order_key = 0;
    int operating_mode = 0;
    int plant_status = 0;
    // The action whose commands are going out, if any.
    std::optional<ActionButton> running_action;
};

// `NT_Konfig`: the power-supply count button.
struct PowerSupplyButton {
    bool visible = false;
    QString caption;
    bool operator==(const PowerSupplyButton&) const = default;
};

// `LABFehler`. Blinking toggles the colours every 500 ms.
struct ErrorLabel {
    QString text;
    Rgb background = kButtonFace;
    Rgb font = kRed;
    bool blinking = false;
    bool operator==(const ErrorLabel&) const = default;
};

// `PanelVersuch` and the state colour it carries.
struct TestPanel {
    bool visible = false;
    Rgb state_colour = kButtonFace;
    // The panel, `LabStatus` and `StatusAnzeige` take the state colour (a test is
    // registered).
    bool colours_status = false;
    bool operator==(const TestPanel&) const = default;
};

// `Canstatus` on the "Logging" page.
struct CanStatusDisplay {
    QString text;
    Rgb colour = kWhite;
    bool operator==(const CanStatusDisplay&) const = default;
};

// One string panel `Panel_Strang1..3` with its value fields.
struct StringDisplay {
    Rgb panel_colour = kButtonFace;
    QString flow_temperature;   // `Vorlauf_S1..3`
    QString return_temperature; // `Ruecklauf_S1..3`
    QString coolant_flow;       // `Durchfluss_S1..3`
    QString mode_text;          // `BA_S1..3`
    QString alarm_text;         // `Alarm_S1..3`, four hexadecimal digits
    bool alarm_visible = false;
    bool operator==(const StringDisplay&) const = default;
};

// The arguments of one device group display `t1..t36`.
struct GroupDisplayArgs {
    bool blinking = false;
    bool endurance = false;
    double tmin_a = 0, tmax_a = 0, tmin_b = 0, tmax_b = 0, tmax_kk = 0;
    double vf_start = 0, vf_end = 0, vm_start = 0, vm_end = 0;
    double tvm_start = 0, tvm_end = 0;
    double gate_current = 0, gate_voltage = 0, coolant_flow = 0;
    int state_code = 0;
    int picture_index = 0;
    bool vm_mode = false;
    bool operator==(const GroupDisplayArgs&) const = default;
};

// The string and device displays, repainted only after a new status reply.
struct LiveValuesDisplay {
    std::array<StringDisplay, link::kStrings> strings;
    std::array<GroupDisplayArgs, link::kDevicePositions> devices;
    bool operator==(const LiveValuesDisplay&) const = default;
};

inline constexpr std::array<const char16_t*, 7> kStatusGridTitles = {
    u"DS / Zyklen",  u"RAUCHMELDER",     u"STROM",    u"SPANNUNG",
    u"STRANG aktiv", u"WASSERTEMP EXT.", u"Netzteile"};

// Everything one `RefreshStatusDisplay` decides, in the order of the refresh.
struct StatusDisplay {
    StatusLabels labels;
    Rgb status_grid_colour = kButtonFace; // `StatusAnzeige` background
    TestIdentification test_identification;
    ButtonEnabling buttons;
    PowerSupplyButton power_supply_button;
    std::array<QString, 7> status_grid_values; // row 1 of `StatusAnzeige`
    ErrorLabel error_label;
    TestPanel test_panel;
    CanStatusDisplay can_status;
    std::optional<LiveValuesDisplay> live_values; // only when a new status arrived
    bool operator==(const StatusDisplay&) const = default;
};

} // namespace prx::bench
