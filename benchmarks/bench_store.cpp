// The store's figures:
// - storing cycle records on an embedded database with forced writes (the station's
//   default), side by side: the main thread's time per record when it stores the record
//   itself (order header save + record insert, each committed on the main thread, the way
//   the station stored them before the store worker), against its time per record when it
//   hands the record to the store worker; and the records per second the store worker
//   stores, one at a time as the poll fetches them (each settled before the next) and from
//   a backlog handed over at once;
// - loading the chart data of an order with 1,000,000 measurement rows, against bare
//   fetches of the same rows through the client's object interface (the anchor: the
//   engine's own cost, nothing copied) and the database's command-line tool, in the same
//   run;
// - resident memory per loaded row.
//
// The million-row database is generated once (one transaction, EXECUTE BLOCK) into the
// build folder and reused by later runs.

#include "MillionRecords.h"
#include "bench/CycleRecordProcessor.h"
#include "db/FbStatement.h"
#include "db/FbTransaction.h"
#include "store/TDM412.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

using namespace prx;

constexpr int kMillion = 1'000'000;
constexpr int kOrderKey = 1;

// The columns the chart data are read from.
const char* const kChartColumns =
    "ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, TEMP_MAX_A, TEMP_MIN_A, "
    "TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, TEMP_MINKK, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, "
    "TVM_ANFANG, TVM_ENDE, DELTA_TVM, IG, VG, RTH_A, RTH_B, DURCHFLUSS_BAUTEIL, "
    "RUECKLAUFTEMPERATUR, VORLAUFTEMPERATUR, DURCHFLUSS_STRANG, WASSERTEMPERATUR, SPANNUNG, "
    "SUMMENSTROM";
// Every column of a measurement row.
const char* const kAllColumns =
    "AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, EREIGNISTEXT, SUMMENSTROM, "
    "SPANNUNG, VORLAUFTEMPERATUR, RUECKLAUFTEMPERATUR, WASSERTEMPERATUR, TEMP_MAX_A, "
    "TEMP_MIN_A, TEMP_MAX_B, TEMP_MIN_B, TEMP_MAXKK, TEMP_MINKK, VF_ANFANG, VF_ENDE, VM_ANFANG, "
    "VM_ENDE, TVM_ANFANG, TVM_ENDE, DELTA_TVM, IG, VG, FUNKTION, RTH_A, RTH_B, "
    "DURCHFLUSS_BAUTEIL, DURCHFLUSS_STRANG";

QString Payload(int key, int number) {
    const QString time = QDateTime(QDate(2024, 3, 10), QTime(8, 0))
                             .addSecs(number)
                             .toString(QStringLiteral("yyyyMMddHHmmss"));
    QStringList fields = {QString::number(key),
                          time,
                          QString::number(number),
                          QString::number(number),
                          QStringLiteral("4"),
                          QString::number(1 + number % 36),
                          QString::number(1 + number % 3)};
    for (int n = 8; n <= 34; ++n)
        fields << QString::number(100 * n + number % 97);
    return fields.join(u',');
}

