// The spool's figures: after an outage the waiting records are written a few per turn of
// the event loop. One step of 10 records (the default) or 25 on an embedded database with
// forced writes (the station's default) is the longest the window waits for the spool
// while it drains; the records per second tell how long a long spool takes to drain.
//
// The spool file is written in one go beforehand (as a station leaves it after a long
// outage); the database is fresh for every run.

#include "store/RecordSpool.h"
#include "store/TDM412.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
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

void DrainStep(benchmark::State& state) {
    const int per_step = static_cast<int>(state.range(0));
    const int waiting = static_cast<int>(state.max_iterations) * per_step;
    QTemporaryDir dir;
    store::DatabaseConfig config;
    config.database = dir.filePath(QStringLiteral("bench.fdb"));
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
        for (int cycle = 1; cycle <= waiting + per_step; ++cycle)
            spool.write(store::RecordSpool::EncodeLine(
                {store::RecordKind::Measurement, Record(key, cycle)}));
    }
    store::TDM412 dm(config);
    dm.SetSpoolRetry(3'600'000, per_step); // the steps are made here, not by the timer
    if (!dm.Open()) {                      // writes the first step itself
        state.SkipWithError(dm.LastError().toStdString().c_str());
        return;
    }
    int64_t written = 0;
    for (auto _ : state) {
        const int before = dm.SpoolCount();
        dm.RetrySpool(per_step);
        written += before - dm.SpoolCount();
    }
    state.SetItemsProcessed(written);
    state.counters["waiting_at_start"] = waiting;
}

BENCHMARK(DrainStep)->Arg(10)->Arg(25)->Iterations(200)->UseRealTime()->Unit(
    benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
