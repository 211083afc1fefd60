/*
 * Tests how TDM412 saves and loads order headers (TVersuchskopfDaten) in the AUFTRAEGE table.
 * FullHeader gives every stored field a distinct value and ExpectSameStoredFields compares them
 * one by one, so a round trip names exactly which field was lost or altered. Further tests cover
 * key generation, which fields an update writes, empty texts stored as NULL, the reset on a
 * missing key, rows inserted in an older shape, and the case-blind sort of the order list. Each
 * fixture gets its own TempStore with an opened module; OldRowTest builds its own store per
 * parameter.
 */
#include "StoreTestSupport.h"

#include "model/PackedPositions.h"

#include <gtest/gtest.h>
#include <ostream>

namespace prx::store {
namespace {

using model::PositionIndex;
using model::TVersuchskopfDaten;
using test::DbProbe;
using test::TempStore;

// Every stored field with a value of its own.
TVersuchskopfDaten FullHeader(QChar mode) {
    TVersuchskopfDaten h;
    h.versuchsnr = QStringLiteral("Prüfung-Ä1");
    h.bauteiltyp = QStringLiteral("IGBT 1200V/€");
    h.bediener = QStringLiteral("Jürgen");
    h.aenderungsstand = QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12));
    h.abgeschlossen = true;
    h.datenpfad = QStringLiteral("D:\\Daten\\V1");
    h.kommentar = QStringLiteral("\r\n04.12.2023 15:30:12 Start");
    h.gesamtzyklusanzahl = 2000000;
    h.versuchsstart = QDateTime(QDate(2023, 12, 5), QTime(6, 7, 8));
    h.anzahlzyklenbisher = 123456;
    h.anzahldatensaetze = 654321;
    h.bauteilart = 2;
    // Positions run from 1 to kPositionCount and PositionIndex maps them to array slots; every
    // third position is occupied at creation and every second currently, so the two arrays differ.
    for (int p = 1; p <= model::kPositionCount; ++p) {
        h.belegung[PositionIndex(p)] = p % 3 == 0;
        h.belegung_aktuell[PositionIndex(p)] = p % 2 == 0;
        // 200 + p gives each position a value no default produces; it fits uint8_t only while
        // kPositionCount is at most 55.
        h.tempzuordnung[PositionIndex(p)] = static_cast<uint8_t>(200 + p);
        // 17 × p keeps each voltage distinct; position 36 gets 10000 + 612 − 30000 = −19388, a
        // negative value that must survive storage.
        h.gatespannungen_bt[PositionIndex(p)] = 10000 + 17 * p - (p == 36 ? 30000 : 0);
    }
    h.tempdioden_verwenden = 1;
    h.wasserkuehlung = 2;
    // Three different values per array, so a mixed-up index shows in the comparison.
    h.kuehltemperatur = {25, 30, 35};
    h.lastdauer = {0.615, 1.5, 0};
    h.lastpause = {0.1, 0.2, 2};
    h.laststrom = {120, 130, 140.5};
    h.zuheizen = true;
    h.zuheizen_leistung = {10, 20, 30};
    h.messstrom = 100;
    h.messpunkt_manfang = 250;
    h.messpunkt_lanfang = 15;
    h.gatespannung = 15000;
    h.gatespannung_max = 16000;
    h.gatespannung_min = 8500;
    h.gatespannung_off = 50;
    h.gatespannungregelgroesse = 25;
    // The mode letter; the round-trip test runs A to D because mode D changes how gate voltages
    // come back.
    h.regelung = mode;
    h.delta_tvm_epsilon = 2.5;
    h.master_bt = 14;
    h.grenzen_aktiv = true;
    h.delta_i_ot = 5.5;
    h.tc_ot = 160.5;
    h.vgate_ot = 16000;
    h.vgate_ut = 10000;
    h.igate_ot = 1.5;
    h.vfanstieg_proz_ot = 5;
    h.delta_tvm_kontrolle = true;
    h.delta_tvm_ot = 3.5;
    h.rth_anstieg_proz_ot = 20;
    h.durchflusskontrolle = true;
    h.durchfluss_ot = 36;
    h.durchfluss_ut = 2;
    h.durchfluss_ot_teil = 30;
    h.durchfluss_ut_teil = 3;
    return h;
}

