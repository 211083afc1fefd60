/*
 * Splits the reply into 36 pairs, each scaled down by ten, and the run mark.
 */
#include "charts/CalibrationReply.h"

#include "veklib/TextToolkit.h"

namespace prx::charts {

MeasuredPoints DecodeCalibrationReply(const QString& payload) {
    MeasuredPoints points;
    for (int position = 1; position <= model::kPositionCount; ++position) {
        MeasuredPair& pair = points.pairs[model::PositionIndex(position)];
        // Position p reads fields 2p − 1 and 2p: position 5 reads fields 9 and 10, and 1125
        // becomes 112.5.
        pair.temperature = veklib::CommaFieldInt(payload, 2 * position - 1) / 10.0;
        pair.voltage = veklib::CommaFieldInt(payload, 2 * position) / 10.0;
    }
    points.run_finished = veklib::CommaFieldInt(payload, kRunFinishedField) == 1;
    return points;
}

} // namespace prx::charts
