// The measurement query and the export on real embedded databases: the rows of one order
// in time order with their NULLs, a whole export file byte for byte, the work on the
// service's own thread and attachment while the data module goes on storing records.

#include "common/TestSupport.h"
#include "db/FbConnection.h"
#include "store/StoreTestSupport.h"
#include "table/MeasurementQuery.h"
#include "table/MeasurementService.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::table {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;
using store::test::TempStore;
using F = MeasurementField;

// Fixture column order. Each value list in StoreFixture gives exactly these 32 values in this
// order.
constexpr const char* kColumns =
    "AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, EREIGNISTEXT, SUMMENSTROM, "
    "SPANNUNG, VORLAUFTEMPERATUR, RUECKLAUFTEMPERATUR, WASSERTEMPERATUR, TEMP_MAX_A, "
    "TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, TEMP_MINKK, VF_ANFANG, VF_ENDE, VM_ANFANG, "
    "VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, IG, VG, FUNKTION, RTH_A, RTH_B, "
    "DURCHFLUSS_BAUTEIL, DURCHFLUSS_STRANG";

// Yields an empty array if the file cannot be opened, so a missing export fails the byte
// comparison.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MeasurementDbTest : public testing::Test {
protected:
    // Opening the module creates the database with its tables. The probe is a second attachment
    // used to write fixture rows directly, bypassing the store worker.
    void SetUp() override {
        dm_ = store_.OpenModule();
        ASSERT_TRUE(dm_->IsOpen());
        probe_ = std::make_unique<DbProbe>(store_.DatabasePath());
    }

    // Three records of order 3 (stored out of time order) and one of order 4.
    void StoreFixture() {
        // arg() fills the lowest placeholder, %1, with the column list, leaving %2 for each row's
        // values below.
        const QString insert =
            QStringLiteral("INSERT INTO MESSDATEN (%1) VALUES (%2)").arg(QLatin1String(kColumns));
        probe_->Execute(insert.arg(QStringLiteral(
            "3, '2026-03-05 10:00:00', 122, 1, 0, 9, 'Türe offen', NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL")));
        // Although inserted second, this is the earliest row, so it must come first. Its .250 ms
        // fraction is kept by the query but dropped by the export. RTH_A has 18 digits and is
        // exported rounded to 0,123456789012346. IG 0.00001 is exported as 1E-5.
        probe_->Execute(insert.arg(QStringLiteral(
            "3, '2026-03-04 05:06:07.250', 120, 2, 14, 4, 'Zyklusdaten', 12.5, 48.7, 25.5, 35.5, "
            "18.25, 101.5, 20.25, 102.5, 21.25, 60.5, 30.5, 1500.5, 1550.75, 500.1, 480.2, 40.3, "
            "140.4, 100.1, 0.00001, 15000, 7, 0.123456789012345678, 0.2, 3.5, 12.5")));
        // Exactly midnight with a NULL text. The export writes only the date and an empty text
        // field, while STRANG 0 stays a value and is not NULL.
        probe_->Execute(insert.arg(QStringLiteral(
            "3, '2026-03-05 00:00:00', 121, 0, 0, 7, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL")));
        // Order 4 shares the table and must not appear in any result for order 3.
        probe_->Execute(insert.arg(QStringLiteral(
            "4, '2026-03-04 06:00:00', 1, 1, 1, 4, 'anderer Versuch', 1, 1, 1, 1, 1, 1, 1, 1, 1, "
            "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1")));
    }

    // `count` cycle records of order `key`, written by the engine itself.
    void StoreMany(int key, int count) {
        probe_->Execute(
            QStringLiteral(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %2) DO BEGIN "
                "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
                "EREIGNIS, EREIGNISTEXT, SUMMENSTROM, VF_ANFANG) VALUES (%1, DATEADD(:I SECOND TO "
                "TIMESTAMP '2026-01-01 00:00:00'), :I, 1, 1 + MOD(:I, 12), 4, 'Zyklusdaten', "
                "10 + MOD(:I, 100) * 0.5, 1500 + :I); I = I + 1; END END")
                .arg(key)
                .arg(count));
    }

    // Runs the event loop until TableLoaded or LoadFailed arrives or 60 s pass. The connections
    // are tied to the local `context`, so they end when the function returns, before the captured
    // locals go away. On failure or timeout it records a test failure and returns an empty
    // snapshot.
    TableSnapshot LoadThroughService(MeasurementService& service, int32_t key) {
        TableSnapshot loaded;
        QString error;
        bool done = false;
        QObject context;
        QObject::connect(&service, &MeasurementService::TableLoaded, &context,
                         [&](int32_t k, const TableSnapshot& table) {
                             EXPECT_EQ(k, key);
                             loaded = table;
                             done = true;
                         });
        QObject::connect(&service, &MeasurementService::LoadFailed, &context,
                         [&](int32_t, const QString& e) {
                             error = e;
                             done = true;
                         });
        service.RequestLoad(key);
        EXPECT_TRUE(test::WaitFor([&] { return done; }, seconds(60)));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return loaded;
    }

    // Same pattern as LoadThroughService, for ExportFinished. The separator pair {';', ','} gives
    // a semicolon between fields and a comma as decimal mark, as the expected file shows.
    ExportResult ExportThroughService(MeasurementService& service, TableSnapshot table,
                                      const QString& path) {
        ExportResult result;
        bool done = false;
        QObject context;
        QObject::connect(&service, &MeasurementService::ExportFinished, &context,
                         [&](const ExportResult& r) {
                             result = r;
                             done = true;
                         });
        EXPECT_TRUE(service.StartExport(std::move(table), path, {';', ','}));
        EXPECT_TRUE(test::WaitFor([&] { return done; }, seconds(60)));
        return result;
    }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    std::unique_ptr<DbProbe> probe_;
    QTemporaryDir out_;
};

