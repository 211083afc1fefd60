/*
 * Order-header helpers. The mode checks all compare through RegulationLetter, so letter case never
 * matters. There is also the default channel wiring and the reset of a header for a new order.
 */
#include "model/TVersuchskopfDaten.h"

namespace prx::model {

QChar RegulationLetter(QChar letter) {
    return letter.toUpper();
}

bool RegulatesGateVoltage(QChar letter) {
    const QChar upper = RegulationLetter(letter);
    // Because the letter is upper-cased first, "b" and "c" count as well.
    return upper == u'B' || upper == u'C';
}

bool HasNoGateVoltages(QChar letter) {
    return RegulationLetter(letter) == u'D';
}

PerPosition<uint8_t> DefaultTemperatureChannels() {
    PerPosition<uint8_t> channels{};
    // Position p gets channel p, from 1 to 36, and every value fits in uint8_t.
    for (int position = 1; position <= kPositionCount; ++position)
        channels[PositionIndex(position)] = static_cast<uint8_t>(position);
    return channels;
}

void ResetOrderHeader(TVersuchskopfDaten& header, bool full, QDate program_start) {
    const QDateTime start_of_day(program_start, QTime(0, 0));
    header.auftragkey = 0;
    header.abgeschlossen = false;
    header.anzahlzyklenbisher = 0;
    header.anzahldatensaetze = 0;
    header.aenderungsstand = start_of_day;
    header.versuchsstart = start_of_day;
    header.versuchsnr.clear();
    header.kommentar.clear();
    // Only the point count is cleared: the old points stay in the arrays, but none is counted as
    // valid.
    for (TEichkurve& curve : header.eichkurven)
        curve.count = 0;
    header.eichdaten_vorhanden = false;
    // Without `full`, the occupancy, the gate voltages and the channel assignment keep their
    // previous values.
    if (full) {
        header.gatespannungen_bt.fill(0);
        header.belegung.fill(false);
        header.belegung_aktuell.fill(false);
        header.tempzuordnung = DefaultTemperatureChannels();
        // They describe the devices of the positions; a new order of the same modules
        // (no full reset) keeps them.
        header.bonddraht = {};
    }
}

} // namespace prx::model