// Every field the database keeps (calibration curves live in their own file).
void ExpectSameStoredFields(const TVersuchskopfDaten& a, const TVersuchskopfDaten& b) {
// #field turns the field name into text, so a failed comparison names the field.
#define PRX_SAME(field) EXPECT_EQ(a.field, b.field) << #field
    PRX_SAME(auftragkey);
    PRX_SAME(versuchsnr);
    PRX_SAME(bauteiltyp);
    PRX_SAME(bediener);
    PRX_SAME(aenderungsstand);
    PRX_SAME(abgeschlossen);
    PRX_SAME(datenpfad);
    PRX_SAME(kommentar);
    PRX_SAME(gesamtzyklusanzahl);
    PRX_SAME(versuchsstart);
    PRX_SAME(anzahlzyklenbisher);
    PRX_SAME(anzahldatensaetze);
    PRX_SAME(bauteilart);
    PRX_SAME(belegung);
    PRX_SAME(belegung_aktuell);
    PRX_SAME(tempzuordnung);
    PRX_SAME(tempdioden_verwenden);
    PRX_SAME(wasserkuehlung);
    PRX_SAME(kuehltemperatur);
    PRX_SAME(lastdauer);
    PRX_SAME(lastpause);
    PRX_SAME(laststrom);
    PRX_SAME(zuheizen);
    PRX_SAME(zuheizen_leistung);
    PRX_SAME(messstrom);
    PRX_SAME(messpunkt_manfang);
    PRX_SAME(messpunkt_lanfang);
    PRX_SAME(gatespannung);
    PRX_SAME(gatespannung_max);
    PRX_SAME(gatespannung_min);
    PRX_SAME(gatespannung_off);
    PRX_SAME(gatespannungregelgroesse);
    PRX_SAME(regelung);
    PRX_SAME(delta_tvm_epsilon);
    PRX_SAME(master_bt);
    PRX_SAME(gatespannungen_bt);
    PRX_SAME(grenzen_aktiv);
    PRX_SAME(delta_i_ot);
    PRX_SAME(tc_ot);
    PRX_SAME(vgate_ot);
    PRX_SAME(vgate_ut);
    PRX_SAME(igate_ot);
    PRX_SAME(vfanstieg_proz_ot);
    PRX_SAME(delta_tvm_kontrolle);
    PRX_SAME(delta_tvm_ot);
    PRX_SAME(rth_anstieg_proz_ot);
    PRX_SAME(durchflusskontrolle);
    PRX_SAME(durchfluss_ot);
    PRX_SAME(durchfluss_ut);
    PRX_SAME(durchfluss_ot_teil);
    PRX_SAME(durchfluss_ut_teil);
#undef PRX_SAME
}

class OrderHeaderTest : public ::testing::Test {
protected:
    TempStore store_;
    std::unique_ptr<TDM412> dm_ = store_.OpenModule();
};

TEST_F(OrderHeaderTest, EveryFieldSurvivesSaveAndLoad) {
    for (const QChar mode : {u'A', u'B', u'C', u'D'}) {
        SCOPED_TRACE(QString(mode).toStdString());
        TVersuchskopfDaten saved = FullHeader(mode);
        ASSERT_TRUE(dm_->SaveOrderHeader(saved, true));
        // Saving with true creates a new row and writes the generated key back into saved.
        ASSERT_GT(saved.auftragkey, 0);
        TVersuchskopfDaten loaded;
        ASSERT_TRUE(dm_->LoadOrderHeader(saved.auftragkey, loaded));
        ExpectSameStoredFields(saved, loaded);
        // A new order remembers its occupancy at creation.
        EXPECT_EQ(loaded.belegung, FullHeader(mode).belegung_aktuell);
        // Gate voltages: the master voltage everywhere, except in mode D (per position).
        for (int p = 1; p <= model::kPositionCount; ++p) {
            const int entered = FullHeader(mode).gatespannungen_bt[PositionIndex(p)];
            // For A to C each position loads 15000, the header's gatespannung, whatever was
            // entered per position.
            EXPECT_EQ(loaded.gatespannungen_bt[PositionIndex(p)], mode == u'D' ? entered : 15000);
        }
    }
}

// GEN_ID with step 0 reads the generator without advancing it, so it must equal the last key
// handed out.
TEST_F(OrderHeaderTest, NewKeysComeFromTheGeneratorInOrder) {
    TVersuchskopfDaten a = FullHeader(u'A');
    TVersuchskopfDaten b = FullHeader(u'A');
    ASSERT_TRUE(dm_->SaveOrderHeader(a, true));
    ASSERT_TRUE(dm_->SaveOrderHeader(b, true));
    EXPECT_EQ(b.auftragkey, a.auftragkey + 1);
    DbProbe db(store_.DatabasePath());
    EXPECT_EQ(db.Int("SELECT GEN_ID(GEN_AUFTRAGKEY, 0) FROM RDB$DATABASE"), b.auftragkey);
}

