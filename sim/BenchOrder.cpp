/*
 * Turns the station's integer field lists into the order structures: test parameters, gate values,
 * references, calibration curves, run profiles and calibration profiles. Each FromFields checks
 * the field count before reading anything and returns nothing on a mismatch. Fields are then read
 * by their 1-based number through F and scaled from tenths, millionths or thousandths into the
 * units the bench uses. ReadLists is shared by run and calibration profiles. TemperatureFromCurve
 * expects points that SortByVoltage has already ordered.
 */
#include "sim/BenchOrder.h"

#include <algorithm>

namespace prx::sim {

namespace {

// Field n (from 1) of an integer list.
qint64 F(const QList<qint64>& fields, int n) {
    // Callers check the field count first, so n stays within 1..size here.
    return fields.at(n - 1);
}
double Tenths(const QList<qint64>& fields, int n) {
    // A field of 255 reads as 25.5.
    return F(fields, n) / 10.0;
}

} // namespace

std::optional<OrderParameters> OrderParameters::FromFields(const QList<qint64>& fields) {
    // The whole list is kept in p.fields, including fields that are not read into members.
    if (fields.size() != kFieldCount) return std::nullopt;
    OrderParameters p;
    p.fields = fields;
    p.key = static_cast<int>(F(fields, 1));
    p.total_cycles = static_cast<int>(F(fields, 2));
    p.cycles_so_far = static_cast<int>(F(fields, 3));
    p.record_count = static_cast<int>(F(fields, 4));
    p.cooling_system = static_cast<int>(F(fields, 5));
    // Per string s: coolant from fields 7-9, heating 10-12, load current 13-15, load time 19-21,
    // pause 22-24. Field 16 is read once, below.
    for (int s = 0; s < kStrings; ++s) {
        p.coolant_c[s] = Tenths(fields, 7 + s);
        p.heating_w[s] = Tenths(fields, 10 + s);
        p.load_current_a[s] = Tenths(fields, 13 + s);
        p.load_s[s] = Tenths(fields, 19 + s);
        p.pause_s[s] = Tenths(fields, 22 + s);
    }
    p.measuring_current_ma = static_cast<double>(F(fields, 16));
    // Any nonzero value turns the limits on.
    p.limits_active = F(fields, 30) != 0;
    p.tc_limit_c = Tenths(fields, 32);
    // Rise limits arrive as whole percent, not tenths.
    p.vf_rise_limit_pct = static_cast<double>(F(fields, 36));
    p.rth_rise_limit_pct = static_cast<double>(F(fields, 38));
    return p;
}

std::optional<GateSettings> GateSettings::FromFields(const QList<qint64>& fields) {
    if (fields.size() != kFieldCount) return std::nullopt;
    GateSettings g;
    g.key = static_cast<int>(F(fields, 1));
    g.master_position = static_cast<int>(F(fields, 2));
    // Position k's gate value is field 3 + k, so the 36 positions fill fields 3-38, followed by
    // the four gate bounds in 39-42.
    for (int k = 0; k < kPositions; ++k)
        g.gate_mv[k] = static_cast<int>(F(fields, 3 + k));
    g.max_mv = static_cast<int>(F(fields, 39));
    g.min_mv = static_cast<int>(F(fields, 40));
    g.step_mv = static_cast<int>(F(fields, 41));
    g.off_mv = static_cast<int>(F(fields, 42));
    return g;
}

std::optional<References> References::FromFields(const QList<qint64>& fields) {
    if (fields.size() != kFieldCount) return std::nullopt;
    References r;
    r.key = static_cast<int>(F(fields, 1));
    for (int k = 0; k < kPositions; ++k) {
        // Three fields per position, starting at 2 + 3k; for position 1 these are fields 2, 3 and
        // 4. Rth arrives in millionths (1500 gives 0.0015) and VF end in tenths.
        r.positions[k].rth_a = F(fields, 2 + 3 * k) / 1e6;
        r.positions[k].rth_b = F(fields, 3 + 3 * k) / 1e6;
        r.positions[k].vf_end = F(fields, 4 + 3 * k) / 10.0;
    }
    return r;
}

std::optional<CurveCommand> CurveCommand::FromFields(const QList<qint64>& fields) {
    // Three fields are needed to read the point count in field 3.
    if (fields.size() < 3) return std::nullopt;
    const qint64 n = F(fields, 3);
    // n points need exactly 3 + 2n fields (n = 2 gives 7). A negative count or more than 50 points
    // is rejected.
    if (n < 0 || n > kMaxPoints || fields.size() != 3 + 2 * n) return std::nullopt;
    CurveCommand c;
    c.key = static_cast<int>(F(fields, 1));
    c.position = static_cast<int>(F(fields, 2));
    // The position is checked after the key is read, and the whole command fails when it lies
    // outside 1..36.
    if (c.position < 1 || c.position > kPositions) return std::nullopt;
    for (int i = 0; i < n; ++i) {
        // Each point is a (temperature, voltage) pair from fields 4 + 2i and 5 + 2i, both given in
        // tenths.
        c.points.emplace_back(F(fields, 4 + 2 * i) / 10.0, F(fields, 5 + 2 * i) / 10.0);
    }
    return c;
}

void SortByVoltage(CurvePoints& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
}

std::optional<double> TemperatureFromCurve(const CurvePoints& points, double voltage) {
    if (points.size() < 2) return std::nullopt;
    // No sorting happens here; the caller must have ordered the points by voltage.
    const CurvePoints& sorted = points;
    // Choose the segment around the voltage, or the outermost one beyond the ends.
    std::size_t upper = 1;
    // Example with voltages 400, 500, 600 at 125, 75 and 25 °C: 550 mV stops at upper = 2 and
    // gives 50 °C. 300 mV keeps upper = 1 and extrapolates to 175 °C.
    while (upper + 1 < sorted.size() && sorted[upper].second < voltage)
        ++upper;
    const auto& [t0, u0] = sorted[upper - 1];
    const auto& [t1, u1] = sorted[upper];
    // Two points at the same voltage would divide by zero, so their mean temperature is used
    // instead.
    if (u1 == u0) return 0.5 * (t0 + t1);
    return t0 + (voltage - u0) * (t1 - t0) / (u1 - u0);
}

bool RunProfile::AnyOccupied() const {
    return std::any_of(types.begin(), types.end(), [](int t) { return t != 0; });
}

bool RunProfile::ReadLists(const QList<qint64>& fields, int first, RunProfile& profile) {
    // The type list and the channel list need 72 fields after first - 1; for first = 3 that is 74,
    // RunProfile's full count.
    if (fields.size() < first - 1 + 2 * kPositions) return false;
    for (int k = 0; k < kPositions; ++k) {
        const qint64 type = F(fields, first + k);
        const qint64 channel = F(fields, first + kPositions + k);
        // A bad entry returns false with the earlier positions already written into profile.
        if (type < 0 || type > 9 || channel < 0) return false;
        profile.types[k] = static_cast<int>(type);
        profile.channels[k] = static_cast<int>(channel);
    }
    return true;
}

std::optional<RunProfile> RunProfile::FromFields(const QList<qint64>& fields) {
    if (fields.size() != kFieldCount) return std::nullopt;
    RunProfile p;
    p.key = static_cast<int>(F(fields, 1));
    p.regulation_mode = static_cast<int>(F(fields, 2));
    if (!ReadLists(fields, 3, p)) return std::nullopt;
    return p;
}

std::optional<CalibrationProfile> CalibrationProfile::FromFields(const QList<qint64>& fields) {
    if (fields.size() != kFieldCount) return std::nullopt;
    CalibrationProfile c;
    c.key = static_cast<int>(F(fields, 1));
    // Start, step and end are whole degrees. Tau is in tenths of a second, and the cycle time in
    // milliseconds becomes seconds.
    c.start_c = static_cast<double>(F(fields, 2));
    c.step_c = static_cast<double>(F(fields, 3));
    c.end_c = static_cast<double>(F(fields, 4));
    c.tau_s = Tenths(fields, 5);
    c.cycle_s = F(fields, 6) / 1000.0;
    c.max_temp_difference = static_cast<int>(F(fields, 7));
    c.single_offset_pct = static_cast<int>(F(fields, 8));
    c.use_single = F(fields, 9) != 0;
    // The device lists start at field 10, so 9 + 72 = 81 fields, and they carry the calibration's
    // key.
    c.devices.key = c.key;
    if (!RunProfile::ReadLists(fields, 10, c.devices)) return std::nullopt;
    return c;
}

} // namespace prx::sim
