// prx412-sim: the bench controller simulator. The station (or a test) connects to it as to
// the real controller.
//
// Run it by hand:
//   build/sim/prx412-sim --verbose                      # 127.0.0.1:1209, real time
//   build/sim/prx412-sim --speed 200 --life-eta 3000 --record-every 10 --control-port 1210
// then start the station with the controller address 127.0.0.1 and port 1209, or talk to it
// directly:   exec 3<>/dev/tcp/127.0.0.1/1209; printf 'Z;' >&3; timeout 1 cat <&3
// Faults while it runs:   exec 4<>/dev/tcp/127.0.0.1/1210; printf 'mute Z\n' >&4
// Every option: prx412-sim --help; more in sim/README.md.

#include "sim/BenchModel.h"
#include "sim/ControlChannel.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"
#include "sim/StartupTest.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace prx::sim;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("prx412-sim"));

    QString error;
    const auto options = SimOptions::Parse(QCoreApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "prx412-sim: %s\n(see prx412-sim --help)\n", qPrintable(error));
        return 2;
    }
    if (options->help) {
        std::fputs(qPrintable(SimOptions::HelpText()), stdout);
        return 0;
    }

    BenchConfig config;
    config.seed = options->seed;
    config.record_every = options->record_every;
    config.life = options->life;
    config.speed = options->speed;
    config.noise_pct = options->noise_pct;
    BenchModel model(config);
    SimServer server(model, options->speed, options->verbose);
    for (const ControlCommand& fault : options->faults)
        server.Apply(fault);
    if (options->start_test > 0) {
        if (const int refused =
                StartTestAtStartup(model, options->start_test, options->start_positions)) {
            std::fprintf(stderr, "prx412-sim: the bench refused the start-up test (error %d)\n",
                         refused);
            return 1;
        }
    }

    if (!server.Listen(options->port, &error)) {
        std::fprintf(stderr, "prx412-sim: cannot listen on 127.0.0.1:%u: %s\n",
                     static_cast<unsigned>(options->port), qPrintable(error));
        return 1;
    }
    ControlChannel control(server);
    if (options->control_port && !control.Listen(*options->control_port, &error)) {
        std::fprintf(stderr, "prx412-sim: cannot open the control port 127.0.0.1:%u: %s\n",
                     static_cast<unsigned>(*options->control_port), qPrintable(error));
        return 1;
    }
    if (options->refuse_ms > 0) {
        ControlCommand refuse;
        refuse.verb = ControlCommand::Verb::Refuse;
        refuse.number = options->refuse_ms;
        server.Apply(refuse);
    }
    if (options->control_port) {
        PrintLine(QStringLiteral("prx412-sim control on 127.0.0.1:%1").arg(control.Port()));
    }
    PrintLine(QStringLiteral("prx412-sim listening on 127.0.0.1:%1 (speed %2, seed %3)")
                  .arg(server.Port())
                  .arg(options->speed)
                  .arg(options->seed));
    return QCoreApplication::exec();
}
