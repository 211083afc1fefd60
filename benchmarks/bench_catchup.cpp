// How fast the station catches up with a controller that holds a backlog of cycle records:
// the real station (link, reply handling, record processing into an embedded database with
// forced writes) against the simulator process, side by side with the former poll cycle
// (status and record strictly alternating on the 100 ms tick, AlternationPoller.h) as the
// anchor, each on a simulator of its own holding the same kind of backlog.
//
// Two latencies: an instant controller, and replies held back 300 ms (the ideal is then
// one record per 300 ms); the instant one also without forced writes, to show the link's
// own pace when the database is not the limit. Counters: records/s of both, their ratio,
// the share of the 1/latency limit, and the records/s the record processing alone allows
// (storage_records_per_s). The backlog is 2,000 records (PRX_BENCH_CATCHUP_RECORDS); the anchor
// drains the first PRX_BENCH_CATCHUP_ANCHOR_RECORDS of its own (default 200), as its
// steady rate needs no more. With 300 ms both default to 100 records (the full 2,000 take
// 10 minutes at the ideal rate).

#include "AlternationPoller.h"
#include "bench/CycleRecordProcessor.h"
#include "bench/Station.h"
#include "store/TDM412.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

using namespace prx;

quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

int EnvInt(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// Runs the event loop until `done` holds or `limit_ms` passed.
bool RunUntil(const std::function<bool()>& done, qint64 limit_ms) {
    QElapsedTimer wall;
    wall.start();
    while (!done()) {
        if (wall.elapsed() > limit_ms) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A simulator recording test `key` on 36 positions from its start.
class Sim {
public:
    explicit Sim(int32_t key) : port_(FreePort()), control_port_(FreePort()) {
        process_.start(
            QStringLiteral(PRX_BINARY_DIR "/sim/prx412-sim"),
            {QStringLiteral("--port"), QString::number(port_), QStringLiteral("--control-port"),
             QString::number(control_port_), QStringLiteral("--speed"), QStringLiteral("100"),
             QStringLiteral("--record-every"), QStringLiteral("1"), QStringLiteral("--start-test"),
             QString::number(key), QStringLiteral("--start-positions"), QStringLiteral("36")});
        up_ = process_.waitForStarted(5000) && process_.waitForReadyRead(5000);
    }
    ~Sim() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool IsUp() const { return up_; }
    quint16 Port() const { return port_; }

    QString Control(const QString& instruction) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, control_port_);
        if (!socket.waitForConnected(3000)) return {};
        socket.write(instruction.toLatin1() + '\n');
        while (!socket.canReadLine())
            if (!socket.waitForReadyRead(3000)) return {};
        return QString::fromLatin1(socket.readLine()).trimmed();
    }
    int Number(const QString& name) {
        for (const QString& part : Control(QStringLiteral("status")).split(u' '))
            if (part.startsWith(name + u'=')) return part.mid(name.size() + 1).toInt();
        return -1;
    }
    // At least `records` records, then the run is stopped by a plant fault: a fixed
    // backlog. Returns its size.
    int MakeBacklog(int records) {
        if (!RunUntil([&] { return Number(QStringLiteral("records")) >= records; }, 120000))
            return -1;
        Control(QStringLiteral("fail 102"));
        Control(QStringLiteral("recover"));
        return Number(QStringLiteral("records"));
    }

private:
    quint16 port_;
    quint16 control_port_;
    QProcess process_;
    bool up_ = false;
};

// Hands each record on to the record processing and adds up the time it takes: the rate
// the database alone would allow.
struct TimedSink : bench::CycleRecordSink {
    void ProcessCycleReply(const QString& payload) override {
        QElapsedTimer timer;
        timer.start();
        processor->ProcessCycleReply(payload);
        processing_ns += timer.nsecsElapsed();
        ++records;
    }
    bench::CycleRecordProcessor* processor = nullptr;
    qint64 processing_ns = 0;
    int records = 0;
};

// A station core recording into `dm` as the program wires it.
struct Recorder {
    Recorder(store::DatabaseConfig config, quint16 port, const model::TVersuchskopfDaten& order)
        : dm(config) {
        bench::StationSettings settings;
        settings.link.port = QString::number(port);
        settings.link.status_period_ms = 200;
        settings.link.reply_timeout_ms = 5000;
        settings.mail_active = false;
        station = std::make_unique<bench::Station>(settings, [](const QString&, const QString&) {});
        station->SetCurrentOrder(order);
        bench::CycleRecordHooks hooks;
        bench::Station& s = *station;
        hooks.set_controller_order_key = [&s](int32_t k) { s.SetControllerOrderKey(k); };
        hooks.message_text = [&s](int32_t number, bool) { return s.MessageText(number, false); };
        processor = std::make_unique<bench::CycleRecordProcessor>(station->EditCurrentOrder(),
                                                                  charts, dm, hooks);
        sink.processor = processor.get();
        station->SetCycleRecordSink(&sink);
    }
    int Fetched() const { return station->CurrentOrder().anzahldatensaetze; }

    store::TDM412 dm;
    model::TChartDaten charts;
    std::unique_ptr<bench::Station> station;
    std::unique_ptr<bench::CycleRecordProcessor> processor;
    TimedSink sink;
};

// Records per second from the first fetched record to `target`.
double DrainRate(Recorder& recorder, int target, qint64 limit_ms, bool* complete) {
    *complete = RunUntil([&] { return recorder.Fetched() >= 1; }, 30000);
    if (!*complete) return 0;
    const int first = recorder.Fetched();
    QElapsedTimer wall;
    wall.start();
    *complete = RunUntil([&] { return recorder.Fetched() >= target; }, limit_ms);
    const double seconds = wall.elapsed() / 1000.0;
    return seconds > 0 ? (recorder.Fetched() - first) / seconds : 0;
}

void CatchUp(benchmark::State& state) {
    const int delay_ms = static_cast<int>(state.range(0));
    const bool forced_writes = state.range(1) != 0;
    const int records = EnvInt("PRX_BENCH_CATCHUP_RECORDS", delay_ms > 0 ? 100 : 2000);
    const int anchor_records = EnvInt("PRX_BENCH_CATCHUP_ANCHOR_RECORDS", delay_ms > 0 ? 100 : 200);

    QTemporaryDir dir;
    store::DatabaseConfig config;
    config.database = dir.filePath(QStringLiteral("catchup.fdb"));
    config.forced_writes = forced_writes;
    model::TVersuchskopfDaten station_order;
    model::TVersuchskopfDaten anchor_order;
    {
        store::TDM412 setup(config);
        if (!setup.Open()) {
            state.SkipWithError(setup.LastError().toStdString().c_str());
            return;
        }
        station_order.versuchsnr = QStringLiteral("CATCHUP");
        anchor_order.versuchsnr = QStringLiteral("ANCHOR");
        setup.SaveOrderHeader(station_order, true);
        setup.SaveOrderHeader(anchor_order, true);
    }

    for (auto _ : state) {
        Sim station_sim(station_order.auftragkey);
        Sim anchor_sim(anchor_order.auftragkey);
        if (!station_sim.IsUp() || !anchor_sim.IsUp()) {
            state.SkipWithError("simulator did not start");
            return;
        }
        const int backlog = station_sim.MakeBacklog(records);
        const int anchor_backlog = anchor_sim.MakeBacklog(anchor_records);
        if (backlog <= 0 || anchor_backlog <= 0) {
            state.SkipWithError("no backlog");
            return;
        }
        if (delay_ms > 0) {
            station_sim.Control(QStringLiteral("delay %1").arg(delay_ms));
            anchor_sim.Control(QStringLiteral("delay %1").arg(delay_ms));
        }

        bool station_complete = false;
        double station_rate = 0;
        {
            Recorder recorder(config, station_sim.Port(), station_order);
            if (!recorder.dm.Open()) {
                state.SkipWithError("database");
                return;
            }
            recorder.station->Start();
            station_rate = DrainRate(recorder, backlog, 30 * 60 * 1000, &station_complete);
            state.counters["overlaps"] = station_sim.Number(QStringLiteral("overlaps"));
            state.counters["stored"] = recorder.Fetched();
            // What the database allows: records per second of record processing alone.
            if (recorder.sink.processing_ns > 0)
                state.counters["storage_records_per_s"] =
                    recorder.sink.records * 1e9 / recorder.sink.processing_ns;
            recorder.station->BeginClosing();
            recorder.station->CloseLink();
        }
        bool anchor_complete = false;
        double anchor_rate = 0;
        {
            Recorder recorder(config, anchor_sim.Port(), anchor_order);
            if (!recorder.dm.Open()) {
                state.SkipWithError("database");
                return;
            }
            benchmarks::AlternationPoller poller(*recorder.station, anchor_sim.Port(), 200);
            anchor_rate = DrainRate(recorder, std::min(anchor_records, anchor_backlog),
                                    30 * 60 * 1000, &anchor_complete);
        }
        if (!station_complete || !anchor_complete) state.SkipWithError("backlog not drained");
        state.counters["backlog"] = backlog;
        state.counters["records_per_s"] = station_rate;
        state.counters["anchor_records_per_s"] = anchor_rate;
        state.counters["ratio_to_anchor"] = anchor_rate > 0 ? station_rate / anchor_rate : 0;
        if (delay_ms > 0)
            state.counters["share_of_1_per_latency"] = station_rate * delay_ms / 1000.0;
    }
}
// Arguments: the controller's latency in ms, forced writes (1) or not (0).
BENCHMARK(CatchUp)
    ->Name("BM_CatchUp")
    ->ArgNames({"delay_ms", "forced_writes"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({300, 1})
    ->Args({300, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
