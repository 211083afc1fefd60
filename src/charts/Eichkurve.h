#pragma once
// The rules of a position's calibration curve (model::TEichkurve): the points stay in
// ascending order of voltage, so the controller and the chart can interpolate along them;
// a point with the same voltage as earlier ones goes after them, keeping the order in
// which the bench measured them. A curve holds at most 50 points.

#include "model/TVersuchskopfDaten.h"

namespace prx::charts {

// The number of valid points, 0..50, whatever the stored count says, so a damaged count
// never reads beyond the point arrays.
int PointCount(const model::TEichkurve& curve);

// Inserts (temperature °C, voltage mV) after every point whose voltage is lower or equal.
// A full curve stays unchanged and the result is false.
bool InsertPoint(model::TEichkurve& curve, double temperature, double voltage);

// All points zero, count 0.
void ClearCurve(model::TEichkurve& curve);
void ClearCurves(model::PerPosition<model::TEichkurve>& curves);

// The bench can run a pre-run or recording only with calibration data: at least one
// position occupied now has a curve of more than two points.
bool IsCalibrationReady(const model::TVersuchskopfDaten& order);

} // namespace prx::charts
