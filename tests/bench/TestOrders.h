#pragma once
// Orders as the link and action tests store and send them.

#include "model/TVersuchskopfDaten.h"

namespace prx::test {

// IGBTs at positions 1 to `positions` with short load cycles (30 A, 0.5 s load and pause,
// 25 °C cooling on every string) and limit monitoring on.
inline model::TVersuchskopfDaten ShortCycleIgbtOrder(int positions) {
    model::TVersuchskopfDaten order;
    order.bauteilart = 2;
    order.regelung = u'A';
    order.grenzen_aktiv = true;
    order.gesamtzyklusanzahl = 100000;
    order.laststrom = {30, 30, 30};
    order.lastdauer = {0.5, 0.5, 0.5};
    order.lastpause = {0.5, 0.5, 0.5};
    order.kuehltemperatur = {25, 25, 25};
    order.messstrom = 100;
    order.gatespannung = 15000;
    order.tempzuordnung = model::DefaultTemperatureChannels();
    for (int p = 1; p <= positions; ++p)
        order.belegung_aktuell[model::PositionIndex(p)] = true;
    return order;
}

} // namespace prx::test