TEST_F(OrderHeaderTest, CreationOccupancyIsWrittenOnlyWhenTheOrderIsNew) {
    TVersuchskopfDaten h = FullHeader(u'A');
    ASSERT_TRUE(dm_->SaveOrderHeader(h, true));
    // Packed creation occupancy, as BELEGUNG should still read after the update.
    const QString at_creation = model::PackOccupancy(h.belegung);
    h.belegung_aktuell.fill(true);
    h.belegung.fill(false); // must not reach the database on an update
    // false means update: BELEGUNG_AKTUELL takes the new all-true value while BELEGUNG keeps the
    // creation state.
    ASSERT_TRUE(dm_->SaveOrderHeader(h, false));
    DbProbe db(store_.DatabasePath());
    const auto rows = db.Rows(QStringLiteral("SELECT BELEGUNG, BELEGUNG_AKTUELL FROM AUFTRAEGE "
                                             "WHERE AUFTRAGKEY = %1")
                                  .arg(h.auftragkey),
                              {db::FbType::Text, db::FbType::Text});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), at_creation);
    // All 36 positions occupied pack to 36 '1' characters.
    EXPECT_EQ(rows[0][1].toString(), QString(36, u'1'));
}

TEST_F(OrderHeaderTest, ASaveChangesOnlyItsOwnRow) {
    TVersuchskopfDaten current = FullHeader(u'A');
    ASSERT_TRUE(dm_->SaveOrderHeader(current, true));
    // Another order is created while the first stays current.
    TVersuchskopfDaten other = FullHeader(u'D');
    other.versuchsnr = QStringLiteral("Andere");
    // A second order with its own mode and test number, created after the first.
    ASSERT_TRUE(dm_->SaveOrderHeader(other, true));
    TVersuchskopfDaten other_before;
    ASSERT_TRUE(dm_->LoadOrderHeader(other.auftragkey, other_before));

    current.anzahlzyklenbisher = 99;
    current.versuchsnr = QStringLiteral("Geändert");
    // The update must touch only current's row; other's row is compared field by field afterwards.
    ASSERT_TRUE(dm_->SaveOrderHeader(current, false));

    TVersuchskopfDaten other_after;
    ASSERT_TRUE(dm_->LoadOrderHeader(other.auftragkey, other_after));
    ExpectSameStoredFields(other_before, other_after);
    TVersuchskopfDaten current_after;
    ASSERT_TRUE(dm_->LoadOrderHeader(current.auftragkey, current_after));
    EXPECT_EQ(current_after.anzahlzyklenbisher, 99);
    EXPECT_EQ(current_after.versuchsnr, QStringLiteral("Geändert"));
}

TEST_F(OrderHeaderTest, EmptyTextsAreStoredAsNull) {
    TVersuchskopfDaten h = FullHeader(u'A');
    h.kommentar.clear();
    h.datenpfad.clear();
    ASSERT_TRUE(dm_->SaveOrderHeader(h, true));
    DbProbe db(store_.DatabasePath());
    // Counts 1 only when both columns hold NULL rather than empty strings for this key.
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE WHERE KOMMENTAR IS NULL AND "
                                    "DATENPFAD IS NULL AND AUFTRAGKEY = %1")
                         .arg(h.auftragkey)),
              1);
}