TEST_F(MeasurementDbTest, TheQueryReadsOneOrderInTimeOrderWithItsNulls) {
    StoreFixture();
    auto connection = dm_->MakeAttachmentFactory()();
    // Insertion order was cycles 122, 120, 121, but rows come back in time order 120, 121, 122,
    // and the order 4 row is left out.
    const TableSnapshot table = LoadMeasurements(*connection, 3);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 3u);
    EXPECT_EQ(table->Int(0, F::Zyklusnr), 120);
    EXPECT_EQ(table->Int(1, F::Zyklusnr), 121);
    EXPECT_EQ(table->Int(2, F::Zyklusnr), 122);
    EXPECT_EQ(DateTimeOf(table->Time(0)), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 250)));
    EXPECT_EQ(table->Int(0, F::Auftragkey), 3);
    EXPECT_EQ(table->Int(0, F::Bauteilnr), 14);
    EXPECT_DOUBLE_EQ(table->Double(0, F::Summenstrom), 12.5);
    EXPECT_DOUBLE_EQ(table->Double(0, F::DurchflussStrang), 12.5);
    EXPECT_EQ(table->Int(0, F::Funktion), 7);
    EXPECT_EQ(table->TextString(0), QStringLiteral("Zyklusdaten"));
    // NULL is kept apart from zero: row 1 has a NULL text and current but a real STRANG of 0.
    EXPECT_TRUE(table->IsNull(1, F::Ereignistext));
    EXPECT_TRUE(table->IsNull(1, F::Summenstrom));
    EXPECT_FALSE(table->IsNull(1, F::Strang));
    EXPECT_EQ(table->TextString(2), QStringLiteral("Türe offen"));
    connection->Detach();
}

