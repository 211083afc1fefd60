#pragma once
// The station's state as the lab view serves it: a copy taken on the window's thread
// whenever the status display is refreshed, and handed to the server's thread. The server
// never reads the live objects, so no request waits on the window and the window never
// waits on a request.

#include "bench/LiveBenchState.h"
#include "model/TVersuchskopfDaten.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

namespace prx::bench {
class Station;
}

namespace prx::web {

struct BenchSnapshot {
    uint64_t sequence = 0; // counts the snapshots taken since the start
    QDateTime taken;
    bool link_up = false;
    bench::LiveBenchState live;
    // The texts the station's status area shows right now.
    QString status_text;                       // `LabStatus`
    QString mode_text;                         // `LabBetriebsart`
    QString error_text;                        // `LABFehler`
    std::array<QString, 7> status_grid_values; // row 1 of `StatusAnzeige`
    bool records_held_back = false;
    // The current order (key 0: none).
    std::shared_ptr<const model::TVersuchskopfDaten> order;
};

// Takes the snapshot of `station` as it stands.
BenchSnapshot TakeSnapshot(const bench::Station& station, uint64_t sequence);

} // namespace prx::web
