#pragma once
// The numeric entry fields of an order, as the parameter panel and the new-order dialog
// show them: which order value each one edits, its component name in either window (the
// settings section Eingaben configures a field under that name), its caption and the
// limits, initial value, decimals and display format it has before any setting applies.

#include "veklib/NumericFieldSetup.h"

#include <QString>
#include <array>
#include <optional>

namespace prx::store {

enum class OrderField : int {
    Gesamtzykluszahl,
    Lastdauer1,
    Lastdauer2,
    Lastdauer3,
    Lastpause1,
    Lastpause2,
    Lastpause3,
    Laststrom1,
    Laststrom2,
    Laststrom3,
    Kuehltemp1,
    Kuehltemp2,
    Kuehltemp3,
    Zuheizen1,
    Zuheizen2,
    Zuheizen3,
    Messstrom,
    GatespannungMaster,
    GatespannungOff,
    MesspunktMAnfang,
    MesspunktLAnfang,
    GatespannungMax,
    GatespannungMin,
    GatespannungStep,
    EpsilonDtVM,
    OtDeltaI,
    OtVGate,
    OtTc,
    OtVfProz,
    OtIGate,
    UtVGate,
    OtRthProz,
    DeltatVMOt,
    DurchflussMin,
    DurchflussMax,
    DurchflussBtMin,
    DurchflussBtMax,
};

inline constexpr int kOrderFieldCount = static_cast<int>(OrderField::DurchflussBtMax) + 1;

// The parameter panel of the main window or the new-order dialog: a few fields carry
// other component names (and captions) in the dialog.
enum class OrderFormKind { Panel, Dialog };

struct OrderFieldInfo {
    OrderField field;
    const char* panel_name;
    const char* dialog_name;
    const char* caption;        // shown beside the field (UTF-8)
    const char* dialog_caption; // nullptr: the same as in the panel
    double minimum;
    double maximum;
    double value;
    int decimals;
    const char* format; // display format; its last word is the default unit (UTF-8)
    bool integer;       // a whole-number field without decimals and unit
};

const std::array<OrderFieldInfo, kOrderFieldCount>& OrderFields();
const OrderFieldInfo& FieldInfo(OrderField field);

inline constexpr int FieldIndex(OrderField field) {
    return static_cast<int>(field);
}
inline constexpr OrderField FieldAt(int index) {
    return static_cast<OrderField>(index);
}

QString FieldName(OrderField field, OrderFormKind kind);
QString FieldCaption(OrderField field, OrderFormKind kind);
std::optional<OrderField> FieldByName(const QString& name, OrderFormKind kind);

// The built-in set-up of a field in the panel or the dialog, before any setting applies.
NumericFieldSetup BuiltInSetup(OrderField field, OrderFormKind kind);

// The three fields of one per-string value, for string 1..3.
OrderField LastdauerField(int string);
OrderField LastpauseField(int string);
OrderField LaststromField(int string);
OrderField KuehltempField(int string);
OrderField ZuheizenField(int string);

} // namespace prx::store
