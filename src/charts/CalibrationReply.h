#pragma once
// The controller's calibration reply ("E"): for each position 1 to 36 the temperature
// and the measuring voltage of its newest calibration point, each × 10, and after those
// 72 fields a mark that is 1 when the calibration run has finished.

#include "model/TVersuchskopfDaten.h"

#include <QString>

namespace prx::charts {

struct MeasuredPair {
    double temperature = 0; // °C
    double voltage = 0;     // mV
    // The controller sends 0 for a position without a new point.
    bool IsPoint() const { return temperature != 0 && voltage != 0; }
};

struct MeasuredPoints {
    model::PerPosition<MeasuredPair> pairs{}; // index = position − 1
    bool run_finished = false;
};

// The field that carries the run-finished mark: the one after the 36 pairs.
inline constexpr int kRunFinishedField = 2 * model::kPositionCount + 1;

// Fields that are missing or not numbers read as 0, so a short reply gives no points for
// the positions it does not reach.
MeasuredPoints DecodeCalibrationReply(const QString& payload);

} // namespace prx::charts
