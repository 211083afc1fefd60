// The station's recording core as a process of its own, for the crash test: it connects to
// the controller, stores every record into the embedded database and reports each stored
// record on stdout ("stored <count>"), until it is killed.
// Arguments: <database> <config folder> <controller port> <order key> [start]
// With "start" it first sends the test's parameters, a pre-run and the recording.

#include "bench/CycleRecordProcessor.h"
#include "bench/OperatorMessages.h"
#include "bench/Station.h"
#include "store/TDM412.h"

#include <QCoreApplication>
#include <QDate>
#include <QTimer>
#include <cstdio>

using namespace prx;

namespace {

struct QuietMessages : bench::OperatorMessages {
    void ShowError(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    void ShowInfo(const QString&) override {}
};

QString ParameterCommand(const QString& key) {
    return QStringLiteral("P%1,10000000,0,0,1,300,250,250,250,0,0,0,1000,1000,1000,100,10,10,"
                          "10,10,10,10,10,10,20,25,0,10000,-200,0,10,1600,16000,10000,10,50,0,"
                          "50,360,20,360,20,100,50,0;")
        .arg(key);
}

QString RunCommand(QChar letter, const QString& key) {
    QString command = letter + key + QStringLiteral(",0");
    for (int i = 0; i < 36; ++i)
        command += QStringLiteral(",2");
    for (int i = 0; i < 36; ++i)
        command += QStringLiteral(",1");
    return command + u';';
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s database config-folder port key [start]\n", argv[0]);
        return 2;
    }
    store::DatabaseConfig config;
    config.database = args[1];
    config.config_folder = args[2];
    config.reconnect_interval_ms = 0;
    store::TDM412 dm(
        config, [](const QString& line) { std::fprintf(stderr, "store: %s\n", qPrintable(line)); });
    if (!dm.Open()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(dm.LastError()));
        return 1;
    }
    model::TVersuchskopfDaten order;
    if (!dm.LoadOrderHeader(args[4].toInt(), order)) return 1;

    bench::StationSettings settings;
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = args[3];
    settings.link.status_period_ms = 50;
    settings.link.reply_timeout_ms = 700;
    bench::Station station(settings, [](const QString&, const QString&) {});
    station.SetCurrentOrder(order);
    QuietMessages messages;
    station.SetOperatorMessages(&messages);

    model::TChartDaten charts;
    bench::CycleRecordHooks hooks;
    hooks.set_controller_order_key = [&](int32_t k) { station.SetControllerOrderKey(k); };
    hooks.load_order = [&](int32_t k) { dm.LoadOrderHeader(k, station.EditCurrentOrder()); };
    hooks.clear_data_request = [] {};
    hooks.show_order = [] {};
    hooks.charts_changed = [] {};
    hooks.storage_log = [](const QString& line) {
        std::fprintf(stderr, "record: %s\n", qPrintable(line));
    };
    hooks.message_text = [](int32_t, bool) { return QString(); };
    bench::CycleRecordProcessor processor(station.EditCurrentOrder(), charts, dm, hooks);
    struct Reporting : bench::CycleRecordSink {
        bench::CycleRecordProcessor& inner;
        const model::TVersuchskopfDaten& order;
        Reporting(bench::CycleRecordProcessor& p, const model::TVersuchskopfDaten& o)
            : inner(p), order(o) {}
        void ProcessCycleReply(const QString& payload) override {
            inner.ProcessCycleReply(payload);
            std::printf("stored %d\n", order.anzahldatensaetze);
            std::fflush(stdout);
        }
    } reporting(processor, station.CurrentOrder());
    station.SetCycleRecordSink(&reporting);
    station.Start();

    // The run is started once the controller is connected; commands before that would go
    // nowhere.
    QTimer starter;
    if (args.size() > 5 && args[5] == QLatin1String("start")) {
        QObject::connect(&starter, &QTimer::timeout, [&] {
            if (!station.IsLinkUp()) return;
            starter.stop();
            station.Link().SendCommand(ParameterCommand(args[4]));
            station.Link().SendCommand(RunCommand(u'V', args[4]));
            station.Link().SendCommand(RunCommand(u'S', args[4]));
        });
        starter.start(50);
    }
    return app.exec();
}
