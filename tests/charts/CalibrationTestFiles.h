/*
 * Helpers the calibration tests share. PointsOf copies a curve's first PointCount entries into
 * (temperature, voltage) pairs, so a curve compares with a plain vector. ReadBytes and WriteBytes
 * move raw file bytes with no text conversion, so the tests see the exact encoding and line ends.
 */
#pragma once

// What the calibration tests read back from a curve and from the calibration files.

#include "charts/Eichkurve.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstddef>
#include <utility>
#include <vector>

namespace prx::charts::calibration_files {

using Points = std::vector<std::pair<double, double>>; // (temperature, voltage)

inline Points PointsOf(const model::TEichkurve& curve) {
    Points points;
    for (int i = 0; i < PointCount(curve); ++i)
        points.emplace_back(curve.temperatures[static_cast<size_t>(i)],
                            curve.voltages[static_cast<size_t>(i)]);
    return points;
}

inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT in a void helper records a fatal failure and returns from the helper only; Truncate
    // drops any earlier content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace prx::charts::calibration_files
