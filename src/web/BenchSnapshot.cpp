/*
 * Copies the station's state into a BenchSnapshot field by field. The order is copied into a new
 * shared const object, so the server's thread can keep it after the station moves on.
 */
#include "web/BenchSnapshot.h"

#include "bench/Station.h"

namespace prx::web {

BenchSnapshot TakeSnapshot(const bench::Station& station, uint64_t sequence) {
    BenchSnapshot s;
    s.sequence = sequence;
    s.taken = station.Now();
    s.link_up = station.IsLinkUp();
    s.live = station.Live();
    const bench::StatusDisplay& display = station.LastDisplay();
    s.status_text = display.labels.status_text;
    s.mode_text = display.labels.mode_text;
    s.error_text = station.CurrentErrorLabel().text;
    s.status_grid_values = display.status_grid_values;
    s.records_held_back = station.RecordsHeldBack();
    s.order = std::make_shared<const model::TVersuchskopfDaten>(station.CurrentOrder());
    return s;
}

} // namespace prx::web
