#pragma once
// The values one status reply adds to the pre-run charts while a calibration or pre-run
// is running, all at the controller's time. The charts own the series; the station only
// hands the values over.

#include "link/StatusReply.h"

#include <QDateTime>
#include <array>

namespace prx::bench {

struct PreRunSample {
    QDateTime time; // controller time
    // The position measured right now with its values; 0 when the reply's device is not
    // the active one.
    int device_position = 0;
    link::DeviceLiveValues device;
    // The total current counts only while a string is driven.
    bool has_total_current = false;
    double total_current = 0;
    std::array<double, link::kStrings> flow_temperatures{};
    std::array<double, link::kStrings> return_temperatures{};
    std::array<double, link::kStrings> coolant_flows{};
};

} // namespace prx::bench
