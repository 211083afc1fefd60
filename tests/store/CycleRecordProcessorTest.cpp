/*
 * Tests how controller cycle replies are decoded and how the processor turns each reply into
 * order-header updates, chart entries and stored database rows. The free tests feed
 * DecodeCycleReply comma-separated payloads built by Payload. The fixture wires a
 * CycleRecordProcessor to a real temporary database through hooks that only log what they are
 * asked to do, so each test compares those logs with the order header, the database rows, the
 * spool and the rejected file. Storing runs on a worker, so every check of stored state comes
 * after Settle or another wait. The last tests shut the database down and block the spool to check
 * that records are spooled, held back and caught up.
 */
#include "bench/CycleRecordProcessor.h"

#include "StoreTestSupport.h"
#include "common/TestSupport.h"

#include "store/StoreStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace prx::bench {
namespace {

using model::TMessdatensatz;
using model::TVersuchskopfDaten;
using store::test::DbProbe;
using store::test::TempStore;

// A "D" payload: fields 1..7 as given, fields 8..34 (measurement only) with field n
// carrying 100 * n + `offset`.
QString Payload(int key, const char* time, int record_number, int cycle, int event, int position,
                int string, int offset = 0) {
    // Fields 1 to 7 are always present. For example, Payload(42, "…", 9, 1234, 4, 14, 2) begins
    // "42,…,9,1234,4,14,2".
    QStringList fields = {QString::number(key),           QString::fromLatin1(time),
                          QString::number(record_number), QString::number(cycle),
                          QString::number(event),         QString::number(position),
                          QString::number(string)};
    // Position 0 marks an event record, which ends after field 7. With offset 0, field 8 then
    // carries 800 and field 34 carries 3400.
    if (position > 0)
        for (int n = 8; n <= 34; ++n)
            fields << QString::number(100 * n + offset);
    return fields.join(u',');
}

// Field n carries 100 * n, so the expected values show each field's scale. Field 8's 800 reads
// 80.0, a tenth. Fields 23 and 26 read unscaled. Fields 24 and 25 read 0.0024 and 0.0025, a
// millionth. Field 27's 2700 comes back as the gate voltage setting.
TEST(DecodeCycleReply, ScalesEveryMeasurementField) {
    TMessdatensatz r;
    const CycleReplyFields f =
        DecodeCycleReply(Payload(42, "20240310081522", 9, 1234, 4, 14, 2), r);
    EXPECT_EQ(f.order_key, 42);
    EXPECT_EQ(f.running_record_number, 9);
    EXPECT_EQ(f.gate_voltage_setting, 2700);
    EXPECT_EQ(r.auftragkey, 42);
    EXPECT_EQ(r.zeitpunkt, QDateTime(QDate(2024, 3, 10), QTime(8, 15, 22)));
    EXPECT_EQ(r.zyklusnr, 1234);
    EXPECT_EQ(r.ereignisnr, 4);
    EXPECT_EQ(r.bauteilnr, 14);
    EXPECT_EQ(r.strang, 2);
    const std::vector<std::pair<double, double>> values = {
        {r.temp_max_a, 80.0},
        {r.temp_min_a, 90.0},
        {r.temp_max_b, 100.0},
        {r.temp_min_b, 110.0},
        {r.temp_maxkk, 120.0},
        {r.temp_minkk, 130.0},
        {r.vf_anfang, 140.0},
        {r.vf_ende, 150.0},
        {r.vm_anfang, 160.0},
        {r.vm_ende, 170.0},
        {r.tvm_anfang, 180.0},
        {r.tvm_ende, 190.0},
        {r.delta_tvm, 200.0},
        {r.ig, 220.0},
        {r.vg, 2300.0},
        {r.rth_a, 0.0024},
        {r.rth_b, 0.0025},
        {double(r.funktion), 2600.0},
        {r.durchfluss_bauteil, 280.0},
        {r.durchfluss_strang, 290.0},
        {r.summenstrom, 300.0},
        {r.spannung, 310.0},
        {r.vorlauftemperatur, 320.0},
        {r.ruecklauftemperatur, 330.0},
        {r.wassertemperatur, 340.0},
    };
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i].first, values[i].second) << "value " << i;
}

