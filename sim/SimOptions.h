#pragma once
// The command line of prx412-sim.

#include "sim/ControlCommand.h"
#include "sim/DeviceLife.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace prx::sim {

struct SimOptions {
    quint16 port = 1209;
    std::optional<quint16> control_port; // no control channel unless given
    double speed = 1.0;
    quint64 seed = 1;
    int record_every = 100;
    double noise_pct = 0; // --noise: VF and Rth measurement noise, % of the value
    LifeSettings life;    // its seed is --life-seed, or --seed without it
    bool verbose = false;
    int refuse_ms = 0;            // refuse connections for this long after the start
    QList<ControlCommand> faults; // fault options, as control instructions
    bool help = false;
    int start_test = 0;       // order key of a test running from the start; 0: none
    int start_positions = 12; // its occupied positions 1..N

    // Parses the arguments (the program name first). On a mistake returns nothing and sets
    // `error`.
    static std::optional<SimOptions> Parse(const QStringList& arguments, QString* error);
    static QString HelpText();
};

} // namespace prx::sim
