/*
 * Picks one status in fixed order: held back outranks any spool count, and any count outranks the
 * all-stored line; with nothing waiting now or before, the empty status has waiting false.
 */
#include "store/StoreStatus.h"

namespace prx::store {

StoreStatus StoreStatusFor(int spool_count, bool waited_before, bool held_back) {
    if (held_back) return {QString::fromUtf16(kRecordsHeldBackText), true};
    if (spool_count == 1) return {QStringLiteral("1 Datensatz wartet auf die Datenbank"), true};
    if (spool_count > 1)
        return {QStringLiteral("%1 Datensätze warten auf die Datenbank").arg(spool_count), true};
    if (waited_before) return {QStringLiteral("Alle Datensätze gespeichert"), false};
    return {};
}

} // namespace prx::store
