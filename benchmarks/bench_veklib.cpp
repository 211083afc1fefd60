// The common library on the paths that cost time: one log entry (queued, written in
// batches), the first start of a station (every missing key is written back and each
// write rewrites the whole settings file) and a read of a key that is already there.

#include "veklib/LibraryStartup.h"
#include "veklib/Log.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace prx::veklib;

// Answers Ignore to the missing settings file and shows nothing.
class SilentDialogs : public OperatorDialogs {
public:
    void ShowStartupError(const QString&) override {}
    AbortIgnoreChoice AskAbortIgnore(const QString&) override { return AbortIgnoreChoice::Ignore; }
    void ShowNote(const QString&, const QString&) override {}
    void ShowInfoBox(const QString&) override {}
    bool AskYesNo(const QString&) override { return false; }
};

// A fresh station folder, started.
class Station {
public:
    Station() {
        SetDialogs(&dialogs_);
        ResetLibraryForTests();
        const QString app = root_.path() + QStringLiteral("/veksoft/station");
        QDir().mkpath(app);
        StartupOptions options;
        options.program_file = app + QStringLiteral("/prx412");
        options.working_directory = app;
        options.lock_folder = root_.path();
        ok_ = LibraryStartup(options).proceed;
    }
    ~Station() {
        ResetLibraryForTests();
        SetDialogs(nullptr);
    }
    bool ok() const { return ok_; }

private:
    SilentDialogs dialogs_;
    QTemporaryDir root_;
    bool ok_ = false;
};

void BM_LogEntry(benchmark::State& state) {
    Station station;
    if (!station.ok()) state.SkipWithError("start-up failed");
    const QString text = QStringLiteral("Z20231204153012,1,3,20231204001,0,0,255,12,4711,-815,");
    qint64 n = 0;
    for (auto _ : state) {
        Log(QStringLiteral("I"), text + QString::number(n));
        if (++n % 4096 == 0) FlushLog(); // the minute flush, amortised over the entries
    }
    FlushLog();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntry);

void BM_FirstStartOfAStation(benchmark::State& state) {
    const int station_keys = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Station station;
        for (int k = 0; k < station_keys; ++k)
            ReadIniInteger(QStringLiteral("PRX412"), QStringLiteral("Key_") + QString::number(k),
                           k);
        CloseSettings();
        benchmark::DoNotOptimize(station.ok());
    }
}
BENCHMARK(BM_FirstStartOfAStation)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ReadExistingKey(benchmark::State& state) {
    Station station;
    for (int k = 0; k < 300; ++k)
        ReadIniInteger(QStringLiteral("PRX412"), QStringLiteral("Key_") + QString::number(k), k);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReadIniInteger(QStringLiteral("PRX412"), QStringLiteral("Key_150"), 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadExistingKey);

} // namespace

BENCHMARK_MAIN();
