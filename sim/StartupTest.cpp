/*
 * Builds a fixed order, gate settings and profile under one key and hands them to the bench in
 * turn (register, gates, pre-run, recording), stopping at the first nonzero error.
 */
#include "sim/StartupTest.h"

#include <algorithm>

namespace prx::sim {

int StartTestAtStartup(BenchModel& model, int key, int positions) {
    OrderParameters order;
    order.key = key;
    order.load_current_a = {150, 150, 150};
    order.load_s = {1, 1, 1};
    order.pause_s = {2, 2, 2};
    if (const int error = model.RegisterOrder(order)) return error;

    GateSettings gates;
    gates.key = key;
    RunProfile profile;
    profile.key = key;
    // positions is clamped: 0 fills position 1 only, and anything above kPositions fills them all.
    for (int k = 0; k < std::clamp(positions, 1, kPositions); ++k) {
        profile.types[size_t(k)] = 2; // IGBT
        profile.channels[size_t(k)] = k + 1;
        gates.gate_mv[size_t(k)] = 15000;
    }
    if (const int error = model.SetGates(gates)) return error;
    if (const int error = model.StartPreRun(profile)) return error;
    return model.StartRecording(profile);
}

} // namespace prx::sim
