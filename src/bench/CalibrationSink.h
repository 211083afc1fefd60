#pragma once
// Where a calibration reply ("E" without error mark) goes: the calibration points of the
// current test. The station has already cleared the calibration request.

#include <QString>

namespace prx::bench {

class CalibrationSink {
public:
    virtual ~CalibrationSink() = default;
    virtual void ProcessCalibrationReply(const QString& payload) = 0;
};

} // namespace prx::bench
