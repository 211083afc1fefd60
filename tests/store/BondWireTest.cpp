// The bond wire data of an order (for the lifetime model CIPS 2008) in their own table
// beside AUFTRAEGE, on real embedded databases: a database from before the table opens and
// gets it, with its orders untouched; the data go to the database through the store worker
// like every order save and come back when the order is loaded; a new order and a copy keep
// them; deleting the order deletes them; an empty value is "not given".

#include "StoreTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

using model::TBonddrahtDaten;
using model::TVersuchskopfDaten;
using test::DbProbe;
using test::TempStore;
using test::WaitUntilStored;

const QString kTableCount = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'AUFTRAEGE_BONDDRAHT'");

TVersuchskopfDaten Order(const QString& number) {
    TVersuchskopfDaten order;
    order.versuchsnr = number;
    order.bauteiltyp = QStringLiteral("FF450R12");
    order.bauteilart = 2;
    order.laststrom = {150, 150, 150};
    order.lastdauer = {1, 1, 1};
    return order;
}

// The row as it lies in the database: -1 for NULL, no row: empty.
std::vector<double> StoredRow(DbProbe& db, int32_t key) {
    const auto rows = db.Rows(QStringLiteral("SELECT STROM_JE_DRAHT, SPANNUNGSKLASSE, "
                                             "DRAHTDURCHMESSER FROM AUFTRAEGE_BONDDRAHT WHERE "
                                             "AUFTRAGKEY = %1")
                                  .arg(key),
                              {db::FbType::Double, db::FbType::Double, db::FbType::Double});
    if (rows.empty()) return {};
    std::vector<double> values;
    for (const QVariant& v : rows.front())
        values.push_back(v.isNull() ? -1 : v.toDouble());
    return values;
}

TEST(BondWireTable, ADatabaseFromBeforeTheTableOpensAndGetsIt) {
    TempStore store;
    TVersuchskopfDaten old = Order(QStringLiteral("ALT-1"));
    {
        auto dm = store.OpenModule();
        ASSERT_TRUE(dm->SaveOrderHeader(old, true));
        dm->Close();
        // As the station left its databases before it kept bond wire data.
        DbProbe db(store.DatabasePath());
        db.Execute(QStringLiteral("DROP TABLE AUFTRAEGE_BONDDRAHT"));
        ASSERT_EQ(db.Int(kTableCount), 0);
    }
    store.Log().clear();
    auto dm = store.OpenModule();
    ASSERT_TRUE(dm->IsOpen());
    EXPECT_TRUE(dm->HasBondWireTable());
    EXPECT_TRUE(
        store.Log().join(u'\n').contains(QStringLiteral("Tabelle AUFTRAEGE_BONDDRAHT angelegt")))
        << store.Log().join(u'\n').toStdString();
    {
        DbProbe db(store.DatabasePath());
        EXPECT_EQ(db.Int(kTableCount), 1);
        // The order row stays as every other program reads it.
        EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                        "RDB$RELATION_NAME = 'AUFTRAEGE'")),
                  64);
    }
    TVersuchskopfDaten loaded;
    ASSERT_TRUE(dm->LoadOrderHeader(old.auftragkey, loaded));
    EXPECT_EQ(loaded.versuchsnr, QStringLiteral("ALT-1"));
    EXPECT_EQ(loaded.laststrom, old.laststrom);
    EXPECT_TRUE(loaded.bonddraht.Empty());

    // From now on the old order keeps bond wire data like a new one.
    loaded.bonddraht = {12.5, 1200.0, 300.0};
    ASSERT_NE(dm->QueueOrderHeaderSave(loaded), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm));
    DbProbe db(store.DatabasePath());
    EXPECT_EQ(StoredRow(db, old.auftragkey), (std::vector<double>{12.5, 1200, 300}));

    // A second start finds the table and leaves it alone.
    dm->Close();
    store.Log().clear();
    auto again = store.OpenModule();
    EXPECT_FALSE(store.Log().join(u'\n').contains(QStringLiteral("angelegt")));
    TVersuchskopfDaten reloaded;
    ASSERT_TRUE(again->LoadOrderHeader(old.auftragkey, reloaded));
    EXPECT_EQ(reloaded.bonddraht, loaded.bonddraht);
}

class BondWireTest : public ::testing::Test {
protected:
    // Saved through the store worker and read back by a module that never saw the save.
    TBonddrahtDaten RoundTrip(TVersuchskopfDaten& order) {
        EXPECT_NE(dm_->QueueOrderHeaderSave(order), 0u);
        EXPECT_TRUE(WaitUntilStored(*dm_));
        auto reader = store_.MakeModule(store_.Config());
        EXPECT_TRUE(reader->Open());
        TVersuchskopfDaten loaded;
        EXPECT_TRUE(reader->LoadOrderHeader(order.auftragkey, loaded));
        EXPECT_EQ(loaded.versuchsnr, order.versuchsnr);
        return loaded.bonddraht;
    }

    TempStore store_;
    std::unique_ptr<TDM412> dm_ = store_.OpenModule();
};

