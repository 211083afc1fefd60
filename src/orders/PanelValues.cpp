/*
 * Converts between the order record and the plain values the order windows show. OrderToPanel
 * copies each field out and turns the record's codes into list indexes, mapping any code a list
 * cannot show to 0 or -1. PanelToOrder goes back the other way: it rounds the values the record
 * keeps as whole numbers and writes a list pick only when it is a valid index. Both walk strings
 * and positions by their 1-based numbers and reach the arrays through the model's index helpers.
 */
#include "orders/PanelValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prx::store {

namespace {

using model::kPositionCount;
using model::kStringCount;
using model::PositionIndex;
using model::StringIndex;

// Rounds to the nearest whole number with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
// NaN gives 0. Values beyond the int32_t range are clamped first, so 1e12 gives 2147483647 instead
// of overflowing the cast.
int32_t RoundToInt(double value) {
    if (std::isnan(value)) return 0;
    const double limited = std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(std::lround(limited));
}

// True for 0 to count - 1; the callers use it for list indexes and, after subtracting 1, for
// 1-based codes.
bool InList(int index, int count) {
    return index >= 0 && index < count;
}

} // namespace

QChar PanelValues::ModeLetter() const {
    // mode_index 2 gives 'C'; -1 or anything above 3 gives a null character.
    return InList(mode_index, 4) ? QChar(u'A' + mode_index) : QChar();
}

bool PanelValues::AnyOccupied() const {
    return std::any_of(positions.begin(), positions.end(),
                       [](const PositionRow& row) { return row.occupied; });
}

int ModeIndexOf(QChar letter) {
    // Distance of the letter from 'A' after model::RegulationLetter: 'D' gives 3, while 'E' gives
    // 4 and is reported as -1, as is anything before 'A'.
    const int index = model::RegulationLetter(letter).unicode() - u'A';
    return InList(index, 4) ? index : -1;
}

PanelValues OrderToPanel(const model::TVersuchskopfDaten& order) {
    PanelValues v;
    v[OrderField::Gesamtzykluszahl] = order.gesamtzyklusanzahl;
    for (int s = 1; s <= kStringCount; ++s) {
        const size_t i = StringIndex(s);
        v[LastdauerField(s)] = order.lastdauer[i];
        v[LastpauseField(s)] = order.lastpause[i];
        v[LaststromField(s)] = order.laststrom[i];
        v[KuehltempField(s)] = order.kuehltemperatur[i];
        v[ZuheizenField(s)] = order.zuheizen_leistung[i];
    }
    v[OrderField::Messstrom] = order.messstrom;
    v[OrderField::GatespannungMaster] = order.gatespannung;
    v[OrderField::GatespannungOff] = order.gatespannung_off;
    v[OrderField::MesspunktMAnfang] = order.messpunkt_manfang;
    v[OrderField::MesspunktLAnfang] = order.messpunkt_lanfang;
    v[OrderField::GatespannungMax] = order.gatespannung_max;
    v[OrderField::GatespannungMin] = order.gatespannung_min;
    v[OrderField::GatespannungStep] = order.gatespannungregelgroesse;
    v[OrderField::EpsilonDtVM] = order.delta_tvm_epsilon;
    v[OrderField::OtDeltaI] = order.delta_i_ot;
    v[OrderField::OtVGate] = order.vgate_ot;
    v[OrderField::OtTc] = order.tc_ot;
    v[OrderField::OtVfProz] = order.vfanstieg_proz_ot;
    v[OrderField::OtIGate] = order.igate_ot;
    v[OrderField::UtVGate] = order.vgate_ut;
    v[OrderField::OtRthProz] = order.rth_anstieg_proz_ot;
    v[OrderField::DeltatVMOt] = order.delta_tvm_ot;
    v[OrderField::DurchflussMin] = order.durchfluss_ut;
    v[OrderField::DurchflussMax] = order.durchfluss_ot;
    v[OrderField::DurchflussBtMin] = order.durchfluss_ut_teil;
    v[OrderField::DurchflussBtMax] = order.durchfluss_ot_teil;

    // Only codes 1 to 3 are kept: bauteilart 0 or 4 becomes 0, which leaves the kind list without
    // a selection.
    v.device_kind = InList(order.bauteilart - 1, 3) ? order.bauteilart : 0;
    v.mode_index = ModeIndexOf(order.regelung);
    // Kept even when mode_index is -1, so the form can still show a letter the list does not
    // offer.
    v.order_mode_letter = order.regelung;
    // Codes 0 to 2 are used as list indexes as they are; any other code becomes -1, no selection.
    v.cooling_index = InList(order.wasserkuehlung, 3) ? order.wasserkuehlung : -1;
    v.chip_temperature_index =
        InList(order.tempdioden_verwenden, 3) ? order.tempdioden_verwenden : -1;
    const bool master_matters = model::RegulatesGateVoltage(order.regelung);
    // master_bt counts from 1, so master_bt 7 becomes index 6, the entry "11". When master_bt is
    // out of range, or model::RegulatesGateVoltage is false for the letter, the first entry is
    // shown.
    v.master_index =
        master_matters && InList(order.master_bt - 1, kMasterDeviceCount) ? order.master_bt - 1 : 0;
    v.limits_active = order.grenzen_aktiv;
    v.delta_tvm_check = order.delta_tvm_kontrolle;
    v.flow_check = order.durchflusskontrolle;
    v.heating_on = order.zuheizen;
    v.finished = order.abgeschlossen;
    v.test_number = order.versuchsnr;
    v.device_type = order.bauteiltyp;
    v.operator_name = order.bediener;
    v.history = order.kommentar;
    v.revision_date = order.aenderungsstand;
    v.cycles_so_far = order.anzahlzyklenbisher;
    v.record_count = order.anzahldatensaetze;
    for (int p = 1; p <= kPositionCount; ++p) {
        const size_t i = PositionIndex(p);
        // Each row gathers the occupation, temperature channel and gate voltage of one position
        // from three parallel arrays.
        v.Row(p) = {order.belegung_aktuell[i], order.tempzuordnung[i], order.gatespannungen_bt[i]};
    }
    v.bond_wires = order.bonddraht;
    return v;
}

