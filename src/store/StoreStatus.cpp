#include "store/StoreStatus.h"

namespace prx::store {

StoreStatus StoreStatusFor(int spool_count, bool waited_before) {
    if (spool_count == 1) return {QStringLiteral("1 Datensatz wartet auf die Datenbank"), true};
    if (spool_count > 1)
        return {QStringLiteral("%1 Datensätze warten auf die Datenbank").arg(spool_count), true};
    if (waited_before) return {QStringLiteral("Alle Datensätze gespeichert"), false};
    return {};
}

} // namespace prx::store