TEST_F(BondWireTest, SavedThroughTheStoreWorkerAndLoadedBack) {
    TVersuchskopfDaten order = Order(QStringLiteral("CIPS-1"));
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    DbProbe db(store_.DatabasePath());
    EXPECT_TRUE(StoredRow(db, order.auftragkey).empty()); // nothing given, no row

    const struct {
        const char* name;
        TBonddrahtDaten given;
        std::vector<double> row; // -1: NULL; empty: no row
    } cases[] = {
        {"all three", {12.5, 1200.0, 300.0}, {12.5, 1200, 300}},
        {"changed, exactly as typed", {7.125, 1700.0, 381.0}, {7.125, 1700, 381}},
        {"one taken back", {7.125, std::nullopt, 381.0}, {7.125, -1, 381}},
        {"only one", {std::nullopt, 650.0, std::nullopt}, {-1, 650, -1}},
        {"none left", {}, {}},
        {"given again", {3.0, 3300.0, 500.0}, {3, 3300, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order.bonddraht = c.given;
        EXPECT_EQ(RoundTrip(order), c.given);
        EXPECT_EQ(StoredRow(db, order.auftragkey), c.row);
    }
}

TEST_F(BondWireTest, ANewOrderAndItsCopyKeepThemAndDeletingTheOrderDeletesThem) {
    TVersuchskopfDaten first = Order(QStringLiteral("CIPS-A"));
    first.bonddraht = {10.0, 1200.0, 400.0};
    ASSERT_TRUE(dm_->SaveOrderHeader(first, true));
    // "Neuer Versuch" starts from the order on display: the same devices, the same wires.
    TVersuchskopfDaten copy = first;
    dm_->ResetOrderHeader(copy, false);
    copy.versuchsnr = QStringLiteral("CIPS-B");
    ASSERT_TRUE(dm_->SaveOrderHeader(copy, true));
    ASSERT_NE(copy.auftragkey, first.auftragkey);
    TVersuchskopfDaten loaded;
    ASSERT_TRUE(dm_->LoadOrderHeader(copy.auftragkey, loaded));
    EXPECT_EQ(loaded.bonddraht, first.bonddraht);

    QStringList log;
    ASSERT_TRUE(dm_->DeleteTest(first.auftragkey, log));
    DbProbe db(store_.DatabasePath());
    EXPECT_TRUE(StoredRow(db, first.auftragkey).empty());
    EXPECT_EQ(StoredRow(db, copy.auftragkey), (std::vector<double>{10, 1200, 400}));

    // A save still on its way when the order was deleted leaves nothing behind.
    first.bonddraht.strom_je_draht = 11;
    ASSERT_NE(dm_->QueueOrderHeaderSave(first), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm_));
    EXPECT_TRUE(StoredRow(db, first.auftragkey).empty());
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE_BONDDRAHT")), 1);
}

// The order row goes to the database with every record, its bond wire data only when they
// changed: an unchanged value costs no write (and does not overwrite another station's
// edit of the same order); a changed one is written.
TEST_F(BondWireTest, UnchangedBondWireDataAreNotWrittenAgainWithEveryRecord) {
    TVersuchskopfDaten order = Order(QStringLiteral("CIPS-S"));
    order.bonddraht = {10.0, 1200.0, 300.0};
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    ASSERT_NE(dm_->QueueOrderHeaderSave(order), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm_));
    DbProbe db(store_.DatabasePath());
    db.Execute(QStringLiteral("UPDATE AUFTRAEGE_BONDDRAHT SET STROM_JE_DRAHT = 11 WHERE "
                              "AUFTRAGKEY = %1")
                   .arg(order.auftragkey));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        dm_->StoreRecord(test::SampleRecord(order.auftragkey, cycle), RecordKind::Measurement);
        order.anzahldatensaetze = cycle;
        ASSERT_NE(dm_->QueueOrderHeaderSave(order), 0u);
    }
    ASSERT_TRUE(WaitUntilStored(*dm_));
    EXPECT_EQ(db.Int(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = "
                                    "%1")
                         .arg(order.auftragkey)),
              3);
    EXPECT_EQ(StoredRow(db, order.auftragkey), (std::vector<double>{11, 1200, 300}));

    order.bonddraht.drahtdurchmesser = 400;
    ASSERT_NE(dm_->QueueOrderHeaderSave(order), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm_));
    EXPECT_EQ(StoredRow(db, order.auftragkey), (std::vector<double>{10, 1200, 400}));
}

// The data are worth less than the records and the counters of the order row: where the
// database refuses them, the header save and its records still go in, and the log says why.
TEST_F(BondWireTest, RefusedBondWireDataHoldNeitherTheRecordsNorTheOrderRowUp) {
    TVersuchskopfDaten order = Order(QStringLiteral("CIPS-R"));
    ASSERT_TRUE(dm_->SaveOrderHeader(order, true));
    {
        DbProbe db(store_.DatabasePath());
        db.Execute(QStringLiteral("CREATE EXCEPTION NO_WIRES 'bond wires refused'"));
        db.Execute(QStringLiteral("CREATE TRIGGER NO_WIRES FOR AUFTRAEGE_BONDDRAHT BEFORE INSERT "
                                  "AS BEGIN EXCEPTION NO_WIRES; END"));
    }
    order.bonddraht = {10.0, 1200.0, 400.0};
    order.anzahldatensaetze = 1;
    ASSERT_EQ(
        test::StoreAndWait(*dm_, test::SampleRecord(order.auftragkey, 1), RecordKind::Measurement)
            .result,
        InsertResult::Stored);
    ASSERT_NE(dm_->QueueOrderHeaderSave(order), 0u);
    ASSERT_TRUE(WaitUntilStored(*dm_));
    DbProbe db(store_.DatabasePath());
    EXPECT_EQ(db.Int(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = "
                                    "%1")
                         .arg(order.auftragkey)),
              1);
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")), 1);
    EXPECT_TRUE(StoredRow(db, order.auftragkey).empty());
    EXPECT_TRUE(store_.Log().join(u'\n').contains(QStringLiteral("bond wires refused")))
        << store_.Log().join(u'\n').toStdString();
}

} // namespace
} // namespace prx::store
