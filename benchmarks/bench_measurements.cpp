// The measurement table and the CSV export with an order of 1,000,000 records:
// - a bare fetch of the measurement query (one reused row buffer, nothing kept) against
//   the table page's whole way: the worker's own attachment, the rows into the typed
//   columns, the grid showing its last rows (the target: at most 20 % above the fetch);
// - the table's memory against the raw bytes of its columns (target: at most 1.5 times);
// - the export of the order to a CSV file against the database's own command-line tool
//   writing the same rows as text, in the same run (target: at most half its time).
//
// The million-row database is generated once into the build folder and reused. Run with
// QT_QPA_PLATFORM=offscreen.

#include "MillionRecords.h"
#include "db/FbStatement.h"
#include "store/TDM412.h"
#include "table/MeasurementExport.h"
#include "table/MeasurementQuery.h"
#include "table/MeasurementService.h"
#include "table/ui/MeasurementGrid.h"
#include "table/ui/MeasurementTableModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace prx;

constexpr int kOrderKey = 1;

store::DatabaseConfig Config() {
    return benchmarks::MillionRecordsConfig();
}

// 1,000,000 cycle records of one order with every column filled.
bool MakeDatabase() {
    return benchmarks::MakeMillionRecordsDatabase();
}

// The data module's attachment factory; the module itself stays closed.
store::TDM412::AttachmentFactory Attachments(store::TDM412& dm) {
    if (!dm.IsOpen() && !dm.Open()) return {};
    auto factory = dm.MakeAttachmentFactory();
    dm.Close();
    return factory;
}

// The measurement query, every row fetched into one buffer in the engine's own types.
void BM_BareFetch_MillionRows(benchmark::State& state) {
    if (!MakeDatabase()) return state.SkipWithError("cannot create the database");
    store::TDM412 dm(Config());
    const auto attach = Attachments(dm);
    size_t rows = 0;
    for (auto _ : state) {
        auto connection = attach();
        {
            db::FbTransaction transaction(*connection, db::FbTransactionKind::Read);
            db::FbStatement statement(*connection, transaction,
                                      QString::fromLatin1(store::kMeasurementQuery));
            db::FbMessage params(connection->Client(), {{db::FbType::Int32}});
            params.SetInt(0, kOrderKey);
            db::FbStatus st(connection->Client());
            Firebird::IMessageMetadata* out = statement.Handle()->getOutputMetadata(&st);
            std::vector<unsigned char> buffer(out->getMessageLength(&st));
            Firebird::IResultSet* cursor = statement.Handle()->openCursor(
                &st, transaction.Handle(), params.Metadata(), params.Buffer(), out, 0);
            rows = 0;
            while (cursor->fetchNext(&st, buffer.data()) == Firebird::IStatus::RESULT_OK)
                ++rows;
            cursor->close(&st);
            out->release();
            transaction.Commit();
        }
        connection->Detach();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

long ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4096 : 0;
}

// The table page's way: request on the main thread, reading on the worker with its own
// attachment, the grid shows the rows and stands on the last one, painted.
void BM_TableShowsLastRows_MillionRows(benchmark::State& state) {
    if (!MakeDatabase()) return state.SkipWithError("cannot create the database");
    store::TDM412 dm(Config());
    table::MeasurementService service(Attachments(dm));
    table::ui::MeasurementGrid grid;
    grid.resize(1600, 900);
    grid.show();
    table::TableSnapshot table;
    long resident_growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid.SetTable({});
        table.reset();
        QApplication::processEvents();
        const long before = ResidentBytes();
        state.ResumeTiming();
        QEventLoop loop;
        QObject::connect(&service, &table::MeasurementService::TableLoaded, &loop,
                         [&](int32_t, const table::TableSnapshot& t) {
                             table = t;
                             grid.SetTable(t);
                             grid.GoToLast();
                             grid.repaint();
                             loop.quit();
                         });
        QObject::connect(&service, &table::MeasurementService::LoadFailed, &loop,
                         [&](int32_t, const QString& e) {
                             state.SkipWithError(e.toStdString().c_str());
                             loop.quit();
                         });
        service.RequestLoad(kOrderKey);
        loop.exec();
        state.PauseTiming();
        resident_growth = ResidentBytes() - before;
        state.ResumeTiming();
    }
    if (!table) return;
    state.counters["rows"] = static_cast<double>(table->RowCount());
    state.counters["memory_to_raw"] =
        static_cast<double>(table->MemoryBytes()) / static_cast<double>(table->RawColumnBytes());
    state.counters["table_MB"] = static_cast<double>(table->MemoryBytes()) / 1e6;
    state.counters["raw_MB"] = static_cast<double>(table->RawColumnBytes()) / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(resident_growth) / 1e6;
    service.Close();
}

table::TableSnapshot LoadedTable() {
    static table::TableSnapshot table;
    if (table || !MakeDatabase()) return table;
    store::TDM412 dm(Config());
    auto connection = Attachments(dm)();
    table = table::LoadMeasurements(*connection, kOrderKey);
    connection->Detach();
    return table;
}

// The export of a loaded table (the page has the rows on hand when nothing arrived since).
void BM_ExportLoadedTable_MillionRows(benchmark::State& state) {
    const table::TableSnapshot table = LoadedTable();
    if (!table) return state.SkipWithError("cannot load the table");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BENCH_Daten.csv"));
    for (auto _ : state) {
        const table::ExportResult result = table::WriteMeasurementCsv(*table, path, {';', ','});
        if (result.status != table::ExportStatus::Written)
            return state.SkipWithError(result.error.toStdString().c_str());
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(path).size()) / 1e6;
}

// The export after a refresh: the query read afresh, then the file written.
void BM_ExportWithQuery_MillionRows(benchmark::State& state) {
    if (!MakeDatabase()) return state.SkipWithError("cannot create the database");
    store::TDM412 dm(Config());
    const auto attach = Attachments(dm);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BENCH_Daten.csv"));
    for (auto _ : state) {
        auto connection = attach();
        const table::TableSnapshot table = table::LoadMeasurements(*connection, kOrderKey);
        connection->Detach();
        const table::ExportResult result = table::WriteMeasurementCsv(*table, path, {';', ','});
        if (result.status != table::ExportStatus::Written)
            return state.SkipWithError(result.error.toStdString().c_str());
    }
}

// The database's own tool writing the same rows as text into a file.
void BM_IsqlWritesRows_MillionRows(benchmark::State& state) {
    if (!MakeDatabase()) return state.SkipWithError("cannot create the database");
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("isql.txt"));
    const QByteArray script =
        QStringLiteral("SELECT * FROM MESSDATEN WHERE AUFTRAGKEY = %1 ORDER BY ZEITPUNKT;\n")
            .arg(kOrderKey)
            .toLatin1();
    for (auto _ : state) {
        QProcess isql;
        isql.setStandardOutputFile(out);
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1252"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                    benchmarks::MillionRecordsDatabase()});
        if (!isql.waitForStarted()) return state.SkipWithError("isql-fb does not start");
        isql.write(script);
        isql.closeWriteChannel();
        isql.waitForFinished(-1);
        if (isql.exitCode() != 0)
            return state.SkipWithError(isql.readAllStandardError().constData());
    }
    state.counters["file_MB"] = static_cast<double>(QFileInfo(out).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_BareFetch_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TableShowsLastRows_MillionRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_IsqlWritesRows_MillionRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_ExportWithQuery_MillionRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_ExportLoadedTable_MillionRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
