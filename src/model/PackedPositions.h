#pragma once
// The per-position columns of an order row are packed into short texts, so existing
// databases and other programs that read them keep working:
// - occupancy: 36 characters, "1" occupied / "0" free; reading also accepts "J", "T", "Y"
//   (any case) and treats a missing character as free;
// - temperature channels and gate voltages: one decimal number per position, each
//   followed by ";". Reading takes the leading numeric run of each trimmed field; a
//   missing field or a run that is no integer reads 0.

#include "model/TVersuchskopfDaten.h"

#include <QString>

namespace prx::model {

QString PackOccupancy(const PerPosition<bool>& occupied);
PerPosition<bool> UnpackOccupancy(const QString& text);

QString PackChannels(const PerPosition<uint8_t>& channels);
// Channel numbers keep their low 8 bits, as the bench's channel field has no more.
PerPosition<uint8_t> UnpackChannels(const QString& text);

QString PackGateVoltages(const PerPosition<int32_t>& voltages);
PerPosition<int32_t> UnpackGateVoltages(const QString& text);

} // namespace prx::model
