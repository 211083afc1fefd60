#pragma once
// The rules of the order windows, as pure functions the windows apply: which fields are
// open for input in which regulation mode and device kind, how load times are kept on the
// bench's 5 ms grid, which value pairs are put in order, how the gate-voltage column
// follows the mode, what the position-grid menu does, and when a new order is refused.

#include "orders/OrderField.h"
#include "orders/OrderSettings.h"
#include "orders/PanelValues.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace prx::store {

// Shown in a stop box when the new-order dialog refuses to close.
inline constexpr const char* kNewOrderCheckTitle = "Überprüfung Versuchsdaten";
// Two lines joined by a carriage return.
inline constexpr const char* kNewOrderIncompleteText =
    "Versuchsnr. oder Bauteilbelegung\rnicht angegeben";
inline constexpr const char* kTestNumberExistsText = "Versuchsnr. existiert bereits";

struct FieldRange {
    double minimum = 0;
    double maximum = 0;
    friend bool operator==(const FieldRange&, const FieldRange&) = default;
};

struct PanelRuleInput {
    OrderFormKind kind = OrderFormKind::Panel;
    PanelValues values;
    // The limits each numeric field has now.
    std::array<FieldRange, kOrderFieldCount> ranges{};
    // The numeric field the operator is in, if any: a pair is only put in order once the
    // operator has left both of its fields.
    std::optional<OrderField> focused;
    OrderSettings settings;
};

// What the window shows after the rules ran.
struct PanelState {
    PanelValues values; // corrected values
    std::array<bool, kOrderFieldCount> enabled{};
    bool master_enabled = true;
    bool mode_enabled = true;          // the mode list (closed for diodes in the dialog)
    bool gate_column_editable = false; // column 3 of the position grids
    bool hide_gate_voltage_curves = false;
    // New limits and hints of the fields whose range the rules set (panel only).
    std::array<std::optional<FieldRange>, kOrderFieldCount> ranges{};
    std::array<QString, kOrderFieldCount> hints{};

    bool Enabled(OrderField field) const { return enabled[static_cast<size_t>(FieldIndex(field))]; }
    const std::optional<FieldRange>& Range(OrderField field) const {
        return ranges[static_cast<size_t>(FieldIndex(field))];
    }
    const QString& Hint(OrderField field) const {
        return hints[static_cast<size_t>(FieldIndex(field))];
    }
};

PanelState ApplyPanelRules(const PanelRuleInput& input);

// A load time on the bench's 5 ms grid: raised to the next multiple of 5 ms, but never
// above `maximum_s` (then the largest multiple of 5 ms not above it).
double SnapLoadTime(double seconds, double maximum_s);

// Exchanges `low` and `high` when `high` is below `low`, unless the operator is in one of
// the two fields. True when exchanged.
bool PutPairInOrder(double& low, double& high, bool operator_in_pair);

// A diode has no gate: choosing it in mode B, C or D falls back to mode A.
void ForceModeForDeviceKind(PanelValues& values);

// The pop-up menu of the position grids, acting on the twelve rows of one string.
enum class GridCommand {
    AllOn,           // "Alle ein"
    AllOff,          // "Alle aus"
    OnePerHeatSink,  // "1 Prüfling/KK": rows 2, 4, ... 12 ticked, the others cleared
    AllLikeFirst,    // "Alle wie erster": row 1 copied to rows 2-12
    DefaultChannels, // "Temp Default": channel of each row := its position number
};
void ApplyGridCommand(GridCommand command, int string, PanelValues& values);

// Why a new order cannot be created, or nullopt when it can: no test number (blanks
// count as none) or no occupied position, or a test number that exists already in any
// letter case.
std::optional<QString> CheckNewOrder(const QString& test_number, bool any_occupied,
                                     const QStringList& existing_numbers);

} // namespace prx::store