TEST_F(OrderHeaderTest, AMissingKeyGivesFalseAndAFullyResetHeader) {
    TVersuchskopfDaten h = FullHeader(u'D');
    h.auftragkey = 5;
    // bonddraht is not among the compared fields; here the failed load must clear it.
    h.bonddraht = {10.0, 1200.0, 300.0};
    // Key 999 does not exist in the fresh store.
    EXPECT_FALSE(dm_->LoadOrderHeader(999, h));
    EXPECT_TRUE(h.bonddraht.Empty()); // they belonged to the devices of another order
    EXPECT_EQ(h.auftragkey, 0);
    EXPECT_TRUE(h.versuchsnr.isEmpty());
    // The reset writes a fixed default change time instead of keeping the earlier one.
    EXPECT_EQ(h.aenderungsstand, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_EQ(h.gatespannungen_bt[0], 0);
    EXPECT_FALSE(h.belegung_aktuell[1]);
    // Temperature channels return to their defaults, not to zeros.
    EXPECT_EQ(h.tempzuordnung, model::DefaultTemperatureChannels());
    EXPECT_EQ(h.laststrom[0], 120); // parameters stay
}

// Rows written by older programs: NULL where a column did not exist yet, odd spellings.
struct OldRowCase {
    const char* name;
    const char* values; // LASTSTROM1, LASTSTROM2, LASTSTROM3, LASTPAUSE1..3
    // Load currents and pauses the loaded header must show for this row.
    std::array<double, 3> currents;
    std::array<double, 3> pauses;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const OldRowCase& c, std::ostream* os) {
    *os << c.name;
}

class OldRowTest : public ::testing::TestWithParam<OldRowCase> {};

TEST_P(OldRowTest, LoadsWithTheFallbacksOfOldRows) {
    const OldRowCase& c = GetParam();
    TempStore store;
    auto dm = store.OpenModule();
    {
        DbProbe db(store.DatabasePath());
        // The row goes in by plain SQL, bypassing SaveOrderHeader, so every column left out stays
        // NULL as in older rows; %1 takes the case's six current and pause values, and 9999.6 and
        // 2 feed the rounding and status checks.
        db.Execute(QStringLiteral("INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR, LASTSTROM1, "
                                  "LASTSTROM2, LASTSTROM3, LASTPAUSE1, LASTPAUSE2, LASTPAUSE3, "
                                  "TEMPZUORDNUNG, BELEGUNG_AKTUELL, GATESPANNUNG, VERSUCHSSTATUS) "
                                  "VALUES (7, 'alt', %1, '3;4;5', 'JyN1x', 9999.6, 2)")
                       .arg(QLatin1String(c.values)));
    }
    TVersuchskopfDaten h;
    ASSERT_TRUE(dm->LoadOrderHeader(7, h));
    EXPECT_EQ(h.laststrom, c.currents);
    EXPECT_EQ(h.lastpause, c.pauses);
    EXPECT_EQ(h.regelung, u'A');      // NULL mode letter
    EXPECT_EQ(h.gatespannung, 10000); // rounded
    EXPECT_TRUE(h.abgeschlossen);     // any status above 0
    // The text 3;4;5 is split at the semicolons: slot 0 gets 3, slot 2 gets 5.
    EXPECT_EQ(h.tempzuordnung[0], 3);
    EXPECT_EQ(h.tempzuordnung[2], 5);
    EXPECT_EQ(h.tempzuordnung[3], 0); // fewer than 36 fields
    // Expected current occupancy of positions 1 to 6 after unpacking BELEGUNG_AKTUELL.
    const std::array<bool, 6> occupied = {true, true, false, true, false, false};
    for (int p = 1; p <= 6; ++p)
        EXPECT_EQ(h.belegung_aktuell[PositionIndex(p)], occupied[p - 1]) << p;
    EXPECT_EQ(h.kuehltemperatur[0], 0); // NULL numbers read 0
    EXPECT_FALSE(h.versuchsstart.isValid());
}

// Read together, the cases show pauses of 0.1 when no pause is stored and the currents differ, 0
// when they are equal or all zero, and stored pauses taken as they are.
INSTANTIATE_TEST_SUITE_P(
    Rows, OldRowTest,
    ::testing::Values(
        // NULL counts as 0 in the comparison, so the currents "differ".
        OldRowCase{
            "OnlyString1", "100, NULL, NULL, NULL, NULL, NULL", {100, 100, 100}, {0.1, 0.1, 0.1}},
        OldRowCase{"NoCurrentAtAll", "0, NULL, NULL, NULL, NULL, NULL", {0, 0, 0}, {0, 0, 0}},
        OldRowCase{"EqualCurrents", "50, 50, 50, NULL, NULL, NULL", {50, 50, 50}, {0, 0, 0}},
        OldRowCase{"String3Differs", "50, 50, 60, NULL, NULL, NULL", {50, 50, 60}, {0.1, 0.1, 0.1}},
        OldRowCase{"PausesStored", "50, 60, 70, 0.5, 0, 1.5", {50, 60, 70}, {0.5, 0, 1.5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OrderHeaderTest, TheOrderListIsSortedByTestNumberWithoutRegardToCase) {
    // Mixed case on purpose: a case-sensitive sort would put A1 and C0 before a3 and b2.
    for (const char* number : {"b2", "A1", "a3", "C0"}) {
        TVersuchskopfDaten h = FullHeader(u'A');
        h.versuchsnr = QString::fromLatin1(number);
        ASSERT_TRUE(dm_->SaveOrderHeader(h, true));
    }
    // OrderList is read only after LoadOrderList has filled it.
    dm_->LoadOrderList();
    QStringList numbers;
    for (const TAuftragsKeyID& entry : dm_->OrderList())
        numbers << entry.versuchsnr;
    EXPECT_EQ(numbers, QStringList({"A1", "a3", "b2", "C0"}));
    TVersuchskopfDaten h;
    // Index 2 of the sorted list is b2; loading by its key shows the entries carry the matching
    // key.
    ASSERT_TRUE(dm_->LoadOrderHeader(dm_->OrderList()[2].auftragkey, h));
    EXPECT_EQ(h.versuchsnr, QStringLiteral("b2"));
}

} // namespace
} // namespace prx::store