TEST(DecodeCycleReply, AnEventRecordLeavesTheValuesAsTheyWere) {
    TMessdatensatz r;
    DecodeCycleReply(Payload(42, "20240310081522", 9, 1234, 4, 14, 2), r);
    const TMessdatensatz before = r;
    // A twelve-digit time is read with a two-digit year, so 231204153012 gives 2023-12-04
    // 15:30:12. Position 0 makes this an event record without fields 8 onwards, so the measurement
    // values from the first decode remain in r.
    DecodeCycleReply(QStringLiteral("43,231204153012,10,1300,7,0,0"), r);
    EXPECT_EQ(r.auftragkey, 43);
    EXPECT_EQ(r.zeitpunkt, QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)));
    EXPECT_EQ(r.ereignisnr, 7);
    EXPECT_EQ(r.bauteilnr, 0);
    EXPECT_FALSE(r.IsMeasurement());
    EXPECT_EQ(r.vf_ende, before.vf_ende);
    EXPECT_EQ(r.wassertemperatur, before.wassertemperatur);
}

TEST(DecodeCycleReply, MissingAndMalformedFieldsReadZero) {
    TMessdatensatz r;
    // Field by field: "x" gives key 0 and the empty field 2 gives an invalid date. "7.5" is no
    // integer, so the cycle reads 0, and "3" is the position. "12a" in field 8 reads 0, and "-15"
    // in field 9 is scaled to -1.5. Fields after the ninth are absent.
    const CycleReplyFields f = DecodeCycleReply(QStringLiteral("x,,5,7.5,,3,1,12a,-15"), r);
    EXPECT_EQ(f.order_key, 0);
    EXPECT_EQ(r.zeitpunkt.date(), QDate(2099, 12, 31)); // invalid controller date
    EXPECT_EQ(r.zyklusnr, 0);
    EXPECT_EQ(r.bauteilnr, 3);
    EXPECT_EQ(r.temp_max_a, 0);
    EXPECT_DOUBLE_EQ(r.temp_min_a, -1.5);
    EXPECT_EQ(r.wassertemperatur, 0); // beyond the end
}

// The station around the processor: its current order and chart data, hooks that
// record what they were asked to do, and a real database.
class CycleRecordTest : public ::testing::Test {
protected:
    // Two order headers, V-1 and V-2, are saved, and their keys are kept in keys_. The first one
    // is loaded as the current order.
    void SetUp() override {
        store::DatabaseConfig config = store_.Config();
        config.forced_writes = false;
        dm_ = store_.MakeModule(config);
        ASSERT_TRUE(dm_->Open());
        for (const char* number : {"V-1", "V-2"}) {
            TVersuchskopfDaten h;
            h.versuchsnr = QString::fromLatin1(number);
            ASSERT_TRUE(dm_->SaveOrderHeader(h, true));
            keys_.push_back(h.auftragkey);
        }
        ASSERT_TRUE(dm_->LoadOrderHeader(keys_[0], order_));

        CycleRecordHooks hooks;
        // The hooks append their names, in call order, to calls_, so tests can compare the exact
        // sequence the processor used.
        hooks.set_controller_order_key = [this](int32_t key) {
            calls_ << QStringLiteral("key %1").arg(key);
            controller_key_ = key;
        };
        hooks.load_order = [this](int32_t key) {
            calls_ << QStringLiteral("load %1").arg(key);
            dm_->LoadOrderHeader(key, order_);
            // Loading an order also reloads its chart data, and resets the charts when none can be
            // loaded.
            if (!dm_->LoadChartData(key, charts_)) model::ResetChartData(charts_);
        };
        hooks.clear_data_request = [this] { calls_ << QStringLiteral("clear"); };
        hooks.show_progress = [this](int) { calls_ << QStringLiteral("show"); };
        hooks.charts_changed = [this] { calls_ << QStringLiteral("charts"); };
        hooks.records_held_back = [this](bool held) {
            fetching_ << (held ? QStringLiteral("held back") : QStringLiteral("released"));
        };
        hooks.records_settled = [this] { fetching_ << QStringLiteral("next"); };
        hooks.storage_log = [this](const QString& line) { traffic_ << line; };
        // Message 7 gets a short text and message 4 a 100-character text, longer than the 80
        // characters the database keeps. Every other number gets an empty text. Numbers asked for
        // with notify set are collected in notified_.
        hooks.message_text = [this](int32_t number, bool notify) {
            if (notify) notified_ << number;
            return number == 7   ? QStringLiteral("User Reset")
                   : number == 4 ? QString(100, u'x')
                                 : QString();
        };
        // The tests read order_ and charts_ directly after each call, because the processor
        // updates them in place.
        processor_ = std::make_unique<CycleRecordProcessor>(order_, charts_, *dm_, hooks);
    }

