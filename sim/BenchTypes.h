#pragma once
// Plain values the simulated controller measures and reports: one device, one string, the
// plant, one stored record, one set of calibration points, one status picture. Physical
// units throughout; the reply encoder applies the wire scales.

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace prx::sim {

constexpr int kStrings = 3;
constexpr int kPositionsPerString = 12;
constexpr int kPositions = kStrings * kPositionsPerString;

// Positions 1-12 belong to string 1, 13-24 to string 2, 25-36 to string 3.
inline int StringOfPosition(int position) {
    return (position - 1) / kPositionsPerString + 1;
}

// Device state code the controller reports with every device (function lamp, record field).
namespace state_code {
constexpr int kEmpty = 0;   // position not occupied
constexpr int kIdle = 1;    // occupied, no run
constexpr int kCycling = 3; // occupied and driven in the current run
constexpr int kFailed = 5;  // taken out of the run after passing a limit
} // namespace state_code

// One device's measurement of one cycle (or its live picture between cycles).
struct DeviceValues {
    double temp_max_a = 0, temp_min_a = 0;   // °C
    double temp_max_b = 0, temp_min_b = 0;   // °C
    double temp_max_kk = 0, temp_min_kk = 0; // heat sink, °C
    double vf_start = 0, vf_end = 0;         // forward voltage at load current, mV
    double vm_start = 0, vm_end = 0;         // voltage at the measuring current, mV
    double tvm_start = 0, tvm_end = 0;       // junction temperature from the measuring voltage
    double delta_tvm = 0;                    // °C
    int state_code = state_code::kEmpty;
    double gate_current_ua = 0;  // µA
    double gate_voltage_mv = 0;  // mV
    double rth_a = 0, rth_b = 0; // K/W
    double flow_lpm = 0;         // coolant flow through the device, l/min
};

struct StringValues {
    double flow_temp = 0;   // °C
    double return_temp = 0; // °C
    int alarm_word = 0;
    char mode_char = 'I';
    double flow_lpm = 0;
};

// One record of the controller's record store: an event (position 0) or a measurement.
struct BenchRecord {
    int order_key = 0;
    qint64 time_ms = 0; // bench clock, milliseconds since the epoch of its local time
    int record_number = 0;
    int cycle = 0;
    int event = 0;
    int position = 0;
    int string = 0;
    bool has_measurement = false;
    DeviceValues device;
    int alarm_word = 0;
    int gate_setting = 0;
    double string_flow_lpm = 0;
    double total_current_a = 0;
    double voltage_v = 0;
    double flow_temp = 0;
    double return_temp = 0;
    double water_temp = 0;
};

// Points of one calibration step, by position; a position without a point carries 0, 0.
struct CalibrationSet {
    std::array<double, kPositions> temperature{};
    std::array<double, kPositions> voltage{};
    bool last = false;
};

// Everything one status reply carries.
struct StatusSnapshot {
    qint64 clock_ms = 0;
    int plant_status = 0;
    int mode = 0;
    int order_key = 0;
    bool calibration_waiting = false;
    int active_string = 0;
    int active_device = 0;
    int error_number = 0;
    int error_sub = 0;
    QByteArray can_status;
    bool smoke_ok = true;
    bool smoke_alarm = false;
    int cycle_count = 0;
    int record_count = 0;
    int device_position = 1;
    DeviceValues device;
    int gate_setting = 0;
    double total_current_a = 0;
    double voltage_v = 0;
    double water_temp = 0;
    std::array<StringValues, kStrings> strings{};
    int power_supplies = 0;
};

} // namespace prx::sim
