#pragma once
// What the station registers at the controller for one test: the parameters of "P", the
// gate values of "G", the reference values of "L", the calibration curves of "C" and the
// device list of a run command ("V", "S", "K").

#include "sim/BenchTypes.h"

#include <QList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace prx::sim {

struct OrderParameters {
    static constexpr int kFieldCount = 45;

    int key = 0;
    int total_cycles = 0; // 0: run until stopped
    int cycles_so_far = 0;
    int record_count = 0;
    int cooling_system = 0;
    std::array<double, kStrings> coolant_c{25, 25, 25};
    std::array<double, kStrings> heating_w{};
    std::array<double, kStrings> load_current_a{};
    double measuring_current_ma = 100;
    std::array<double, kStrings> load_s{};
    std::array<double, kStrings> pause_s{};
    bool limits_active = false;
    double tc_limit_c = 0;
    double vf_rise_limit_pct = 0;  // 0: not monitored
    double rth_rise_limit_pct = 0; // 0: not monitored
    QList<qint64> fields;          // every field as received

    // From the 45 integer fields of "P"; nothing when there are not exactly 45.
    static std::optional<OrderParameters> FromFields(const QList<qint64>& fields);
};

struct GateSettings {
    static constexpr int kFieldCount = 42;

    int key = 0;
    int master_position = 0;
    std::array<int, kPositions> gate_mv{};
    int max_mv = 0, min_mv = 0, step_mv = 0, off_mv = 0;

    static std::optional<GateSettings> FromFields(const QList<qint64>& fields);
};

struct ReferenceValues {
    double rth_a = 0, rth_b = 0, vf_end = 0; // 0: not known
};

struct References {
    static constexpr int kFieldCount = 1 + 3 * kPositions;

    int key = 0;
    std::array<ReferenceValues, kPositions> positions{};

    static std::optional<References> FromFields(const QList<qint64>& fields);
};

// (temperature °C, voltage mV) pairs of one position in the order the station sent them.
using CurvePoints = std::vector<std::pair<double, double>>;

struct CurveCommand {
    static constexpr int kMaxPoints = 50;

    int key = 0;
    int position = 0;
    CurvePoints points;

    // Field 3 is the point count n; exactly 3 + 2n fields, at most 50 points, position 1-36.
    static std::optional<CurveCommand> FromFields(const QList<qint64>& fields);
};

// Orders points by ascending voltage; points of equal voltage keep their order.
void SortByVoltage(CurvePoints& points);

// Temperature belonging to `voltage` on a calibration curve sorted by voltage: linear
// between the two neighbouring points, extended linearly beyond the ends. Nothing with
// fewer than 2 points.
std::optional<double> TemperatureFromCurve(const CurvePoints& points, double voltage);

struct RunProfile {
    static constexpr int kFieldCount = 2 + 2 * kPositions;

    int key = 0;
    int regulation_mode = 0;
    std::array<int, kPositions> types{};    // 0: position not occupied
    std::array<int, kPositions> channels{}; // temperature channel per position

    bool AnyOccupied() const;
    // From the type and channel lists starting at field `first` (1-based).
    static bool ReadLists(const QList<qint64>& fields, int first, RunProfile& profile);
    static std::optional<RunProfile> FromFields(const QList<qint64>& fields);
};

struct CalibrationProfile {
    static constexpr int kFieldCount = 9 + 2 * kPositions;

    int key = 0;
    double start_c = 0, step_c = 0, end_c = 0;
    double tau_s = 0;
    double cycle_s = 0;
    int max_temp_difference = 0;
    int single_offset_pct = 0;
    bool use_single = false;
    RunProfile devices;

    static std::optional<CalibrationProfile> FromFields(const QList<qint64>& fields);
};

} // namespace prx::sim
