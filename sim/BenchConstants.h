#pragma once
// The bench's physical constants and noise channels, shared by the sources of BenchModel:
// its commands and status, its cycle engine and its device physics.

#include <QtGlobal>

namespace prx::sim::bench_constants {

// A cycle never runs shorter than this, whatever load and pause the order gives.
inline constexpr double kMinPeriod = 0.1;
// Heat sink: rise over the coolant per watt of mean device power, and per watt of heating.
inline constexpr double kSinkRthKw = 0.12;
inline constexpr double kHeatingKw = 0.02;
// Pre-run: the heat sinks reach their running temperature over about this many cycles.
inline constexpr double kWarmUpCycles = 20;
inline constexpr double kStringFlowLpm = 8.0;
inline constexpr double kDeviceFlowLpm = 1.2;
inline constexpr double kExternalWaterC = 18.0;
inline constexpr double kWiringVolts = 0.4;
// Shares of the junction's rise over the heat sink that the sensors A, B and the heat-sink
// sensor see.
inline constexpr double kSensorAShare = 0.25;
inline constexpr double kSensorBShare = 0.12;
inline constexpr double kSinkSensorShare = 0.04;

// Noise channels: each measured quantity draws its own noise.
enum Channel {
    kChTempA = 1,
    kChTempA2,
    kChTempB,
    kChTempB2,
    kChKk,
    kChKk2,
    kChVf,
    kChVf2,
    kChVm,
    kChVm2,
    kChIg,
    kChVg,
    kChFlow,
    kChStringFlow,
    kChFlowTemp,
    kChWater,
    kChCalTemp,
    kChCalVm,
    kChVfRel,
    kChVfRel2,
    kChRthA,
    kChRthB
};

// Noise keys of the cycle engine: recording cycles by their number, pre-run cycles and
// calibration steps in their own ranges so they never repeat a recording cycle's noise.
inline qint64 PreRunKey(qint64 cycle) {
    return -1 - cycle;
}
inline qint64 CalibrationKey(int step) {
    return (qint64{1} << 40) + step;
}

} // namespace prx::sim::bench_constants
