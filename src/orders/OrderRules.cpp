/*
 * Applies the entry rules of the order panel and the new-order dialog to a copy of the values. In
 * the panel it limits the pauses and load times and puts load times on the 5 ms grid. In both
 * windows it then enables fields by device kind, mode and heating, swaps reversed min/max pairs,
 * and in mode A copies the master gate voltage to every position. ApplyGridCommand edits one
 * string's positions, and CheckNewOrder checks a new test number.
 */
#include "orders/OrderRules.h"

#include "veklib/NumericFieldSetup.h"
#include "veklib/TextToolkit.h"

#include <cmath>
#include <utility>

namespace prx::store {

namespace {

using model::kPositionCount;
using model::kPositionsPerString;
using model::kStringCount;

constexpr int64_t kGridMs = 5;

// Rounds toward minus infinity for a positive `b`, where `/` would round toward zero: FloorDiv(-7,
// 5) = -((7 + 4) / 5) = -2, while FloorDiv(7, 5) = 1.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

double LimitToRangeOf(double value, const FieldRange& range) {
    return LimitToRange(value, range.minimum, range.maximum);
}

// Indices 1 and 2 are modes B and C, the modes that regulate the gate voltage.
bool IsGateRegulated(int mode_index) {
    return mode_index == 1 || mode_index == 2;
}

// "0s oder <min>s - <max>s": zero switches the string off, anything else must lie in range.
QString ZeroOrRangeHint(double minimum, double maximum) {
    return QStringLiteral("0s oder ") + veklib::FixedText(minimum, 1) + QStringLiteral("s - ") +
           veklib::FixedText(maximum, 1) + QStringLiteral("s");
}

struct Pair {
    OrderField low;
    OrderField high;
};

// The pairs whose lower value must not exceed the upper one. The device flow limits are
// left as typed: a device may be allowed a window the string is not.
constexpr std::array<Pair, 3> kPairs = {{
    {OrderField::GatespannungMin, OrderField::GatespannungMax},
    {OrderField::UtVGate, OrderField::OtVGate},
    {OrderField::DurchflussMin, OrderField::DurchflussMax},
}};

} // namespace

// Works in whole milliseconds. A time already on the 5 ms grid comes back unchanged, and any other
// time is raised to the next grid step: 0.601 s gives 601 ms, floored to 600, so the result is
// 0.605 s. If that step passes a finite maximum, the last step at or below the maximum is used
// instead, so a maximum of 0.603 s gives 0.600 s. The 1e-6 keeps a maximum whose product falls a
// hair below a whole millisecond from losing that millisecond. Non-finite input passes through
// unchanged.
double SnapLoadTime(double seconds, double maximum_s) {
    if (!std::isfinite(seconds)) return seconds;
    const int64_t ms = std::llround(seconds * 1000);
    if (ms % kGridMs == 0) return seconds;
    int64_t snapped = FloorDiv(ms, kGridMs) * kGridMs + kGridMs;
    if (std::isfinite(maximum_s)) {
        const int64_t max_ms = static_cast<int64_t>(std::floor(maximum_s * 1000 + 1e-6));
        if (snapped > max_ms) snapped = FloorDiv(max_ms, kGridMs) * kGridMs;
    }
    return static_cast<double>(snapped) / 1000.0;
}

// Swaps only when low is strictly above high and neither field is being edited, so the values
// being typed are left as they are. Returns whether it swapped. A NaN compares false and is left
// alone.
bool PutPairInOrder(double& low, double& high, bool operator_in_pair) {
    if (operator_in_pair || !(low > high)) return false;
    std::swap(low, high);
    return true;
}

// Only diodes are affected, and only modes 1..3. Mode 0 and any other index stay as they are.
void ForceModeForDeviceKind(PanelValues& values) {
    if (values.device_kind == kDeviceKindDiode && values.mode_index >= 1 && values.mode_index <= 3)
        values.mode_index = 0;
}

// Never changes `input`; the returned state carries the adjusted values. The dialog skips the
// pause and load time rules and keeps those values as given.
PanelState ApplyPanelRules(const PanelRuleInput& input) {
    PanelState state;
    state.values = input.values;
    PanelValues& v = state.values;
    const bool panel = input.kind == OrderFormKind::Panel;
    const OrderSettings& settings = input.settings;

    if (panel) {
        // Pauses: 0 or up to the longest pause the bench accepts.
        const FieldRange pause_range{0, settings.lastpause_max_s};
        const QString pause_hint =
            ZeroOrRangeHint(settings.lastpause_min_s, settings.lastpause_max_s);
        for (int s = 1; s <= kStringCount; ++s) {
            const OrderField f = LastpauseField(s);
            const size_t i = static_cast<size_t>(FieldIndex(f));
            state.ranges[i] = pause_range;
            state.hints[i] = pause_hint;
            v[f] = LimitToRangeOf(v[f], pause_range);
        }
        // Load times: the bench switches in 5 ms steps; 0 means no load on that string.
        const QString load_hint =
            ZeroOrRangeHint(settings.lastdauer_min_s, settings.lastdauer_max_s);
        for (int s = 1; s <= kStringCount; ++s) {
            const OrderField f = LastdauerField(s);
            const size_t i = static_cast<size_t>(FieldIndex(f));
            // The upper limit comes from the caller's range for the field. The lower limit is 0 so
            // that a string can be switched off.
            const FieldRange range{0, input.ranges[i].maximum};
            double t = SnapLoadTime(LimitToRangeOf(v[f], range), range.maximum);
            // Raised to the minimum after snapping. With a minimum of 0.5 s, a typed 0.2 s is
            // already on the grid and becomes 0.5 s, while 0 stays 0.
            if (t > 0 && t < settings.lastdauer_min_s) t = settings.lastdauer_min_s;
            v[f] = t;
            state.ranges[i] = range;
            state.hints[i] = load_hint;
        }
    }

    // Enabling: gate regulation needs a gate and mode B or C.
    state.enabled.fill(true);
    // Every device kind except a diode has a gate. Only gated devices in mode B or C get the
    // regulation fields and the master switch.
    const bool has_gate = v.device_kind != kDeviceKindDiode;
    const bool regulated = has_gate && IsGateRegulated(v.mode_index);
    for (OrderField f : {OrderField::GatespannungMin, OrderField::GatespannungMax,
                         OrderField::GatespannungStep, OrderField::EpsilonDtVM})
        state.enabled[static_cast<size_t>(FieldIndex(f))] = regulated;
    state.master_enabled = regulated;
    for (OrderField f : {OrderField::GatespannungMaster, OrderField::OtIGate, OrderField::UtVGate,
                         OrderField::OtVGate})
        state.enabled[static_cast<size_t>(FieldIndex(f))] = has_gate;
    for (int s = 1; s <= kStringCount; ++s)
        state.enabled[static_cast<size_t>(FieldIndex(ZuheizenField(s)))] = v.heating_on;
    // The dialog offers the mode only for gated devices. The panel always offers it and hides the
    // gate voltage curves instead.
    state.mode_enabled = panel || has_gate;
    state.hide_gate_voltage_curves = panel && !has_gate;

    // A reversed pair stays reversed while either of its fields has focus, and it is put in order
    // on the first call after focus leaves both fields.
    for (const Pair& pair : kPairs) {
        const bool in_pair = input.focused == pair.low || input.focused == pair.high;
        PutPairInOrder(v[pair.low], v[pair.high], in_pair);
    }

    // Mode D gives every position its own gate voltage; mode A drives all at the master's.
    state.gate_column_editable = v.mode_index == 3;
    if (v.mode_index == 0) {
        // lround rounds halves away from zero, so a master of 10000.5 mV writes 10001 to every
        // position.
        const int master = static_cast<int>(std::lround(v[OrderField::GatespannungMaster]));
        for (int p = 1; p <= kPositionCount; ++p)
            v.Row(p).gate_voltage = master;
    }
    return state;
}

// A string outside 1..kStringCount does nothing. Rows are counted within the string but stored by
// absolute position, so string 2 covers positions kPositionsPerString+1 to 2·kPositionsPerString.
void ApplyGridCommand(GridCommand command, int string, PanelValues& values) {
    if (string < 1 || string > kStringCount) return;
    const int offset = (string - 1) * kPositionsPerString;
    // Copied before the loop, so AllLikeFirst spreads the string's first row as it was, channel
    // included.
    const PositionRow first = values.Row(offset + 1);
    for (int row = 1; row <= kPositionsPerString; ++row) {
        PositionRow& r = values.Row(offset + row);
        switch (command) {
        case GridCommand::AllOn:
            r.occupied = true;
            break;
        case GridCommand::AllOff:
            r.occupied = false;
            break;
        case GridCommand::OnePerHeatSink:
            // Even rows of the string are occupied and odd rows are cleared.
            r.occupied = row % 2 == 0;
            break;
        case GridCommand::AllLikeFirst:
            r = first;
            break;
        case GridCommand::DefaultChannels:
            // The channel becomes the position's absolute number.
            r.channel = offset + row;
            break;
        }
    }
}

// Checks completeness before uniqueness, so an empty number reports the incomplete text rather
// than a duplicate. Both sides are trimmed and compared case-insensitively, so " v12 " matches an
// existing "V12". nullopt means the order may be created.
std::optional<QString> CheckNewOrder(const QString& test_number, bool any_occupied,
                                     const QStringList& existing_numbers) {
    const QString number = test_number.trimmed();
    if (number.isEmpty() || !any_occupied) return QString::fromUtf8(kNewOrderIncompleteText);
    for (const QString& existing : existing_numbers) {
        if (existing.trimmed().compare(number, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(kTestNumberExistsText);
    }
    return std::nullopt;
}

} // namespace prx::store