// A fresh database with one order, opened by the data module.
struct StoreBench {
    explicit StoreBench(benchmark::State& state, bool forced_writes = true) {
        config.database = dir.filePath(QStringLiteral("bench.fdb"));
        config.forced_writes = forced_writes;
        dm = std::make_unique<store::TDM412>(config);
        if (!dm->Open()) {
            state.SkipWithError(dm->LastError().toStdString().c_str());
            dm.reset();
            return;
        }
        order.versuchsnr = QStringLiteral("Bench");
        dm->SaveOrderHeader(order, true);
    }
    model::TMessdatensatz Record(int number) const {
        model::TMessdatensatz r;
        r.auftragkey = order.auftragkey;
        r.zeitpunkt = QDateTime(QDate(2024, 3, 10), QTime(8, 0)).addSecs(number);
        r.zyklusnr = number;
        r.bauteilnr = 1 + number % 36;
        r.strang = 1 + number % 3;
        r.ereignisnr = 4;
        r.ereignistext = QStringLiteral("DZyklus");
        r.vf_anfang = 1500.5 + number;
        return r;
    }
    // The main thread stores one record itself, as the station did before the store worker:
    // the header that counts it, then the record, each committed.
    bool StoreOnMainThread(int number) {
        order.anzahldatensaetze = number;
        dm->SaveOrderHeader(order, false);
        return dm->InsertMeasurement(Record(number)) == store::InsertResult::Stored;
    }
    // Hands the record and the header save that counts it to the store worker and turns the
    // event loop until the record is settled: one at a time, as the poll feeds the worker.
    void StoreSettled(const model::TMessdatensatz& record,
                      model::TVersuchskopfDaten& header) const {
        QEventLoop loop;
        uint64_t waiting = 0;
        const QMetaObject::Connection connection =
            QObject::connect(&dm->Store(), &store::StoreWorker::RecordSettled, &loop,
                             [&waiting](const store::StoreOutcome& o) {
                                 if (o.ticket == waiting) waiting = 0;
                             });
        waiting = dm->StoreRecord(record, store::RecordKind::Measurement);
        dm->QueueOrderHeaderSave(header);
        while (waiting != 0)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
    }
    // Turns the event loop until the store worker holds nothing handed over.
    bool Settle() const {
        QEventLoop loop;
        QTimer tick; // wakes the loop now and then, whatever arrives
        tick.start(100);
        QElapsedTimer waited;
        waited.start();
        while (!dm->Store().Idle() && waited.elapsed() < 600'000)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        return dm->Store().Idle();
    }

    QTemporaryDir dir;
    store::DatabaseConfig config;
    std::unique_ptr<store::TDM412> dm;
    model::TVersuchskopfDaten order;
};

// The station's processing of "D" replies (counters, hand-over of the record and its header
// save, chart data) on a bench's order and database.
struct ReplyProcessing {
    explicit ReplyProcessing(StoreBench& bench)
        : processor(bench.order, charts, *bench.dm, Hooks()) {}
    static bench::CycleRecordHooks Hooks() {
        bench::CycleRecordHooks hooks;
        hooks.message_text = [](int32_t, bool) { return QStringLiteral("DZyklus"); };
        return hooks;
    }
    model::TChartDaten charts;
    bench::CycleRecordProcessor processor;
};

// The main thread stores each record itself, as the station did before the store worker:
// the order header saved, then the record inserted, each committed with forced writes.
void BM_MainThreadStores_ForcedWrites(benchmark::State& state) {
    StoreBench bench(state);
    if (!bench.dm) return;
    int number = 0;
    for (auto _ : state) {
        if (!bench.StoreOnMainThread(++number)) state.SkipWithError("record not stored");
    }
    state.SetItemsProcessed(number);
}

// The main thread's part of a record now: the whole processing of a "D" reply (counters,
// hand-over of the record and its header save, chart data). The store worker stores
// meanwhile; its work is waited for outside the timing.
void BM_MainThreadHandsOver_ForcedWrites(benchmark::State& state) {
    StoreBench bench(state);
    if (!bench.dm) return;
    ReplyProcessing replies(bench);
    bench::CycleRecordProcessor& processor = replies.processor;
    int number = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString payload = Payload(bench.order.auftragkey, ++number);
        // The window's loop turns between two replies; the worker's reports arrive there.
        if (number % 64 == 0) QCoreApplication::processEvents();
        state.ResumeTiming();
        processor.ProcessCycleReply(payload);
    }
    // The loop's timing has ended here.
    if (!bench.Settle()) state.SkipWithError("records not stored");
    if (bench.dm->SpoolCount() != 0) state.SkipWithError("records went to the spool");
    state.SetItemsProcessed(number);
}

// Records per second the store worker stores with forced writes, fed as the poll feeds it:
// one record and its header save at a time, the next handed over once the last is settled.
void BM_WorkerStores_OneAtATime_ForcedWrites(benchmark::State& state) {
    StoreBench bench(state);
    if (!bench.dm) return;
    int number = 0;
    for (auto _ : state) {
        ++number;
        bench.order.anzahldatensaetze = number;
        bench.StoreSettled(bench.Record(number), bench.order);
    }
    if (!bench.Settle() || bench.dm->SpoolCount() != 0) state.SkipWithError("records spooled");
    state.SetItemsProcessed(number);
}

