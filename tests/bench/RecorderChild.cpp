// The station's recording core as a process of its own, for the crash test: it connects to
// the controller, stores every record into the embedded database and reports each record
// on disk on stdout ("stored <count>"), until it is killed.
// Arguments: <database> <config folder> <controller port> <order key> [start]
// With "start" it first sends the test's parameters, a pre-run and the recording.

#include "DatabaseRecording.h"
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

    const bench::StationSettings settings = test::QuickPollSettings(args[3].toUShort());
    bench::Station station(settings, [](const QString&, const QString&) {});
    station.SetCurrentOrder(order);
    QuietMessages messages;
    station.SetOperatorMessages(&messages);

    test::DatabaseRecording recording(station, dm, [](const QString& line) {
        std::fprintf(stderr, "record: %s\n", qPrintable(line));
    });
    // A record counts as stored once the store worker has it on disk (stored or spooled).
    const model::TVersuchskopfDaten& current = station.CurrentOrder();
    QObject::connect(&dm.Store(), &store::StoreWorker::RecordSettled, &dm.Store(),
                     [&current](const store::StoreOutcome&) {
                         std::printf("stored %d\n", current.anzahldatensaetze);
                         std::fflush(stdout);
                     });
    station.SetCycleRecordSink(&recording.Processor());
    station.Start();

    // The run is started once the controller is connected; commands before that would go
    // nowhere.
    QTimer starter;
    if (args.size() > 5 && args[5] == QLatin1String("start")) {
        QObject::connect(&starter, &QTimer::timeout, [&] {
            if (!station.IsLinkUp()) return;
            starter.stop();
            station.Link().SendCommand(test::AllPositionsParameterCommand(args[4].toInt()));
            station.Link().SendCommand(test::AllPositionsRunCommand(u'V', args[4].toInt()));
            station.Link().SendCommand(test::AllPositionsRunCommand(u'S', args[4].toInt()));
        });
        starter.start(50);
    }
    return app.exec();
}
