/*
 * Keeps a calibration curve's points sorted by voltage as they are inserted, bounds the stored
 * count to the arrays, clears curves, and checks whether any occupied position has enough points
 * to calibrate.
 */
#include "charts/Eichkurve.h"

#include <algorithm>

namespace prx::charts {

int PointCount(const model::TEichkurve& curve) {
    return std::clamp<int>(curve.count, 0, model::kMaxCalibrationPoints);
}

bool InsertPoint(model::TEichkurve& curve, double temperature, double voltage) {
    // The new point starts at the end and moves down.
    int slot = PointCount(curve);
    if (slot >= model::kMaxCalibrationPoints) return false;
    // From the end, every point above the new voltage moves up one slot.
    while (slot > 0 && curve.voltages[static_cast<size_t>(slot - 1)] > voltage) {
        curve.voltages[static_cast<size_t>(slot)] = curve.voltages[static_cast<size_t>(slot - 1)];
        curve.temperatures[static_cast<size_t>(slot)] =
            curve.temperatures[static_cast<size_t>(slot - 1)];
        --slot;
    }
    curve.voltages[static_cast<size_t>(slot)] = voltage;
    curve.temperatures[static_cast<size_t>(slot)] = temperature;
    // The count is taken through PointCount, so a negative stored count becomes 1 here.
    curve.count = PointCount(curve) + 1;
    return true;
}

void ClearCurve(model::TEichkurve& curve) {
    curve.count = 0;
    curve.temperatures.fill(0.0);
    curve.voltages.fill(0.0);
}

void ClearCurves(model::PerPosition<model::TEichkurve>& curves) {
    for (model::TEichkurve& curve : curves)
        ClearCurve(curve);
}

bool IsCalibrationReady(const model::TVersuchskopfDaten& order) {
    for (int position = 1; position <= model::kPositionCount; ++position) {
        const size_t at = model::PositionIndex(position);
        // More than two points means three or more. Unoccupied positions are ignored whatever
        // their curve holds.
        if (order.belegung_aktuell[at] && PointCount(order.eichkurven[at]) > 2) return true;
    }
    return false;
}

} // namespace prx::charts