void PanelToOrder(const PanelValues& v, OrderFormKind kind, model::TVersuchskopfDaten& order) {
    // A field holding 1234.6 is stored as 1235.
    order.gesamtzyklusanzahl = RoundToInt(v[OrderField::Gesamtzykluszahl]);
    for (int s = 1; s <= kStringCount; ++s) {
        const size_t i = StringIndex(s);
        order.lastdauer[i] = v[LastdauerField(s)];
        order.lastpause[i] = v[LastpauseField(s)];
        order.laststrom[i] = v[LaststromField(s)];
        order.kuehltemperatur[i] = RoundToInt(v[KuehltempField(s)]);
        order.zuheizen_leistung[i] = RoundToInt(v[ZuheizenField(s)]);
    }
    order.messstrom = v[OrderField::Messstrom];
    order.gatespannung = RoundToInt(v[OrderField::GatespannungMaster]);
    order.gatespannung_off = RoundToInt(v[OrderField::GatespannungOff]);
    order.messpunkt_manfang = RoundToInt(v[OrderField::MesspunktMAnfang]);
    order.messpunkt_lanfang = RoundToInt(v[OrderField::MesspunktLAnfang]);
    order.gatespannung_max = RoundToInt(v[OrderField::GatespannungMax]);
    order.gatespannung_min = RoundToInt(v[OrderField::GatespannungMin]);
    order.gatespannungregelgroesse = RoundToInt(v[OrderField::GatespannungStep]);
    order.delta_tvm_epsilon = v[OrderField::EpsilonDtVM];
    order.delta_i_ot = v[OrderField::OtDeltaI];
    order.vgate_ot = v[OrderField::OtVGate];
    order.tc_ot = v[OrderField::OtTc];
    order.vfanstieg_proz_ot = v[OrderField::OtVfProz];
    order.igate_ot = v[OrderField::OtIGate];
    order.vgate_ut = v[OrderField::UtVGate];
    order.rth_anstieg_proz_ot = v[OrderField::OtRthProz];
    order.delta_tvm_ot = v[OrderField::DeltatVMOt];
    order.durchfluss_ut = v[OrderField::DurchflussMin];
    order.durchfluss_ot = v[OrderField::DurchflussMax];
    order.durchfluss_ut_teil = v[OrderField::DurchflussBtMin];
    order.durchfluss_ot_teil = v[OrderField::DurchflussBtMax];

    // bauteilart is written only for 1 to 3; device_kind 0 keeps the record's kind.
    if (InList(v.device_kind - 1, 3)) order.bauteilart = v.device_kind;
    // mode_index -1 keeps the record's letter, so an order in mode E or F keeps its mode.
    if (InList(v.mode_index, 4)) order.regelung = v.ModeLetter();
    if (InList(v.cooling_index, 3)) order.wasserkuehlung = v.cooling_index;
    if (kind == OrderFormKind::Panel && InList(v.chip_temperature_index, 3))
        order.tempdioden_verwenden = v.chip_temperature_index;
    // Index 6 is stored as master_bt 7, the reverse of OrderToPanel.
    if (InList(v.master_index, kMasterDeviceCount)) order.master_bt = v.master_index + 1;
    order.grenzen_aktiv = v.limits_active;
    order.delta_tvm_kontrolle = v.delta_tvm_check;
    order.durchflusskontrolle = v.flow_check;
    order.zuheizen = v.heating_on;
    // Blanks around the number are dropped, so "  V12 " is stored as "V12".
    if (kind == OrderFormKind::Dialog) order.versuchsnr = v.test_number.trimmed();
    order.bauteiltyp = v.device_type;
    order.bediener = v.operator_name;
    order.kommentar = v.history;
    for (int p = 1; p <= kPositionCount; ++p) {
        const size_t i = PositionIndex(p);
        const PositionRow& row = v.Row(p);
        order.belegung_aktuell[i] = row.occupied;
        // Channel 300 is stored as 44, since only its low 8 bits are kept.
        order.tempzuordnung[i] = static_cast<uint8_t>(row.channel & 0xFF);
        order.gatespannungen_bt[i] = row.gate_voltage;
    }
    order.bonddraht = v.bond_wires;
}

} // namespace prx::store
