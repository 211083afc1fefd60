#pragma once
// A station core that records into a real database, as the program wires it: the record
// processing hands its records to the data module's store worker, an order the controller
// names is loaded from the database. Shared by the tests that check stored records and by the
// recorder child of the crash test; also the commands that start a recording of all 36 positions.

#include "bench/CycleRecordProcessor.h"
#include "bench/Station.h"
#include "model/TChartDaten.h"
#include "store/TDM412.h"

#include <QString>
#include <functional>
#include <memory>

namespace prx::test {

class DatabaseRecording {
public:
    DatabaseRecording(bench::Station& station, store::TDM412& dm,
                      std::function<void(const QString&)> storage_log) {
        bench::CycleRecordHooks hooks;
        hooks.set_controller_order_key = [&station](int32_t k) {
            station.SetControllerOrderKey(k);
        };
        hooks.load_order = [&station, &dm](int32_t k) {
            dm.LoadOrderHeader(k, station.EditCurrentOrder());
        };
        hooks.clear_data_request = [] {};
        hooks.records_settled = [&station] { station.Link().Requests().poll_at_once = true; };
        hooks.show_progress = [](int) {};
        hooks.charts_changed = [] {};
        hooks.storage_log = std::move(storage_log);
        hooks.message_text = [](int32_t, bool) { return QString(); };
        processor_ = std::make_unique<bench::CycleRecordProcessor>(station.EditCurrentOrder(),
                                                                   charts_, dm, hooks);
    }

    bench::CycleRecordProcessor& Processor() { return *processor_; }

private:
    model::TChartDaten charts_;
    std::unique_ptr<bench::CycleRecordProcessor> processor_;
};

// A station polling a controller on 127.0.0.1:`port` quickly, with a reply timeout that
// notices a silent controller within a second.
inline bench::StationSettings QuickPollSettings(quint16 port) {
    bench::StationSettings settings;
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = QString::number(port);
    settings.link.status_period_ms = 50;
    settings.link.reply_timeout_ms = 700;
    return settings;
}

// Test `key` with 1 s load and 1 s pause, limits off, far more cycles than a test reaches.
inline QString AllPositionsParameterCommand(int32_t key) {
    return QStringLiteral("P%1,10000000,0,0,1,300,250,250,250,0,0,0,1000,1000,1000,100,10,10,"
                          "10,10,10,10,10,10,20,25,0,10000,-200,0,10,1600,16000,10000,10,50,0,"
                          "50,360,20,360,20,100,50,0;")
        .arg(key);
}

// "V" (pre-run) or "S" (recording) with every position occupied by an IGBT on temperature
// channel 1.
inline QString AllPositionsRunCommand(QChar letter, int32_t key) {
    QString command = letter + QString::number(key) + QStringLiteral(",0");
    for (int i = 0; i < 36; ++i)
        command += QStringLiteral(",2");
    for (int i = 0; i < 36; ++i)
        command += QStringLiteral(",1");
    return command + u';';
}

} // namespace prx::test