    // Everything handed to the store worker is stored or spooled.
    void Settle() {
        // The first wait is for every record handed to the store to be settled. The second is for
        // the worker to go idle or for something to sit in the spool. On a timeout the store log
        // is printed.
        ASSERT_TRUE(prx::test::WaitFor([this] { return dm_->Store().Unsettled() == 0; }))
            << store_.Log().join(u'\n').toStdString();
        ASSERT_TRUE(
            prx::test::WaitFor([this] { return dm_->Store().Idle() || dm_->SpoolCount() > 0; }));
    }

    TVersuchskopfDaten Stored(int32_t key) {
        TVersuchskopfDaten h;
        EXPECT_TRUE(dm_->LoadOrderHeader(key, h));
        return h;
    }

    // Counts MESSDATEN rows matching the given condition through a separate probe connection to
    // the database file.
    int64_t Rows(const QString& where) {
        DbProbe db(store_.DatabasePath());
        return db.Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE ") + where);
    }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    std::vector<int32_t> keys_;
    TVersuchskopfDaten order_;
    model::TChartDaten charts_;
    std::unique_ptr<CycleRecordProcessor> processor_;
    int32_t controller_key_ = -1;
    QStringList calls_;
    QStringList fetching_; // what the processor told the link about the next record
    QStringList traffic_;
    QList<int32_t> notified_;
};

TEST_F(CycleRecordTest, AMeasurementRecordUpdatesTheOrderStoresAndCharts) {
    order_.anzahldatensaetze = 1; // one record stored: this one starts the test
    processor_->ProcessCycleReply(Payload(keys_[0], "20240310081522", 2, 150, 4, 14, 2));
    // Charted at once; stored by the worker.
    ASSERT_EQ(charts_.kanaele[model::PositionIndex(14)].Count(), 1);
    ASSERT_NO_FATAL_FAILURE(Settle());

    // The record's key matches the current order, so there is no "load" call, only the controller
    // key, clear, show and charts, in that order.
    EXPECT_EQ(calls_,
              QStringList({QStringLiteral("key %1").arg(keys_[0]), "clear", "show", "charts"}));
    EXPECT_EQ(controller_key_, keys_[0]);
    // Only the record's event number, 4, was looked up with notification.
    EXPECT_EQ(notified_, QList<int32_t>({4}));
    EXPECT_EQ(order_.anzahlzyklenbisher, 150);
    EXPECT_EQ(order_.anzahldatensaetze, 2);
    EXPECT_EQ(order_.versuchsstart, QDateTime(QDate(2024, 3, 10), QTime(8, 15, 22)));
    EXPECT_EQ(order_.gatespannungen_bt[model::PositionIndex(14)], 2700);
    const TVersuchskopfDaten stored = Stored(keys_[0]);
    EXPECT_EQ(stored.anzahlzyklenbisher, 150);
    EXPECT_EQ(stored.anzahldatensaetze, 2);
    EXPECT_EQ(stored.gatespannungen_bt[model::PositionIndex(14)], 2700);
    // VF_ENDE is field 15, which carries 1500 and is scaled to 150. The 100-character text for
    // event 4 is stored as 80 characters.
    EXPECT_EQ(Rows(QStringLiteral("AUFTRAGKEY = %1 AND BAUTEILNR = 14 AND ZYKLUSNR = 150 AND "
                                  "VF_ENDE = 150 AND CHAR_LENGTH(EREIGNISTEXT) = 80")
                       .arg(keys_[0])),
              1);
    ASSERT_EQ(charts_.kanaele[model::PositionIndex(14)].Count(), 1);
    // String 2 lands in straenge[1].
    EXPECT_EQ(charts_.straenge[1].Count(), 1);
    EXPECT_EQ(charts_.anlage.Count(), 1);
    EXPECT_TRUE(traffic_.isEmpty()) << traffic_.join(u'\n').toStdString() << "\n"
                                    << store_.Log().join(u'\n').toStdString();
}