// The same from a backlog: `range(0)` records with their header saves handed over at once
// (a burst after the controller held records back), stored until none is left.
void BM_WorkerStores_Backlog_ForcedWrites(benchmark::State& state) {
    StoreBench bench(state);
    if (!bench.dm) return;
    const int burst = static_cast<int>(state.range(0));
    int number = 0;
    for (auto _ : state) {
        for (int i = 0; i < burst; ++i) {
            ++number;
            bench.dm->StoreRecord(bench.Record(number), store::RecordKind::Measurement);
            bench.order.anzahldatensaetze = number;
            bench.dm->QueueOrderHeaderSave(bench.order);
        }
        if (!bench.Settle()) state.SkipWithError("records not stored");
    }
    if (bench.dm->SpoolCount() != 0) state.SkipWithError("records spooled");
    state.SetItemsProcessed(number);
}

// The disk's own floor under every figure above: one small write made durable (write and
// fdatasync) in the folder the benchmark's databases live in. A record stored with forced
// writes commits at least once, and the engine forces its pages and its header to disk at
// each commit, so the store worker's records per second stay below 1 / this time.
void BM_DiskFlush_SameFolder(benchmark::State& state) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("flush.bin")));
    if (!file.open(QIODevice::ReadWrite)) {
        state.SkipWithError("no file");
        return;
    }
    const QByteArray page(4096, 'x');
    int64_t flushes = 0;
    for (auto _ : state) {
        file.seek(0);
        file.write(page);
        file.flush();
        if (::fdatasync(file.handle()) != 0) state.SkipWithError("fdatasync failed");
        ++flushes;
    }
    state.SetItemsProcessed(flushes);
}

// Both ways side by side on one database, in turns of 20 records, so that a disk shared
// with other work weighs on both alike:
// - main_store_us: the main thread's time per record when it stores the record itself
//   (header save and insert, each committed: the station before the store worker);
// - handover_us: the main thread's time per record now (the whole processing of the "D"
//   reply, the hand-over included);
// - worker_records_per_s against main_records_per_s: records stored per second by the store
//   worker, fed one at a time (each settled before the next is fetched), and by the main
//   thread storing them itself.
void BM_StoreSideBySide_ForcedWrites(benchmark::State& state) {
    StoreBench bench(state);
    if (!bench.dm) return;
    ReplyProcessing replies(bench);
    bench::CycleRecordProcessor& processor = replies.processor;
    constexpr int kTurn = 20;
    double main_store_s = 0, handover_s = 0, worker_s = 0;
    int64_t records = 0;
    int number = 0;
    QEventLoop loop;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kTurn; ++i)
            bench.StoreOnMainThread(++number);
        main_store_s += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        for (int i = 0; i < kTurn; ++i) {
            const QString payload = Payload(bench.order.auftragkey, ++number);
            QElapsedTimer main_part;
            main_part.start();
            processor.ProcessCycleReply(payload);
            handover_s += static_cast<double>(main_part.nsecsElapsed()) / 1e9;
            while (!processor.ReadyForNext())
                loop.processEvents(QEventLoop::WaitForMoreEvents);
        }
        worker_s += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        records += kTurn;
    }
    if (!bench.Settle() || bench.dm->SpoolCount() != 0) state.SkipWithError("records spooled");
    const auto n = static_cast<double>(records);
    state.counters["main_store_us"] = main_store_s / n * 1e6;
    state.counters["handover_us"] = handover_s / n * 1e6;
    state.counters["main_records_per_s"] = n / main_store_s;
    state.counters["worker_records_per_s"] = n / worker_s;
    state.counters["worker_per_main"] = main_store_s / worker_s;
}

// The generated database: 1,000,000 cycle records of one order, 36 positions, 3 strings.
QString MillionRowDatabase() {
    const QString folder =
        QDir(QStringLiteral(PRX_BINARY_DIR)).filePath(QStringLiteral("bench_store_data"));
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("million.fdb"));
    const QString done = path + QStringLiteral(".complete");
    if (QFile::exists(path) && QFile::exists(done)) return path;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".spool"));

    store::DatabaseConfig config;
    config.database = path;
    config.forced_writes = false;
    store::TDM412 dm(config);
    if (!dm.Open()) return {};
    dm.Close();
    const db::FbClient& client = *dm.Client();
    auto connection = db::FbConnection::Attach(client, path, {config.user, config.password, {}});
    benchmarks::InsertCycleRecords(*connection, kMillion, kOrderKey, QStringLiteral("DZyklus"));
    connection->Detach();
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return path;
}

// The data module on the million-row database; null (the benchmark skipped) when it does
// not open.
std::unique_ptr<store::TDM412> OpenModule(benchmark::State& state,
                                          const store::DatabaseConfig& config) {
    if (config.database.isEmpty()) {
        state.SkipWithError("cannot create the database");
        return nullptr;
    }
    auto dm = std::make_unique<store::TDM412>(config);
    if (!dm->Open()) {
        state.SkipWithError(dm->LastError().toStdString().c_str());
        return nullptr;
    }
    return dm;
}

long ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * 4096 : 0;
}

// The most the process has held resident since the last ResetPeakResident().
long PeakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    return 0;
}

void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_LoadChartData_MillionRows(benchmark::State& state) {
    store::DatabaseConfig config;
    config.database = MillionRowDatabase();
    std::unique_ptr<store::TDM412> opened = OpenModule(state, config);
    if (!opened) return;
    store::TDM412& dm = *opened;
    auto data = std::make_unique<model::TChartDaten>();
    long resident_growth = 0;
    long peak_growth = 0;
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model::ResetChartData(*data);
        const long before = ResidentBytes();
        ResetPeakResident();
        state.ResumeTiming();
        dm.LoadChartData(kOrderKey, *data);
        state.PauseTiming();
        resident_growth = ResidentBytes() - before;
        peak_growth = PeakResidentBytes() - before;
        rows = data->anlage.zeit.size();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["rss_bytes_per_row"] = static_cast<double>(resident_growth) / rows;
    // While loading: the lists, the fetch's ring and whatever else the load holds for a time.
    state.counters["peak_rss_bytes_per_row"] = static_cast<double>(peak_growth) / rows;
    state.counters["list_bytes_per_row"] = static_cast<double>(model::ChartDataBytes(*data)) / rows;
    dm.Close();
}

// The anchor: the order's rows fetched through the client's object interface and nothing
// else — the statement's own row format, one reused buffer, no value copied. `order` ends
// the select ("" for the rows in the engine's storage order).
size_t BareFetch(db::FbConnection& connection, const char* columns,
                 const char* order = " ORDER BY ZEITPUNKT") {
    const db::FbClient& client = connection.Client();
    db::FbTransaction transaction(connection, db::FbTransactionKind::Read);
    db::FbStatement statement(connection, transaction,
                              QStringLiteral("SELECT %1 FROM MESSDATEN WHERE AUFTRAGKEY = ?%2")
                                  .arg(QLatin1String(columns), QLatin1String(order)));
    db::FbMessage key(client, {{db::FbType::Int32}});
    key.SetInt(0, kOrderKey);
    db::FbStatus status(client);
    Firebird::IStatement* handle = statement.Handle();
    Firebird::IMessageMetadata* metadata = handle->getOutputMetadata(&status);
    std::vector<unsigned char> row(metadata->getMessageLength(&status));
    Firebird::IResultSet* cursor = handle->openCursor(&status, transaction.Handle(), key.Metadata(),
                                                      key.Buffer(), metadata, 0);
    size_t rows = 0;
    while (cursor->fetchNext(&status, row.data()) == Firebird::IStatus::RESULT_OK)
        ++rows;
    cursor->close(&status);
    metadata->release();
    transaction.Commit();
    return rows;
}

