/*
 * Holds the fixed table of order entry fields and answers lookups on it. One lookup goes by field,
 * for its info, its component name and its caption in the panel or the dialog. Another goes from a
 * component name back to the field, and a third from a string number to the field of one of the
 * five per-string values. FieldInfo indexes the table by the field's enum value, so the entries
 * must stay in enum order. Most fields have the same name in both windows; the Zuheizen fields and
 * the device flow minimum are spelled differently in the dialog, and the pauses have another
 * dialog caption. BuiltInSetup turns an entry into a numeric field set-up under the name that the
 * chosen window uses.
 */
#include "orders/OrderField.h"

namespace prx::store {

namespace {

using F = OrderField;

// Pause times are seconds in the order, so the dialog's pause fields are set up like the
// panel's: one set of Eingaben keys then fits both windows.
const std::array<OrderFieldInfo, kOrderFieldCount> kFields = {{
    {F::Gesamtzykluszahl, "EdGesamtzykluszahl", "EdGesamtzykluszahl", "Gesamtzykluszahl", nullptr,
     1, 2000000, 5000, 0, "", true},
    {F::Lastdauer1, "EdLastdauer_S1", "EdLastdauer_S1", "Lastdauer", nullptr, 0.5, 300, 0.6, 1,
     ",0.0 s", false},
    {F::Lastdauer2, "EdLastdauer_S2", "EdLastdauer_S2", "Lastdauer", nullptr, 0.5, 300, 0.6, 1,
     ",0.0 s", false},
    {F::Lastdauer3, "EdLastdauer_S3", "EdLastdauer_S3", "Lastdauer", nullptr, 0.5, 300, 0.6, 1,
     ",0.0 s", false},
    {F::Lastpause1, "EdLastPause_S1", "EdLastPause_S1", "Strangpause", "Lastpause", 0, 650, 0.1, 1,
     ",0.0 s", false},
    {F::Lastpause2, "EdLastPause_S2", "EdLastPause_S2", "Strangpause", "Lastpause", 0, 650, 0.1, 1,
     ",0.0 s", false},
    {F::Lastpause3, "EdLastPause_S3", "EdLastPause_S3", "Strangpause", "Lastpause", 0, 650, 0.1, 1,
     ",0.0 s", false},
    {F::Laststrom1, "EdLaststrom_s1", "EdLaststrom_s1", "Laststrom", nullptr, 20, 300, 20, 0,
     ",0 A", false},
    {F::Laststrom2, "EdLaststrom_s2", "EdLaststrom_s2", "Laststrom", nullptr, 20, 300, 20, 0,
     ",0 A", false},
    {F::Laststrom3, "EdLaststrom_s3", "EdLaststrom_s3", "Laststrom", nullptr, 20, 300, 20, 0,
     ",0 A", false},
    {F::Kuehltemp1, "EdKuehltemp_S1", "EdKuehltemp_S1", "Kühltemp", nullptr, 0.5, 300, 0.6, 1,
     ",0 °C", false},
    {F::Kuehltemp2, "EdKuehltemp_S2", "EdKuehltemp_S2", "Kühltemp", nullptr, 0.5, 300, 0.6, 1,
     ",0 °C", false},
    {F::Kuehltemp3, "EdKuehltemp_S3", "EdKuehltemp_S3", "Kühltemp", nullptr, 0.5, 300, 0.6, 1,
     ",0 °C", false},
    {F::Zuheizen1, "edZuheizen_s1", "edZuheizen_1", "zuheizen", nullptr, 0.5, 300, 0.6, 1, ",0 %",
     false},
    {F::Zuheizen2, "edZuheizen_s2", "edZuheizen_2", "zuheizen", nullptr, 0.5, 300, 0.6, 1, ",0 %",
     false},
    {F::Zuheizen3, "edZuheizen_s3", "edZuheizen_3", "zuheizen", nullptr, 0.5, 300, 0.6, 1, ",0 %",
     false},
    {F::Messstrom, "EdMessstrom", "EdMessstrom", "Messstrom", nullptr, 10, 1000, 10, 0, ",0 mA",
     false},
    {F::GatespannungMaster, "EdGatespannung_Master", "EdGatespannung_Master", "V Gate", nullptr,
     100, 20000, 10000, 0, ",0 mV", false},
    {F::GatespannungOff, "EDGatespannung_off", "EDGatespannung_off", "V Gate Off", nullptr, 10, 500,
     50, 0, ",0 mV", false},
    {F::MesspunktMAnfang, "EDMesspunkt_MAnfang", "EDMesspunkt_MAnfang", "Mp MAnfang", nullptr, 10,
     500, 10, 0, ",0 µs", false},
    {F::MesspunktLAnfang, "EDMesspunkt_LAnfang", "EDMesspunkt_LAnfang", "Mp LAnfang", nullptr, 10,
     500, 10, 0, ",0 ms", false},
    {F::GatespannungMax, "EdGatespannung_max", "EdGatespannung_max", "V Gate max.", nullptr, 100,
     20000, 12000, 0, ",0 mV", false},
    {F::GatespannungMin, "EdGateSpannung_Min", "EdGateSpannung_Min", "V Gate min.", nullptr, 100,
     20000, 8500, 0, ",0 mV", false},
    {F::GatespannungStep, "EDGatespannung_Verstellwert", "EDGatespannung_Verstellwert",
     "V Gate Step", nullptr, 10, 500, 50, 0, ",0 mV", false},
    {F::EpsilonDtVM, "EdEpsilonDtVM", "EdEpsilonDtVM", "Epsilon DtVM", nullptr, 1, 10, 2, 0,
     ",0 °C", false},
    {F::OtDeltaI, "EdOT_DeltaI", "EdOT_DeltaI", "Delta I max", nullptr, 1, 1000, 1, 0, ",0 %",
     false},
    {F::OtVGate, "EDOT_VGate", "EDOT_VGate", "V Gate max", nullptr, 10, 20000, 16000, 0, ",0 mV",
     false},
    {F::OtTc, "EdOT_Tc", "EdOT_Tc", "Tc max", nullptr, 0.1, 250, 160, 1, ",0.0 °C;", false},
    {F::OtVfProz, "EdOT_VfProz", "EdOT_VfProz", "VF Anstieg max", nullptr, 0.1, 50, 50, 1, "0.0 %",
     false},
    {F::OtIGate, "EDOT_IGate", "EDOT_IGate", "I Gate max", nullptr, 1, 1000, 1, 1, ",0.0 µA",
     false},
    {F::UtVGate, "EDUT_VGate", "EDUT_VGate", "V Gate min", nullptr, 10, 20000, 10000, 0, ",0 mV",
     false},
    {F::OtRthProz, "EDOT_Rth_Proz", "EDOT_Rth_Proz", "Rth Anstieg max", nullptr, 0.1, 50, 50, 1,
     "0.0 %", false},
    // Captioned by its check box "Delta tVM max", which switches the limit on.
    {F::DeltatVMOt, "EdDeltatVM_OT", "EdDeltatVM_OT", "", nullptr, 1, 100, 1, 1, ",0.0 °C", false},
    {F::DurchflussMin, "EDDurchflussMin", "EDDurchflussMin", "Strang Min.", nullptr, 2, 36, 36, 1,
     "0.0 l/min", false},
    {F::DurchflussMax, "EdDurchflussMax", "EdDurchflussMax", "Max.", nullptr, 2, 36, 36, 1,
     "0.0 l/min", false},
    {F::DurchflussBtMin, "EdDurchfluss_Bt_Min", "EDDurchfluss_Bt_min", "Prüfling Min.", nullptr, 2,
     36, 36, 1, "0.0 l/min", false},
    {F::DurchflussBtMax, "EdDurchfluss_Bt_Max", "EdDurchfluss_Bt_Max", "Max.", nullptr, 2, 36, 36,
     1, "0.0 l/min", false},
}};

// Relies on the three fields of each per-string value standing next to each other in the enum.
// `string` must be 1..3 and is not checked, so any other number lands on a neighbouring field or
// outside the enum. Example: string 2 from Laststrom1 (index 7) gives index 8, which is
// Laststrom2.
OrderField PerString(OrderField first, int string) {
    return FieldAt(FieldIndex(first) + (string - 1));
}

} // namespace

const std::array<OrderFieldInfo, kOrderFieldCount>& OrderFields() {
    return kFields;
}

// Indexes the table directly by enum value without searching, so entry i of kFields must describe
// FieldAt(i).
const OrderFieldInfo& FieldInfo(OrderField field) {
    return kFields[static_cast<size_t>(FieldIndex(field))];
}

// The same field can have two different component names, for example Zuheizen1 is edZuheizen_s1 in
// the panel and edZuheizen_1 in the dialog.
QString FieldName(OrderField field, OrderFormKind kind) {
    const OrderFieldInfo& info = FieldInfo(field);
    return QString::fromUtf8(kind == OrderFormKind::Panel ? info.panel_name : info.dialog_name);
}

// The dialog uses its own caption only where the table has one, so the three pauses read Lastpause
// there instead of Strangpause. The panel always uses the common caption.
QString FieldCaption(OrderField field, OrderFormKind kind) {
    const OrderFieldInfo& info = FieldInfo(field);
    if (kind == OrderFormKind::Dialog && info.dialog_caption != nullptr)
        return QString::fromUtf8(info.dialog_caption);
    return QString::fromUtf8(info.caption);
}

// A linear search that compares the chosen window's component names exactly and case-sensitively.
// The dialog's EDDurchfluss_Bt_min matches only in that spelling. The first match is returned, and
// an unknown name gives nullopt.
std::optional<OrderField> FieldByName(const QString& name, OrderFormKind kind) {
    for (const OrderFieldInfo& info : kFields) {
        if (FieldName(info.field, kind) == name) return info.field;
    }
    return std::nullopt;
}

// Each of these five maps string 1..3 to the matching field of its group through PerString; for
// example, LastpauseField(3) gives Lastpause3.
OrderField LastdauerField(int string) {
    return PerString(OrderField::Lastdauer1, string);
}
OrderField LastpauseField(int string) {
    return PerString(OrderField::Lastpause1, string);
}
OrderField LaststromField(int string) {
    return PerString(OrderField::Laststrom1, string);
}
OrderField KuehltempField(int string) {
    return PerString(OrderField::Kuehltemp1, string);
}
OrderField ZuheizenField(int string) {
    return PerString(OrderField::Zuheizen1, string);
}

// Passes the table's limits, initial value, decimals, format and whole-number flag to the
// name-based overload. Only the component name depends on `kind`, so a field starts out the same
// in both windows apart from the name that the Eingaben settings look it up under.
NumericFieldSetup BuiltInSetup(OrderField field, OrderFormKind kind) {
    const OrderFieldInfo& info = FieldInfo(field);
    return BuiltInSetup(FieldName(field, kind), info.minimum, info.maximum, info.value,
                        info.decimals, QString::fromUtf8(info.format), info.integer);
}

} // namespace prx::store