TEST_F(CycleRecordTest, RecordNumbersNeverLowerTheCount) {
    // Record number 5 arrives before number 3.
    processor_->ProcessCycleReply(Payload(keys_[0], "20240310081522", 5, 100, 4, 1, 1));
    processor_->ProcessCycleReply(Payload(keys_[0], "20240310081523", 3, 90, 4, 1, 1));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(order_.anzahldatensaetze, 5);
    EXPECT_EQ(order_.anzahlzyklenbisher, 90); // follows the last record
    EXPECT_FALSE(order_.versuchsstart.isValid() &&
                 order_.versuchsstart.date() == QDate(2024, 3, 10)); // count was never 1
    EXPECT_EQ(Stored(keys_[0]).anzahldatensaetze, 5);
}

TEST_F(CycleRecordTest, EventRecordsAreStoredWithTheirTextAndEndTheTest) {
    // Events 7 and 6 both carry position 0, so they are event records. Event 6 gets an empty
    // message text.
    processor_->ProcessCycleReply(QStringLiteral("%1,20240310081522,1,10,7,0,0").arg(keys_[0]));
    processor_->ProcessCycleReply(QStringLiteral("%1,20240310081523,2,11,6,0,0").arg(keys_[0]));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_FALSE(processor_->Record().IsMeasurement());
    EXPECT_TRUE(order_.abgeschlossen);
    EXPECT_TRUE(Stored(keys_[0]).abgeschlossen);
    // VF_ENDE being NULL shows that no measurement columns were written for the event record.
    EXPECT_EQ(Rows(QStringLiteral("EREIGNIS = 7 AND EREIGNISTEXT = 'User Reset' AND VF_ENDE IS "
                                  "NULL")),
              1);
    EXPECT_EQ(Rows(QStringLiteral("EREIGNIS = 6 AND EREIGNISTEXT = ''")), 1);
    // Event records carry no measurements: they reach no chart list, live as after a
    // reload.
    EXPECT_EQ(charts_.anlage.Count(), 0);
}

TEST_F(CycleRecordTest, ARecordOfAnotherOrderFirstMakesItCurrent) {
    // The record belongs to the second order, with event 6 at position 3.
    processor_->ProcessCycleReply(Payload(keys_[1], "20240310081522", 7, 77, 6, 3, 1));
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_GE(calls_.size(), 2);
    // calls_[0] is the controller key switch, so the load of the record's order comes right after
    // it.
    EXPECT_EQ(calls_[1], QStringLiteral("load %1").arg(keys_[1]));
    EXPECT_EQ(order_.auftragkey, keys_[1]);
    // The record's changes belong to its own order, including the end of the test.
    const TVersuchskopfDaten second = Stored(keys_[1]);
    EXPECT_EQ(second.anzahlzyklenbisher, 77);
    EXPECT_EQ(second.anzahldatensaetze, 7);
    EXPECT_TRUE(second.abgeschlossen);
    EXPECT_EQ(second.gatespannungen_bt[model::PositionIndex(3)], 2700);
    const TVersuchskopfDaten first = Stored(keys_[0]);
    EXPECT_EQ(first.anzahlzyklenbisher, 0);
    EXPECT_FALSE(first.abgeschlossen);
}

