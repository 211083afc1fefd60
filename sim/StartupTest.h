#pragma once
// A test already running when the simulator starts: the demo shows records streaming in
// and charts growing at once, without an operator clicking through parameters, pre-run and
// recording first. The order must stand in the station's database under the same key.

#include "sim/BenchModel.h"

namespace prx::sim {

// Registers order `key` with IGBTs on positions 1..`positions` (short load cycles, 15 V
// gates), then starts the pre-run and the recording. Returns 0 or the bench's error number.
int StartTestAtStartup(BenchModel& model, int key, int positions);

} // namespace prx::sim
