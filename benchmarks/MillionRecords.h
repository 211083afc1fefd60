#pragma once
// The order of a month-long test that the database benchmarks read back: `count` cycle
// records of 36 positions, one a second, every column filled. Written inside the engine in
// one statement, so building the benchmark database takes seconds, not minutes.

#include "db/FbConnection.h"
#include "db/FbTransaction.h"
#include "store/TDM412.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace prx::benchmarks {

inline void InsertCycleRecords(db::FbConnection& connection, int count, int order_key,
                               const QString& event_text) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Write);
    transaction.ExecuteImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; "
            "DECLARE T0 TIMESTAMP = '2024-01-01 00:00:00'; DECLARE P INTEGER; BEGIN "
            "WHILE (I < %1) DO BEGIN P = MOD(I, 36); "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, "
            "EREIGNISTEXT, SUMMENSTROM, SPANNUNG, VORLAUFTEMPERATUR, RUECKLAUFTEMPERATUR, "
            "WASSERTEMPERATUR, TEMP_MAX_A, TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, "
            "TEMP_MINKK, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, "
            "IG, VG, FUNKTION, RTH_A, RTH_B, DURCHFLUSS_BAUTEIL, DURCHFLUSS_STRANG) VALUES ("
            "%2, DATEADD(:I SECOND TO :T0), :I / 36 + 1, :P / 12 + 1, :P + 1, 4, '%3', "
            "250.5 + MOD(:I, 7), 48.1, 25.5, 35.5, 18.5, 120.5 + MOD(:I, 13), 20.5, 118.5, "
            "21.5, 60.5, 30.5, 1500 + MOD(:I, 101), 1550 + :I / 10000.0, 500.5, 480.5, 40.5, "
            "140.5, 100.5, 12.5, 15000, 7, 0.12 + :I / 1.0E8, 0.23, 3.5, 12.5); "
            "I = I + 1; END END")
            .arg(count)
            .arg(order_key)
            .arg(event_text));
    transaction.Commit();
}

// The database of the month-long order (1,000,000 records, order key 1) in the build
// folder, generated once and reused by every benchmark that reads it.
inline QString MillionRecordsDatabase() {
    return QDir(QStringLiteral(PRX_BINARY_DIR))
        .filePath(QStringLiteral("bench_measurements_data/million.fdb"));
}

inline store::DatabaseConfig MillionRecordsConfig() {
    store::DatabaseConfig config;
    config.database = MillionRecordsDatabase();
    config.forced_writes = false;
    return config;
}

// Generates the database unless a complete one is there; false when it cannot.
inline bool MakeMillionRecordsDatabase() {
    const QString path = MillionRecordsDatabase();
    const QString done = path + QStringLiteral(".complete");
    if (QFile::exists(path) && QFile::exists(done)) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    store::TDM412 dm(MillionRecordsConfig());
    if (!dm.Open()) return false;
    auto connection = dm.MakeAttachmentFactory()();
    dm.Close();
    InsertCycleRecords(*connection, 1'000'000, 1, QStringLiteral("Zyklusdaten"));
    connection->Detach();
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly);
}

} // namespace prx::benchmarks