// Field 1 is 0 or no number at all: nothing can be stored, but what the controller handed
// out is kept, as received, in the traffic log and in the spool's rejected file.
TEST_F(CycleRecordTest, ARecordWithoutOrderKeyIsKeptAsTextButNotStored) {
    // The first payload has key 0. The "x" prefix turns field 1 of the second payload into "x0",
    // which reads as no number.
    const QString zero = Payload(0, "20240310081522", 4, 40, 4, 1, 1);
    const QString unreadable = QStringLiteral("x") + Payload(0, "20240310081523", 5, 41, 7, 0, 1);
    int cycle = 40;
    for (const QString& payload : {zero, unreadable}) {
        SCOPED_TRACE(payload.left(12).toStdString());
        traffic_.clear();
        processor_->ProcessCycleReply(payload);
        ASSERT_NO_FATAL_FAILURE(Settle());
        EXPECT_EQ(Rows(QStringLiteral("1 = 1")), 0);
        EXPECT_EQ(order_.auftragkey, keys_[0]); // no order switch without a key
        // The cycle number still reaches the current order's header: 40, then 41.
        EXPECT_EQ(Stored(keys_[0]).anzahlzyklenbisher, cycle++);
        EXPECT_EQ(traffic_,
                  QStringList{QStringLiteral("Datensatz ohne Auftragsschlüssel: D") + payload});
        EXPECT_EQ(dm_->SpoolCount(), 0);
    }
    QFile rejected(dm_->RejectedPath());
    ASSERT_TRUE(rejected.open(QIODevice::ReadOnly));
    // Each key-less payload is appended as one "raw;D" line in the order received.
    EXPECT_EQ(rejected.readAll(),
              "raw;D" + zero.toLatin1() + "\nraw;D" + unreadable.toLatin1() + "\n");
    // The record lines of the spool are untouched by them.
    EXPECT_TRUE(store::RecordSpool::ReadFile(dm_->RejectedPath()).empty());
}

// The database goes away in the middle of a stream of records and comes back: every
// record is in the database exactly once, and the operator saw each failure.
TEST_F(CycleRecordTest, NoRecordIsLostWhileTheDatabaseIsAway) {
    constexpr int kBefore = 10, kAway = 10, kAfter = 10;
    int number = 0;
    // Builds record number n with a time n seconds after 08:00, cycle n and offset n, so every
    // stored row differs. Position 0 yields event 1 on string 0.
    const auto next = [&](int position) {
        ++number;
        const QString time = QDateTime(QDate(2024, 3, 10), QTime(8, 0))
                                 .addSecs(number)
                                 .toString(QStringLiteral("yyyyMMddHHmmss"));
        processor_->ProcessCycleReply(Payload(keys_[0], time.toLatin1().constData(), number, number,
                                              position > 0 ? 4 : 1, position, position > 0 ? 1 : 0,
                                              number));
    };
    for (int i = 0; i < kBefore; ++i)
        next(1 + i % 12);
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_TRUE(traffic_.isEmpty());

    store::test::ShutDownDatabase(store_.DatabasePath());
    for (int i = 0; i < kAway; ++i)
        next(i == 4 ? 0 : 1 + i % 12); // one event record among them
    ASSERT_NO_FATAL_FAILURE(Settle());
    // All ten records are spooled, the event record among them, but only the nine measurement
    // records log a failure line. The first of those is cycle 11.
    EXPECT_EQ(dm_->SpoolCount(), kAway);
    // One failure line per measurement record, with the test number and the cycle.
    EXPECT_EQ(
        traffic_.filter(QStringLiteral("Fehler beim Speichern von Zyklusdaten V-1 Z:")).size(),
        kAway - 1);
    EXPECT_TRUE(traffic_.contains(
        QStringLiteral("Fehler beim Speichern von Zyklusdaten V-1 Z:%1").arg(kBefore + 1)));
    EXPECT_TRUE(traffic_.contains(
        QStringLiteral("Zwischenspeicher: %1 Datensätze warten auf die Datenbank").arg(kAway)));

    store::test::BringDatabaseOnline(store_.DatabasePath());
    for (int i = 0; i < kAfter; ++i)
        next(1 + i % 12);
    // This waits for the ten new records and for the spool to drain into the database.
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    EXPECT_EQ(dm_->SpoolCount(), 0);
    EXPECT_TRUE(
        traffic_.contains(QStringLiteral("Zwischenspeicher: alle Datensätze nachgetragen")));

    DbProbe db(store_.DatabasePath());
    const auto rows = db.Rows(QStringLiteral("SELECT ZYKLUSNR, COUNT(*) FROM MESSDATEN WHERE "
                                             "AUFTRAGKEY = %1 GROUP BY ZYKLUSNR ORDER BY ZYKLUSNR")
                                  .arg(keys_[0]),
                              {db::FbType::Int64, db::FbType::Int64});
    // Cycles 1 to 30 each appear in exactly one row, with no gaps or duplicates.
    ASSERT_EQ(rows.size(), static_cast<size_t>(kBefore + kAway + kAfter));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0].toLongLong(), static_cast<qlonglong>(i + 1));
        EXPECT_EQ(rows[i][1].toLongLong(), 1) << "cycle " << i + 1;
    }
    // The header missed saves while the database was away; the next save caught up.
    EXPECT_EQ(Stored(keys_[0]).anzahldatensaetze, kBefore + kAway + kAfter);
}

