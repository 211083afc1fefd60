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

// `spool_count`: records in the spool now; `waited_before`: some waited since the start.
StoreStatus StoreStatusFor(int spool_count, bool waited_before);

} // namespace prx::store
