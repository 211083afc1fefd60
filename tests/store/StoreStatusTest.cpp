/*
 * Checks StoreStatusFor against a table of spool counts and earlier-waiting flags, comparing both
 * the status text and the waiting flag each row expects.
 */
#include "store/StoreStatus.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

// One expected row; the text is kept as UTF-8 bytes and converted on comparison, since the German
// texts hold umlauts.
struct StatusCase {
    int spool_count;
    bool waited_before;
    const char* text;
    bool waiting;
};

TEST(StoreStatus, TellsWhatWaitsForTheDatabaseAndWhenAllIsStoredAgain) {
    const StatusCase cases[] = {
        {0, false, "", false}, // nothing ever waited: nothing to say
        {1, false, "1 Datensatz wartet auf die Datenbank", true},
        {37, true, "37 Datensätze warten auf die Datenbank", true},
        {0, true, "Alle Datensätze gespeichert", false},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.spool_count);
        const StoreStatus status = StoreStatusFor(c.spool_count, c.waited_before);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
        EXPECT_EQ(status.waiting, c.waiting);
    }
}

} // namespace
} // namespace prx::store
