// The station's heartbeat: a status reply goes from received bytes to the structs the
// window applies five times a second, and the poll cycle keeps running all day while the
// bench idles. Measures the first per reply, the second as CPU share of one core.
//
// BM_IdlePolling starts the simulator (build tree) on a free loopback port and lets the
// station poll it; PRX_BENCH_IDLE_SECONDS sets the duration (default 60).

#include "bench/Station.h"
#include "link/StatusReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

using prx::bench::Station;
using prx::bench::StationSettings;

QByteArray StatusFrame() {
    QByteArray frame = "Z20231204153012,1,3,0,42,0,2,17,0,0,";
    frame += QByteArray(56, '0') + ",10";
    for (int field = 13; field <= 54; ++field) {
        const int value = (field % 4 == 0 ? -1 : 1) * (field * 7919 % 250000);
        frame += ',' + QByteArray::number(field == 15 ? 17 : value);
    }
    return frame + '#';
}

void BM_DecodeStatusReply(benchmark::State& state) {
    const QByteArray frame = StatusFrame();
    const QString payload = QString::fromLatin1(frame.sliced(1).chopped(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(prx::link::DecodeStatusReply(payload));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeStatusReply)->Unit(benchmark::kMicrosecond);

// One received status reply: framing, decoding, the live state, and the display refresh
// with all 36 group displays (twice, as after every received block).
void BM_StatusReplyToDisplay(benchmark::State& state) {
    const QByteArray frame = StatusFrame();
    StationSettings settings;
    settings.link.port = QStringLiteral("1");
    Station station(settings, [](const QString&, const QString&) {});
    prx::model::TVersuchskopfDaten order;
    order.auftragkey = 42;
    order.bauteilart = 2;
    order.belegung_aktuell.fill(true);
    station.SetCurrentOrder(order);
    int live_values = 0;
    QObject::connect(
        &station, &Station::StatusDisplayChanged,
        [&](const prx::bench::StatusDisplay& d) { live_values += d.live_values ? 1 : 0; });
    for (auto _ : state) {
        prx::link::LinkState& link = station.Link().State();
        link.receive_buffer = frame;
        link.pending_letter = 'Z';
        link.awaiting_reply = true;
        station.HandleReply();
        station.RefreshStatusDisplay();
    }
    if (live_values != static_cast<int>(state.iterations())) state.SkipWithError("no display");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StatusReplyToDisplay)->Unit(benchmark::kMicrosecond);

quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void BM_IdlePolling(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIsSet("PRX_BENCH_IDLE_SECONDS")
                            ? qEnvironmentVariableIntValue("PRX_BENCH_IDLE_SECONDS")
                            : 60;
    const quint16 port = FreePort();
    QProcess sim;
    sim.start(QStringLiteral(PRX_BINARY_DIR "/sim/prx412-sim"),
              {QStringLiteral("--port"), QString::number(port)});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        state.SkipWithError("simulator did not start");
        return;
    }

    StationSettings settings;
    settings.link.port = QString::number(port);
    Station station(settings, [](const QString&, const QString&) {});
    int polls = 0;
    QObject::connect(&station.Link(), &prx::link::ControllerLink::BlockReceived, [&] { ++polls; });
    station.Start();

    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const std::clock_t cpu_start = std::clock();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu_s = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        const double wall_s = wall.elapsed() / 1000.0;
        state.counters["cpu_percent_of_one_core"] = 100.0 * cpu_s / wall_s;
        state.counters["replies_per_s"] = polls / wall_s;
    }
    if (!station.IsLinkUp()) state.SkipWithError("station not connected");
    station.BeginClosing();
    station.CloseLink();
    sim.kill();
    sim.waitForFinished(5000);
}
BENCHMARK(BM_IdlePolling)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