// CPU time of the whole process: the load lays its rows out on a second thread.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// LoadChartData against two bare fetches, taken in turns so that a busy machine weighs on
// all three alike:
// - bare32: every column of the rows in time order (the anchor the load is held to);
// - bare29: the columns the load reads, with the load's own select (storage order) — the
//   floor the engine sets.
// Each repetition gives each one's wall and CPU seconds and the ratios to bare32; the
// medians over the repetitions are the figures to quote on a shared machine.
void BM_LoadChartData_AgainstBareFetch(benchmark::State& state) {
    store::DatabaseConfig config;
    config.database = MillionRowDatabase();
    std::unique_ptr<store::TDM412> opened = OpenModule(state, config);
    if (!opened) return;
    store::TDM412& dm = *opened;
    const QString& path = config.database;
    auto connection =
        db::FbConnection::Attach(*dm.Client(), path, {config.user, config.password, {}});
    auto data = std::make_unique<model::TChartDaten>();
    struct Time {
        double wall = 0, cpu = 0;
    };
    Time all, chart, load;
    auto timed = [](Time& sum, auto&& f) {
        QElapsedTimer wall;
        const double cpu = ProcessCpuSeconds();
        wall.start();
        f();
        sum.wall += static_cast<double>(wall.nsecsElapsed()) / 1e9;
        sum.cpu += ProcessCpuSeconds() - cpu;
    };
    size_t rows = 0;
    for (auto _ : state) {
        timed(all, [&] { rows = BareFetch(*connection, kAllColumns); });
        timed(chart, [&] { BareFetch(*connection, kChartColumns, ""); });
        model::ResetChartData(*data);
        timed(load, [&] { dm.LoadChartData(kOrderKey, *data); });
        if (data->anlage.zeit.size() != rows) state.SkipWithError("rows missing");
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["bare32_s"] = all.wall / n;
    state.counters["bare29_s"] = chart.wall / n;
    state.counters["load_s"] = load.wall / n;
    state.counters["load_per_bare32"] = load.wall / all.wall;
    state.counters["bare32_cpu_s"] = all.cpu / n;
    state.counters["bare29_cpu_s"] = chart.cpu / n;
    state.counters["load_cpu_s"] = load.cpu / n;
    state.counters["load_per_bare32_cpu"] = load.cpu / all.cpu;
    connection->Detach();
    dm.Close();
}

// The database's own tool fetching the same rows (embedded, output thrown away).
void BM_IsqlFetch_MillionRows(benchmark::State& state) {
    const QString path = MillionRowDatabase();
    if (path.isEmpty()) {
        state.SkipWithError("cannot create the database");
        return;
    }
    const QByteArray script =
        QStringLiteral("SET HEADING OFF; SELECT %1 FROM MESSDATEN WHERE AUFTRAGKEY = %2 "
                       "ORDER BY ZEITPUNKT;\n")
            .arg(QLatin1String(kChartColumns))
            .arg(kOrderKey)
            .toLatin1();
    for (auto _ : state) {
        QProcess isql;
        isql.setStandardOutputFile(QProcess::nullDevice());
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("WIN1252"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        if (!isql.waitForStarted()) {
            state.SkipWithError("isql-fb does not start");
            return;
        }
        isql.write(script);
        isql.closeWriteChannel();
        isql.waitForFinished(-1);
        if (isql.exitCode() != 0) {
            state.SkipWithError(isql.readAllStandardError().constData());
            return;
        }
    }
}

// What the bond wire data cost the store worker's header saves: two orders on one database,
// one with bond wire data and one without, each fed one record and its header save at a
// time in alternating turns of 20, so a disk shared with other work weighs on both alike.
// The data are written once and then only when they change, so both should cost the same.
// Counters: us_per_record_with / _without (`range(0)`: forced writes on or off).
void BM_WorkerStores_BondWireData(benchmark::State& state) {
    StoreBench bench(state, state.range(0) != 0);
    if (!bench.dm) return;
    model::TVersuchskopfDaten with = bench.order;
    with.versuchsnr = QStringLiteral("Bench-CIPS");
    with.bonddraht = {10.0, 1200.0, 300.0};
    bench.dm->SaveOrderHeader(with, true);
    int number = 0;
    double seconds[2] = {0, 0};
    int records[2] = {0, 0};
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            model::TVersuchskopfDaten& order = side == 0 ? bench.order : with;
            QElapsedTimer turn;
            turn.start();
            for (int i = 0; i < 20; ++i) {
                model::TMessdatensatz record = bench.Record(++number);
                record.auftragkey = order.auftragkey;
                ++order.anzahldatensaetze;
                bench.StoreSettled(record, order);
            }
            seconds[side] += turn.nsecsElapsed() / 1e9;
            records[side] += 20;
        }
    }
    if (!bench.Settle() || bench.dm->SpoolCount() != 0) state.SkipWithError("records spooled");
    state.counters["us_per_record_without"] = seconds[0] / records[0] * 1e6;
    state.counters["us_per_record_with"] = seconds[1] / records[1] * 1e6;
    state.SetItemsProcessed(number);
}

} // namespace

BENCHMARK(BM_WorkerStores_BondWireData)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0)
    ->UseRealTime();
BENCHMARK(BM_DiskFlush_SameFolder)->Unit(benchmark::kMicrosecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_StoreSideBySide_ForcedWrites)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(10.0)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK(BM_MainThreadStores_ForcedWrites)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_MainThreadHandsOver_ForcedWrites)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_WorkerStores_OneAtATime_ForcedWrites)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK(BM_WorkerStores_Backlog_ForcedWrites)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

BENCHMARK(BM_LoadChartData_AgainstBareFetch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseRealTime();
BENCHMARK(BM_LoadChartData_MillionRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_IsqlFetch_MillionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