// The whole file: header, a measurement record, an event without text at midnight, an
// event with an umlaut — Windows-1252, CR LF, the station's separators.
TEST_F(MeasurementDbTest, TheExportFileByteForByte) {
    StoreFixture();
    MeasurementService service(dm_->MakeAttachmentFactory());
    const TableSnapshot table = LoadThroughService(service, 3);
    ASSERT_TRUE(table);
    const QString path = out_.filePath(QStringLiteral("V3_Daten.csv"));
    const ExportResult result = ExportThroughService(service, table, path);
    ASSERT_EQ(result.status, ExportStatus::Written) << result.error.toStdString();
    // The header line ends with a separator, the data lines do not. Dates use dd.MM.yyyy, and a
    // midnight time is written as the date alone. NULLs become empty fields, and \xFC is the
    // Windows-1252 byte for ü.
    const QByteArray expected =
        "ZEITPUNKT;ZYKLUSNR;EREIGNISTEXT;BAUTEILNR;STROM;VF ANFANG;VF ENDE;VM ANFANG;VM ENDE;"
        "tVM ANFANG;tVM ENDE;DtVM;Rth_A;Rth_B;TEMPA MAX;TEMPA MIN;TEMPB MAX;TEMPB MIN;"
        "TEMPKK MAX;TEMPKK MIN;Durchfluss;IGate;VGate;FUNKTION;;STRANG;TEMP Vorl;TEMP Rckl;"
        "TEMP Strang;Strom;Spannung;Wassertemp.;\r\n"
        "04.03.2026 05:06:07;120;Zyklusdaten;14;12,5;1500,5;1550,75;500,1;480,2;40,3;140,4;"
        "100,1;0,123456789012346;0,2;101,5;20,25;102,5;21,25;60,5;30,5;3,5;1E-5;15000;7;;2;"
        "25,5;35,5;12,5;12,5;48,7;18,25\r\n"
        "05.03.2026;121;;0;;;;;;;;;;;;;;;;;;;;;;0;;;;;;\r\n"
        "05.03.2026 10:00:00;122;T\xFCre offen;0;;;;;;;;;;;;;;;;;;;;;;1;;;;;;\r\n";
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(MeasurementDbTest, AnOrderWithoutRecordsGivesTheHeaderOnly) {
    StoreFixture();
    MeasurementService service(dm_->MakeAttachmentFactory());
    // Order 99 has no rows, yet the load still yields a table, with zero rows rather than an empty
    // snapshot.
    const TableSnapshot table = LoadThroughService(service, 99);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RowCount(), 0u);
    const QString path = out_.filePath(QStringLiteral("LEER_Daten.csv"));
    ASSERT_EQ(ExportThroughService(service, table, path).status, ExportStatus::Written);
    // The file is exactly the header line, with no data lines.
    EXPECT_EQ(ReadAll(path), QByteArray::fromStdString(CsvHeaderLine({';', ','})));
}

// Columns are matched by name: a database that got an extra column from an update script
// reads and exports the same.
TEST_F(MeasurementDbTest, AnExtraColumnInTheDatabaseChangesNothing) {
    StoreFixture();
    probe_->Execute(QStringLiteral("ALTER TABLE MESSDATEN ADD BEMERKUNG VARCHAR(20)"));
    probe_->Execute(QStringLiteral("UPDATE MESSDATEN SET BEMERKUNG = 'x'"));
    auto connection = dm_->MakeAttachmentFactory()();
    const TableSnapshot table = LoadMeasurements(*connection, 3);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->RowCount(), 3u);
    std::string line;
    AppendCsvLine(*table, 0, {';', ','}, line);
    // The first 45 characters run up to the first digit of VF ANFANG. They match the full export's
    // line, so the extra column shifts nothing.
    EXPECT_EQ(line.substr(0, 45), "04.03.2026 05:06:07;120;Zyklusdaten;14;12,5;1");
    connection->Detach();
}

// The table's reading runs on the service's thread: meanwhile the data module stores
// every record the bench delivers, and neither gets in the other's way.
TEST_F(MeasurementDbTest, RecordsAreStoredWhileTheTableLoads) {
    // 20000 preloaded rows keep the load busy long enough for the inserts below to overlap it.
    StoreMany(5, 20000);
    MeasurementService service(dm_->MakeAttachmentFactory());
    TableSnapshot loaded;
    bool done = false;
    // No context object here. These lambdas stay connected as long as `service` lives.
    QObject::connect(&service, &MeasurementService::TableLoaded,
                     [&](int32_t, const TableSnapshot& t) {
                         loaded = t;
                         done = true;
                     });
    QObject::connect(&service, &MeasurementService::LoadFailed, [&](int32_t, const QString& e) {
        ADD_FAILURE() << e.toStdString();
        done = true;
    });
    service.RequestLoad(5);
    int stored = 0;
    // Cycles start at 100000 so they cannot clash with the preloaded cycles 0 to 19999.
    int cycle = 100000;
    // Each insert is stored synchronously on this thread, and processEvents lets TableLoaded be
    // delivered. The cap of 100000 records ends the loop if the load never reports.
    while (!done && stored < 100000) {
        const auto result = dm_->InsertMeasurement(store::test::SampleRecord(5, cycle++));
        ASSERT_EQ(result, store::InsertResult::Stored);
        ++stored;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(test::WaitFor([&] { return done; }, seconds(60)));
    ASSERT_TRUE(loaded);
    EXPECT_GE(loaded->RowCount(), 20000u);
    // The snapshot holds every preloaded row, plus at most the records inserted while it loaded.
    EXPECT_LE(loaded->RowCount(), 20000u + static_cast<size_t>(stored));
    // Time order holds through the whole table.
    for (size_t r = 1; r < loaded->RowCount(); ++r)
        ASSERT_LE(loaded->Time(r - 1).Key(), loaded->Time(r).Key()) << r;
}

} // namespace
} // namespace prx::table
