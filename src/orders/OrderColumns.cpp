/*
 * Describes the AUFTRAEGE columns the station uses: name, Firebird type and text length, where
 * each column's position in kColumns is its index. Callers pass vectors of indices. ColumnList
 * gives the SQL column names, OrderParamFields gives the parameter layout, and BindOrderColumns
 * fills that layout from an order header. Passing the same vector to all three keeps names and
 * values aligned. Reading uses the full table order: OrderRowTypes describes the output row, and
 * ReadOrderRow maps it into TVersuchskopfDaten, filling in values for rows written before the
 * later columns existed.
 */
#include "orders/OrderColumns.h"

#include "model/PackedPositions.h"

#include <QStringList>
#include <cmath>

namespace prx::store {

namespace {

using model::TVersuchskopfDaten;

// Short type aliases keep each table row on a single line.
constexpr db::FbType I = db::FbType::Int32;
constexpr db::FbType D = db::FbType::Double;
constexpr db::FbType T = db::FbType::Text;
constexpr db::FbType TS = db::FbType::Timestamp;

// An entry's position must match its index constant (kAuftragkey, kVersuchsnr and the rest) used
// below. Inserting or reordering entries shifts every index after that point. The text length is 0
// for columns that are not text.
const std::array<OrderColumnInfo, kOrderColumnCount> kColumns = {{
    {"AUFTRAGKEY", I, 0},
    {"VERSUCHSNR", T, 40},
    {"BAUTEILTYP", T, 40},
    {"AENDERUNGSSTAND", TS, 0},
    {"DATENPFAD", T, 80},
    {"KOMMENTAR", T, 4000},
    {"BEDIENER", T, 40},
    {"BAUTEILART", I, 0},
    {"RTH_BERECHNUNG", I, 0},
    {"GESAMTZYKLUSANZAHL", I, 0},
    {"REGELUNG", T, 1},
    {"BELEGUNG", T, 36},
    {"BELEGUNG_AKTUELL", T, 36},
    {"TEMPZUORDNUNG", T, 144},
    {"WASSERKUEHLUNG", I, 0},
    {"BELASTUNG_OHNEKUEHLUNG", I, 0},
    {"KUEHLTEMPERATUR_S1", D, 0},
    {"KUEHLTEMPERATUR_S2", D, 0},
    {"KUEHLTEMPERATUR_S3", D, 0},
    {"LASTSTROM1", D, 0},
    {"MESSSTROM", D, 0},
    {"GATESPANNUNG", D, 0},
    {"GATESPANNUNGEN_BT", T, 360},
    {"MASTER_BT", I, 0},
    {"GATESPANNUNG_MIN", D, 0},
    {"GATESPANNUNG_MAX", D, 0},
    {"GATESPANNUNGREGELGROESSE", D, 0},
    {"GATESPANNUNG_OFF", D, 0},
    {"MESSPUNKT_MANFANG", I, 0},
    {"MESSPUNKT_LANFANG", I, 0},
    {"LASTDAUER_S1", D, 0},
    {"LASTDAUER_S2", D, 0},
    {"LASTDAUER_S3", D, 0},
    {"GRENZEN_AKTIV", I, 0},
    {"DELTA_I_OT", D, 0},
    {"TC_OT", D, 0},
    {"IGATE_OT", D, 0},
    {"VGATE_OT", D, 0},
    {"VGATE_UT", D, 0},
    {"VFANSTIEG_PROZ_OT", D, 0},
    {"RTH_ANSTIEG_PROZ_OT", D, 0},
    {"DELTA_TVM_OT", D, 0},
    {"DELTA_TVM_KONTROLLE", I, 0},
    {"DELTA_TVM_EPSILON", D, 0},
    {"DURCHFLUSSKONTROLLE", I, 0},
    {"DURCHFLUSS_UT", D, 0},
    {"DURCHFLUSS_OT", D, 0},
    {"DURCHFLUSS_OT_TEIL", D, 0},
    {"DURCHFLUSS_UT_TEIL", D, 0},
    {"VERSUCHSSTART", TS, 0},
    {"VERSUCHSSTATUS", I, 0},
    {"VERSUCHSSTATUSTEXT", T, 40},
    {"ANZAHLDATENSAETZE", I, 0},
    {"ANZAHLZYKLENBISHER", I, 0},
    {"ZUHEIZEN", I, 0},
    {"ZUHEIZEN_01_06", D, 0},
    {"ZUHEIZEN_11_16", D, 0},
    {"ZUHEIZEN_21_26", D, 0},
    {"TEMPDIODEN_VERWENDEN", I, 0},
    {"LASTSTROM2", D, 0},
    {"LASTSTROM3", D, 0},
    {"LASTPAUSE1", D, 0},
    {"LASTPAUSE2", D, 0},
    {"LASTPAUSE3", D, 0},
}};

// The old rows' fallback value of a pause time.
constexpr double kOldRowPause = 0.1;

// A NULL column reads as 0. DoubleOf does the same with 0.0.
int32_t IntOf(const db::FbMessage& row, int c) {
    return row.IsNull(c) ? 0 : static_cast<int32_t>(row.Int(c));
}
double DoubleOf(const db::FbMessage& row, int c) {
    return row.IsNull(c) ? 0.0 : row.Double(c);
}
// Float columns that hold whole numbers (mV, °C, %) are read to the nearest integer.
int32_t RoundedOf(const db::FbMessage& row, int c) {
    // std::llround rounds halves away from zero: 24.6 gives 25, 24.5 gives 25 and -0.5 gives -1. A
    // NULL becomes 0.
    return static_cast<int32_t>(std::llround(DoubleOf(row, c)));
}
bool FlagOf(const db::FbMessage& row, int c) {
    // Only exactly 1 counts as set, so 2, 0 and NULL all read as false.
    return IntOf(row, c) == 1;
}

} // namespace

const std::array<OrderColumnInfo, kOrderColumnCount>& OrderColumns() {
    return kColumns;
}

// Names are joined in the order of the given indices: {0, 1} gives "AUFTRAGKEY, VERSUCHSNR".
QString ColumnList(const std::vector<int>& columns) {
    QStringList names;
    for (int c : columns)
        names << QLatin1String(kColumns[c].name);
    return names.join(QStringLiteral(", "));
}

// Indices 0 to kOrderColumnCount-1 in table order. This matches the output layout of
// OrderRowTypes, which ReadOrderRow expects.
std::vector<int> AllOrderColumns() {
    std::vector<int> columns(kOrderColumnCount);
    for (int c = 0; c < kOrderColumnCount; ++c)
        columns[c] = c;
    return columns;
}

// Four columns are always left out. BELEGUNG is also left out when an existing order is saved, so
// an update keeps the stored occupancy and only a new row writes it. A new row therefore has
// kOrderColumnCount-4 columns and an update has kOrderColumnCount-5.
std::vector<int> SavedOrderColumns(bool is_new) {
    std::vector<int> columns;
    for (int c = 0; c < kOrderColumnCount; ++c) {
        if (c == kAuftragkey || c == kRthBerechnung || c == kBelastungOhnekuehlung ||
            c == kVersuchsstatustext)
            continue;
        if (c == kBelegung && !is_new) continue;
        columns.push_back(c);
    }
    return columns;
}

// One type per table entry, in table order, describing a row read with every column.
std::vector<db::FbType> OrderRowTypes() {
    std::vector<db::FbType> types;
    for (const OrderColumnInfo& info : kColumns)
        types.push_back(info.type);
    return types;
}

// `row` must have the OrderRowTypes layout. RTH_BERECHNUNG, BELASTUNG_OHNEKUEHLUNG and
// VERSUCHSSTATUSTEXT are read but not used.
void ReadOrderRow(const db::FbMessage& row, TVersuchskopfDaten& h) {
    h.auftragkey = IntOf(row, kAuftragkey);
    h.versuchsnr = row.Text(kVersuchsnr);
    h.bauteiltyp = row.Text(kBauteiltyp);
    h.aenderungsstand = row.Timestamp(kAenderungsstand);
    h.datenpfad = row.Text(kDatenpfad);
    h.kommentar = row.Text(kKommentar);
    h.bediener = row.Text(kBediener);
    h.bauteilart = IntOf(row, kBauteilart);
    h.gesamtzyklusanzahl = IntOf(row, kGesamtzyklusanzahl);
    const QString regelung = row.Text(kRegelung);
    // An empty or NULL REGELUNG becomes 'A'; otherwise only its first character goes through
    // RegulationLetter.
    h.regelung = regelung.isEmpty() ? QChar(u'A') : model::RegulationLetter(regelung[0]);
    h.wasserkuehlung = IntOf(row, kWasserkuehlung);
    h.kuehltemperatur = {RoundedOf(row, kKuehltemperaturS1), RoundedOf(row, kKuehltemperaturS2),
                         RoundedOf(row, kKuehltemperaturS3)};
    h.messstrom = DoubleOf(row, kMessstrom);
    h.gatespannung = RoundedOf(row, kGatespannung);
    h.gatespannung_min = RoundedOf(row, kGatespannungMin);
    h.gatespannung_max = RoundedOf(row, kGatespannungMax);
    h.gatespannungregelgroesse = RoundedOf(row, kGatespannungregelgroesse);
    h.gatespannung_off = RoundedOf(row, kGatespannungOff);
    h.messpunkt_manfang = IntOf(row, kMesspunktManfang);
    h.messpunkt_lanfang = IntOf(row, kMesspunktLanfang);
    h.lastdauer = {DoubleOf(row, kLastdauerS1), DoubleOf(row, kLastdauerS2),
                   DoubleOf(row, kLastdauerS3)};
    h.grenzen_aktiv = FlagOf(row, kGrenzenAktiv);
    h.delta_i_ot = DoubleOf(row, kDeltaIOt);
    h.tc_ot = DoubleOf(row, kTcOt);
    h.igate_ot = DoubleOf(row, kIgateOt);
    h.vgate_ot = DoubleOf(row, kVgateOt);
    h.vgate_ut = DoubleOf(row, kVgateUt);
    h.vfanstieg_proz_ot = DoubleOf(row, kVfanstiegProzOt);
    h.rth_anstieg_proz_ot = DoubleOf(row, kRthAnstiegProzOt);
    h.delta_tvm_ot = DoubleOf(row, kDeltaTvmOt);
    h.delta_tvm_kontrolle = FlagOf(row, kDeltaTvmKontrolle);
    h.delta_tvm_epsilon = DoubleOf(row, kDeltaTvmEpsilon);
    h.durchflusskontrolle = FlagOf(row, kDurchflusskontrolle);
    h.durchfluss_ut = DoubleOf(row, kDurchflussUt);
    h.durchfluss_ot = DoubleOf(row, kDurchflussOt);
    h.durchfluss_ot_teil = DoubleOf(row, kDurchflussOtTeil);
    h.durchfluss_ut_teil = DoubleOf(row, kDurchflussUtTeil);
    h.versuchsstart = row.Timestamp(kVersuchsstart);
    // Any status above 0 counts as concluded; saving writes it back as 1 or 0.
    h.abgeschlossen = IntOf(row, kVersuchsstatus) > 0;
    h.anzahldatensaetze = IntOf(row, kAnzahldatensaetze);
    h.anzahlzyklenbisher = IntOf(row, kAnzahlzyklenbisher);
    h.zuheizen = FlagOf(row, kZuheizen);
    h.zuheizen_leistung = {RoundedOf(row, kZuheizen0106), RoundedOf(row, kZuheizen1116),
                           RoundedOf(row, kZuheizen2126)};
    h.tempdioden_verwenden = IntOf(row, kTempdiodenVerwenden);

    // Rows from before the per-string currents and pauses existed: the missing currents
    // follow string 1; the pauses become 0.1 s where the (raw) currents differ, as the
    // bench then switched strings with that pause.
    const double current1 = DoubleOf(row, kLaststrom1);
    // raw2 and raw3 are 0 for NULL columns. Take LASTSTROM1 = 20 with LASTSTROM2 and LASTSTROM3
    // NULL: the currents become {20, 20, 20}, but since 20 differs from the raw 0 the pauses
    // become {0.1, 0.1, 0.1}.
    const double raw2 = DoubleOf(row, kLaststrom2);
    const double raw3 = DoubleOf(row, kLaststrom3);
    h.laststrom = {current1, row.IsNull(kLaststrom2) ? current1 : raw2,
                   row.IsNull(kLaststrom3) ? current1 : raw3};
    // Only LASTPAUSE1 marks an old row. When it is set, a NULL LASTPAUSE2 or LASTPAUSE3 reads as
    // 0.
    if (row.IsNull(kLastpause1)) {
        const double pause = (current1 != raw2 || raw2 != raw3) ? kOldRowPause : 0.0;
        h.lastpause = {pause, pause, pause};
    } else {
        h.lastpause = {DoubleOf(row, kLastpause1), DoubleOf(row, kLastpause2),
                       DoubleOf(row, kLastpause3)};
    }

    h.master_bt = IntOf(row, kMasterBt);
    // The packed text columns are unpacked by the model helpers, the reverse of the Pack calls in
    // BindOrderColumns.
    h.gatespannungen_bt = model::UnpackGateVoltages(row.Text(kGatespannungenBt));
    h.tempzuordnung = model::UnpackChannels(row.Text(kTempzuordnung));
    h.belegung_aktuell = model::UnpackOccupancy(row.Text(kBelegungAktuell));
    h.belegung = model::UnpackOccupancy(row.Text(kBelegung));
}

// Each text field carries its table length, such as 4000 for KOMMENTAR and 1 for REGELUNG; other
// types carry 0.
std::vector<db::FbField> OrderParamFields(const std::vector<int>& columns) {
    std::vector<db::FbField> fields;
    for (int c : columns)
        fields.push_back({kColumns[c].type, kColumns[c].text_length});
    return fields;
}

// `p` must be built from OrderParamFields of the same vector. Parameter i takes the value of
// column columns[i]: {1, 3} binds VERSUCHSNR to 0 and AENDERUNGSSTAND to 1.
void BindOrderColumns(const TVersuchskopfDaten& h, const std::vector<int>& columns,
                      db::FbMessage& p) {
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        switch (columns[i]) {
        case kAuftragkey:
            p.SetInt(i, h.auftragkey);
            break;
        case kVersuchsnr:
            p.SetText(i, h.versuchsnr);
            break;
        case kBauteiltyp:
            p.SetText(i, h.bauteiltyp);
            break;
        case kAenderungsstand:
            p.SetTimestamp(i, h.aenderungsstand);
            break;
        case kDatenpfad:
            p.SetText(i, h.datenpfad);
            break;
        case kKommentar:
            p.SetText(i, h.kommentar);
            break;
        case kBediener:
            p.SetText(i, h.bediener);
            break;
        case kBauteilart:
            p.SetInt(i, h.bauteilart);
            break;
        case kGesamtzyklusanzahl:
            p.SetInt(i, h.gesamtzyklusanzahl);
            break;
        case kRegelung:
            // The regulation letter goes out as a one-character string, matching the column's
            // length of 1.
            p.SetText(i, QString(h.regelung));
            break;
        case kBelegung:
            p.SetText(i, model::PackOccupancy(h.belegung));
            break;
        case kBelegungAktuell:
            p.SetText(i, model::PackOccupancy(h.belegung_aktuell));
            break;
        case kTempzuordnung:
            p.SetText(i, model::PackChannels(h.tempzuordnung));
            break;
        case kWasserkuehlung:
            p.SetInt(i, h.wasserkuehlung);
            break;
        case kKuehltemperaturS1:
            // Cooling temperatures, gate voltages and heating powers are integers stored in DOUBLE
            // columns; ReadOrderRow rounds them back with RoundedOf.
            p.SetDouble(i, h.kuehltemperatur[0]);
            break;
        case kKuehltemperaturS2:
            p.SetDouble(i, h.kuehltemperatur[1]);
            break;
        case kKuehltemperaturS3:
            p.SetDouble(i, h.kuehltemperatur[2]);
            break;
        case kLaststrom1:
            p.SetDouble(i, h.laststrom[0]);
            break;
        case kMessstrom:
            p.SetDouble(i, h.messstrom);
            break;
        case kGatespannung:
            p.SetDouble(i, h.gatespannung);
            break;
        case kGatespannungenBt:
            p.SetText(i, model::PackGateVoltages(h.gatespannungen_bt));
            break;
        case kMasterBt:
            p.SetInt(i, h.master_bt);
            break;
        case kGatespannungMin:
            p.SetDouble(i, h.gatespannung_min);
            break;
        case kGatespannungMax:
            p.SetDouble(i, h.gatespannung_max);
            break;
        case kGatespannungregelgroesse:
            p.SetDouble(i, h.gatespannungregelgroesse);
            break;
        case kGatespannungOff:
            p.SetDouble(i, h.gatespannung_off);
            break;
        case kMesspunktManfang:
            p.SetInt(i, h.messpunkt_manfang);
            break;
        case kMesspunktLanfang:
            p.SetInt(i, h.messpunkt_lanfang);
            break;
        case kLastdauerS1:
            p.SetDouble(i, h.lastdauer[0]);
            break;
        case kLastdauerS2:
            p.SetDouble(i, h.lastdauer[1]);
            break;
        case kLastdauerS3:
            p.SetDouble(i, h.lastdauer[2]);
            break;
        case kGrenzenAktiv:
            // Flags are written as exactly 1 or 0, which is what FlagOf reads back as set or not
            // set.
            p.SetInt(i, h.grenzen_aktiv ? 1 : 0);
            break;
        case kDeltaIOt:
            p.SetDouble(i, h.delta_i_ot);
            break;
        case kTcOt:
            p.SetDouble(i, h.tc_ot);
            break;
        case kIgateOt:
            p.SetDouble(i, h.igate_ot);
            break;
        case kVgateOt:
            p.SetDouble(i, h.vgate_ot);
            break;
        case kVgateUt:
            p.SetDouble(i, h.vgate_ut);
            break;
        case kVfanstiegProzOt:
            p.SetDouble(i, h.vfanstieg_proz_ot);
            break;
        case kRthAnstiegProzOt:
            p.SetDouble(i, h.rth_anstieg_proz_ot);
            break;
        case kDeltaTvmOt:
            p.SetDouble(i, h.delta_tvm_ot);
            break;
        case kDeltaTvmKontrolle:
            p.SetInt(i, h.delta_tvm_kontrolle ? 1 : 0);
            break;
        case kDeltaTvmEpsilon:
            p.SetDouble(i, h.delta_tvm_epsilon);
            break;
        case kDurchflusskontrolle:
            p.SetInt(i, h.durchflusskontrolle ? 1 : 0);
            break;
        case kDurchflussUt:
            p.SetDouble(i, h.durchfluss_ut);
            break;
        case kDurchflussOt:
            p.SetDouble(i, h.durchfluss_ot);
            break;
        case kDurchflussOtTeil:
            p.SetDouble(i, h.durchfluss_ot_teil);
            break;
        case kDurchflussUtTeil:
            p.SetDouble(i, h.durchfluss_ut_teil);
            break;
        case kVersuchsstart:
            p.SetTimestamp(i, h.versuchsstart);
            break;
        case kVersuchsstatus:
            p.SetInt(i, h.abgeschlossen ? 1 : 0);
            break;
        case kAnzahldatensaetze:
            p.SetInt(i, h.anzahldatensaetze);
            break;
        case kAnzahlzyklenbisher:
            p.SetInt(i, h.anzahlzyklenbisher);
            break;
        case kZuheizen:
            p.SetInt(i, h.zuheizen ? 1 : 0);
            break;
        case kZuheizen0106:
            p.SetDouble(i, h.zuheizen_leistung[0]);
            break;
        case kZuheizen1116:
            p.SetDouble(i, h.zuheizen_leistung[1]);
            break;
        case kZuheizen2126:
            p.SetDouble(i, h.zuheizen_leistung[2]);
            break;
        case kTempdiodenVerwenden:
            p.SetInt(i, h.tempdioden_verwenden);
            break;
        case kLaststrom2:
            p.SetDouble(i, h.laststrom[1]);
            break;
        case kLaststrom3:
            p.SetDouble(i, h.laststrom[2]);
            break;
        case kLastpause1:
            p.SetDouble(i, h.lastpause[0]);
            break;
        case kLastpause2:
            p.SetDouble(i, h.lastpause[1]);
            break;
        case kLastpause3:
            p.SetDouble(i, h.lastpause[2]);
            break;
        // RTH_BERECHNUNG, BELASTUNG_OHNEKUEHLUNG and VERSUCHSSTATUSTEXT have no case here, so they
        // would be bound as NULL if listed. SavedOrderColumns never lists them.
        default:
            p.SetNull(i);
            break; // columns the station never sets
        }
    }
}

} // namespace prx::store
