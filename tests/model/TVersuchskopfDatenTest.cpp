/*
 * Tests ResetOrderHeader, which clears a header's order data but keeps its parameters. The full
 * flag also resets the per-position tables and the bond-wire data. A second test checks that
 * positions 1 to 36 fall into three strings of twelve, and that numbers outside the range are
 * neither positions nor strings.
 */
#include "model/TVersuchskopfDaten.h"

#include <gtest/gtest.h>

namespace prx::model {
namespace {

// Gives every field checked below a non-default value, so a field the reset wrongly leaves alone
// or wrongly clears shows up.
TVersuchskopfDaten FilledHeader() {
    TVersuchskopfDaten h;
    h.auftragkey = 17;
    h.versuchsnr = QStringLiteral("V-17");
    h.kommentar = QStringLiteral("Historie");
    h.bediener = QStringLiteral("Meier");
    h.abgeschlossen = true;
    h.anzahlzyklenbisher = 5000;
    h.anzahldatensaetze = 123;
    h.aenderungsstand = QDateTime(QDate(2023, 5, 1), QTime(10, 11));
    h.versuchsstart = QDateTime(QDate(2023, 5, 2), QTime(12, 13));
    h.laststrom = {100, 110, 120};
    h.gatespannung = 15000;
    h.gatespannungen_bt.fill(12345);
    h.belegung.fill(true);
    h.belegung_aktuell.fill(true);
    h.tempzuordnung.fill(7);
    h.eichkurven[3].count = 12;
    h.eichdaten_vorhanden = true;
    h.bonddraht = {10.0, 1200.0, 300.0};
    return h;
}

TEST(ResetOrderHeader, ClearsTheOrderButKeepsItsParameters) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "keep positions");
        TVersuchskopfDaten h = FilledHeader();
        const QDate start(2024, 2, 29);
        // The date passed in becomes both the change time and the test start, at midnight.
        ResetOrderHeader(h, full, start);

        EXPECT_EQ(h.auftragkey, 0);
        EXPECT_FALSE(h.abgeschlossen);
        EXPECT_EQ(h.anzahlzyklenbisher, 0);
        EXPECT_EQ(h.anzahldatensaetze, 0);
        EXPECT_EQ(h.aenderungsstand, QDateTime(start, QTime(0, 0)));
        EXPECT_EQ(h.versuchsstart, QDateTime(start, QTime(0, 0)));
        EXPECT_TRUE(h.versuchsnr.isEmpty());
        EXPECT_TRUE(h.kommentar.isEmpty());
        EXPECT_EQ(h.eichkurven[3].count, 0);
        EXPECT_FALSE(h.eichdaten_vorhanden);
        // Parameters stay, so a new order starts from the one shown.
        EXPECT_EQ(h.bediener, QStringLiteral("Meier"));
        EXPECT_EQ(h.laststrom[2], 120);
        EXPECT_EQ(h.gatespannung, 15000);

        // Without full, the per-position gate voltages, occupancy and channel table keep their
        // values. With full, the table goes to the defaults, where index 9 (position 10) holds 10.
        EXPECT_EQ(h.gatespannungen_bt[0], full ? 0 : 12345);
        EXPECT_EQ(h.belegung[5], !full);
        EXPECT_EQ(h.belegung_aktuell[35], !full);
        EXPECT_EQ(h.tempzuordnung[9], full ? 10 : 7);
        // A new order of the same modules keeps their bond wires.
        EXPECT_EQ(h.bonddraht.Empty(), full);
    }
}

// 1 to 12 map to string 1, 13 to 24 to string 2 and 25 to 36 to string 3; the checks at 1, 12, 13,
// 24, 25 and 36 hit both edges of each string.
TEST(Positions, MapToTheirStrings) {
    EXPECT_EQ(StringOfPosition(1), 1);
    EXPECT_EQ(StringOfPosition(12), 1);
    EXPECT_EQ(StringOfPosition(13), 2);
    EXPECT_EQ(StringOfPosition(24), 2);
    EXPECT_EQ(StringOfPosition(25), 3);
    EXPECT_EQ(StringOfPosition(36), 3);
    EXPECT_FALSE(IsPosition(0));
    EXPECT_FALSE(IsPosition(37));
    EXPECT_FALSE(IsString(4));
}

} // namespace
} // namespace prx::model
