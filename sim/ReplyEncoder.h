#pragma once
// Builds the controller's replies: reply letter, payload fields separated by ",", "#".
// Physical values travel as integers of a fixed scale per field (value x 10, x 1 000 000).

#include "sim/BenchTypes.h"

#include <QByteArray>
#include <QDateTime>

namespace prx::sim {

constexpr int kStatusFieldCount = 54;
constexpr int kMeasurementFieldCount = 34;
constexpr int kEventFieldCount = 7;
// 36 pairs (temperature, voltage) by position, then the end-of-run mark.
constexpr int kCalibrationFieldCount = 2 * kPositions + 1;
// The position whose temperature field (field 37) doubles as the end-of-run mark.
constexpr int kRunEndPosition = 19;

// value x scale, rounded to the nearest integer.
qint64 Scaled(double value, double scale);

// Controller date-time text: four-digit year, month, day, hour, minute, second.
QByteArray ControllerTimeText(qint64 time_ms);
QDateTime BenchDateTime(qint64 time_ms);
qint64 BenchTimeMs(const QDateTime& local_time);

// letter + payload + "#".
QByteArray FrameReply(char letter, const QByteArray& payload);
// Reply to a command the controller does not know: letter + "?".
QByteArray UnknownReply(char letter);
// Error report: letter + "E" + error number of the controller's table.
QByteArray ErrorReply(char letter, int error_number);

QByteArray StatusReply(const StatusSnapshot& status);
// 34 fields for a measurement record, 7 for an event record.
QByteArray RecordReply(const BenchRecord& record);
// The last set of a run carries the end-of-run mark in field 73 and, when position 19 has no
// point in it, in field 37 as well.
QByteArray CalibrationReply(const CalibrationSet& set);

} // namespace prx::sim
