#pragma once
// What the window tells the operator about records waiting for the database: how many wait
// in the spool while the database does not take them, and that all are stored again once
// it does. Before anything ever waited, nothing is shown.

#include <QString>

namespace prx::store {

struct StoreStatus {
    QString text;
    bool waiting = false; // records wait: the label stands out
    bool operator==(const StoreStatus&) const = default;
};

// What the station says while it keeps records back because neither the database nor the
// spool takes them: fetching pauses, the controller keeps the rest.
inline constexpr char16_t kRecordsHeldBackText[] =
    u"Datenbank und Zwischenspeicher nicht beschreibbar – Datensätze bleiben in der Steuerung";

// `spool_count`: records in the spool now; `waited_before`: some waited since the start;
// `held_back`: nothing can take records now, fetching pauses.
StoreStatus StoreStatusFor(int spool_count, bool waited_before, bool held_back = false);

} // namespace prx::store