// A full or missing data disk with the database away: the record in hand is neither stored
// nor spooled. It is kept and handed over again, nothing more is fetched meanwhile (the
// rest stays in the controller), and once the spool works again it is there, once.
TEST_F(CycleRecordTest, ARecordNobodyTakesIsKeptAndFetchingPauses) {
    // A 50 ms retry interval means the 400 ms pause below covers several hand-overs of the kept
    // record.
    processor_->SetRetryInterval(50);
    int number = 0;
    const auto next = [&] {
        ++number;
        const QString time = QDateTime(QDate(2024, 3, 10), QTime(8, 0))
                                 .addSecs(number)
                                 .toString(QStringLiteral("yyyyMMddHHmmss"));
        processor_->ProcessCycleReply(
            Payload(keys_[0], time.toLatin1().constData(), number, number, 4, 1, 1, number));
    };
    for (int i = 0; i < 3; ++i)
        next();
    ASSERT_NO_FATAL_FAILURE(Settle());
    ASSERT_TRUE(processor_->ReadyForNext());
    fetching_.clear();

    store::test::ShutDownDatabase(store_.DatabasePath());
    // The spool's place is taken by a folder: no file can be written there.
    const QString spool = dm_->Store().SpoolPath();
    // A folder now occupies the spool path, so the spool file cannot be written.
    ASSERT_TRUE(QDir().mkpath(spool));
    next();
    ASSERT_TRUE(prx::test::WaitFor([this] { return processor_->KeptBack() == 1; }));
    EXPECT_FALSE(processor_->ReadyForNext());
    // Handed over again several times, still said once.
    QElapsedTimer turns;
    turns.start();
    // The result of this wait is not used; it only lets about 400 ms of retries pass.
    prx::test::WaitFor([&] { return turns.elapsed() > 400; });
    // The hold-back hook fired once, even though the record was handed over again several times.
    EXPECT_EQ(fetching_, QStringList{QStringLiteral("held back")});
    EXPECT_EQ(traffic_.count(QString::fromUtf16(store::kRecordsHeldBackText)), 1);
    EXPECT_EQ(store_.Log().filter(QStringLiteral("nicht beschreibbar")).size(), 1)
        << store_.Log().join(u'\n').toStdString();
    EXPECT_FALSE(processor_->ReadyForNext());

    // With the folder gone, the spool can be written again. The processor then releases fetching
    // and asks for the next record.
    ASSERT_TRUE(QDir(spool).removeRecursively());
    ASSERT_TRUE(prx::test::WaitFor([this] { return processor_->ReadyForNext(); }));
    EXPECT_EQ(fetching_, (QStringList{QStringLiteral("held back"), QStringLiteral("released"),
                                      QStringLiteral("next")}));
    EXPECT_EQ(dm_->SpoolCount(), 1);

    store::test::BringDatabaseOnline(store_.DatabasePath());
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    DbProbe db(store_.DatabasePath());
    // Four rows with four distinct cycles: the kept record was stored once.
    EXPECT_EQ(
        db.Int(
            QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1").arg(keys_[0])),
        4);
    EXPECT_EQ(db.Int(QStringLiteral("SELECT COUNT(DISTINCT ZYKLUSNR) FROM MESSDATEN WHERE "
                                    "AUFTRAGKEY = %1")
                         .arg(keys_[0])),
              4);
}

} // namespace
} // namespace prx::bench
