// The spool's figures: after an outage the store worker writes the waiting records, a few
// to a commit, each checked against the database first, beside the window. The records per
// second tell how long a long spool takes to drain; 10 (the default) and 25 to a commit on
// an embedded database with forced writes (the station's default).
//
// The spool file is written in one go beforehand (as a station leaves it after a long
// outage); the database is fresh for every run.

#include "store/RecordSpool.h"
#include "store/TDM412.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace prx;

model::TMessdatensatz Record(int32_t key, int cycle) {
    model::TMessdatensatz r;
    r.auftragkey = key;
    r.zeitpunkt = QDateTime(QDate(2024, 3, 10), QTime(8, 0)).addSecs(cycle);
    r.zyklusnr = cycle;
    r.bauteilnr = 1 + cycle % 36;
    r.strang = 1 + cycle % 3;
    r.ereignisnr = 4;
    r.ereignistext = QStringLiteral("DZyklus");
    r.vf_anfang = 1500.5 + cycle;
    r.temp_max_a = 101.5;
    return r;
}

void Drain(benchmark::State& state) {
    const int waiting = static_cast<int>(state.range(0));
    const int per_commit = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        store::DatabaseConfig config;
        config.database = dir.filePath(QStringLiteral("bench.fdb"));
        config.spool_records_per_turn = per_commit;
        int32_t key = 0;
        {
            store::TDM412 dm(config);
            if (!dm.Open()) {
                state.SkipWithError(dm.LastError().toStdString().c_str());
                return;
            }
            model::TVersuchskopfDaten order;
            order.versuchsnr = QStringLiteral("Bench");
            dm.SaveOrderHeader(order, true);
            key = order.auftragkey;
        }
        {
            QFile spool(config.SpoolFile());
            if (!spool.open(QIODevice::WriteOnly)) {
                state.SkipWithError("spool file");
                return;
            }
            for (int cycle = 1; cycle <= waiting; ++cycle)
                spool.write(store::RecordSpool::EncodeLine(
                    {store::RecordKind::Measurement, Record(key, cycle)}));
        }
        store::TDM412 dm(config);
        state.ResumeTiming();
        if (!dm.Open()) {
            state.SkipWithError(dm.LastError().toStdString().c_str());
            return;
        }
        QEventLoop loop;
        QTimer tick; // wakes the loop now and then, whatever arrives
        tick.start(100);
        QElapsedTimer waited;
        waited.start();
        while (!dm.Store().Idle() && waited.elapsed() < 600'000)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (!dm.Store().Idle()) state.SkipWithError("spool not drained");
        state.PauseTiming();
        dm.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * waiting);
}

BENCHMARK(Drain)
    ->Args({2000, 10})
    ->Args({2000, 25})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
