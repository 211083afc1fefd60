// Time from process start to the first shown main window, with all 36 group displays
// built: the station program itself, started in a temporary station folder on the
// offscreen platform (its database created by a first run that is not timed).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString StationProgram() {
    return QStringLiteral(PRX_BINARY_DIR) + QStringLiteral("/src/app/prx412");
}

// A station folder with a settings file that points at a closed loopback port: the
// window comes up without a controller.
struct StationFolder {
    QTemporaryDir root;
    QString app;

    StationFolder() : app(root.path() + QStringLiteral("/veksoft/station")) {
        QDir().mkpath(app + QStringLiteral("/Config"));
        QFile ini(app + QStringLiteral("/Config/MERIDANT.INI"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n"
                      "[Programm]\r\nShowMaximized=nein\r\n");
    }
};

// Starts the program and returns the milliseconds until it reported its first shown
// window; -1 when it did not.
double TimeToFirstShow(const StationFolder& folder) {
    QProcess process;
    process.setProgram(StationProgram());
    process.setWorkingDirectory(folder.app);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PRX_REPORT_FIRST_SHOW"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start();
    QByteArray output;
    while (!output.contains("first-show") && process.waitForReadyRead(10000))
        output += process.readAllStandardOutput();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished(10000);
    return output.contains("first-show 1") ? ms : -1;
}

void BM_StartupToFirstShownWindow(benchmark::State& state) {
    StationFolder folder;
    if (TimeToFirstShow(folder) < 0) {
        state.SkipWithError("the station did not show its window");
        return;
    }
    for (auto _ : state) {
        const double ms = TimeToFirstShow(folder);
        if (ms < 0) {
            state.SkipWithError("the station did not show its window");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstShownWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
