#pragma once
// The 64 columns of AUFTRAEGE in the order every statement of the station lists them, and
// how an order header is read from and written into them.

#include "db/FbMessage.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <array>
#include <vector>

namespace prx::store {

enum OrderColumn : int {
    kAuftragkey,
    kVersuchsnr,
    kBauteiltyp,
    kAenderungsstand,
    kDatenpfad,
    kKommentar,
    kBediener,
    kBauteilart,
    kRthBerechnung,
    kGesamtzyklusanzahl,
    kRegelung,
    kBelegung,
    kBelegungAktuell,
    kTempzuordnung,
    kWasserkuehlung,
    kBelastungOhnekuehlung,
    kKuehltemperaturS1,
    kKuehltemperaturS2,
    kKuehltemperaturS3,
    kLaststrom1,
    kMessstrom,
    kGatespannung,
    kGatespannungenBt,
    kMasterBt,
    kGatespannungMin,
    kGatespannungMax,
    kGatespannungregelgroesse,
    kGatespannungOff,
    kMesspunktManfang,
    kMesspunktLanfang,
    kLastdauerS1,
    kLastdauerS2,
    kLastdauerS3,
    kGrenzenAktiv,
    kDeltaIOt,
    kTcOt,
    kIgateOt,
    kVgateOt,
    kVgateUt,
    kVfanstiegProzOt,
    kRthAnstiegProzOt,
    kDeltaTvmOt,
    kDeltaTvmKontrolle,
    kDeltaTvmEpsilon,
    kDurchflusskontrolle,
    kDurchflussUt,
    kDurchflussOt,
    kDurchflussOtTeil,
    kDurchflussUtTeil,
    kVersuchsstart,
    kVersuchsstatus,
    kVersuchsstatustext,
    kAnzahldatensaetze,
    kAnzahlzyklenbisher,
    kZuheizen,
    kZuheizen0106,
    kZuheizen1116,
    kZuheizen2126,
    kTempdiodenVerwenden,
    kLaststrom2,
    kLaststrom3,
    kLastpause1,
    kLastpause2,
    kLastpause3,
    kOrderColumnCount
};

struct OrderColumnInfo {
    const char* name;
    db::FbType type;
    unsigned text_length; // declared length of character columns
};

const std::array<OrderColumnInfo, kOrderColumnCount>& OrderColumns();

// "AUFTRAGKEY, VERSUCHSNR, ..." for the given columns.
QString ColumnList(const std::vector<int>& columns);
// Every column, in table order.
std::vector<int> AllOrderColumns();
// The columns an order save writes: everything but the key, the columns the station
// never sets, and — unless the order is new — the occupancy at creation.
std::vector<int> SavedOrderColumns(bool is_new);

// Row types to fetch all 64 columns in.
std::vector<db::FbType> OrderRowTypes();

// Fills `header` from a fetched row of all 64 columns (rules for old rows included).
void ReadOrderRow(const db::FbMessage& row, model::TVersuchskopfDaten& header);

// Parameter fields for `columns` and their values from `header`.
std::vector<db::FbField> OrderParamFields(const std::vector<int>& columns);
void BindOrderColumns(const model::TVersuchskopfDaten& header, const std::vector<int>& columns,
                      db::FbMessage& params);

} // namespace prx::store
