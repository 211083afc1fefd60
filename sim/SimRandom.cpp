/*
 * Maps 64-bit hashes to draws: HashOf folds its parts into a fixed start value, UnitFromHash gives
 * a uniform and NormalFromHash combines two uniforms into a normal, while SimRandom advances its
 * state with SplitMix64 before each draw.
 */
#include "sim/SimRandom.h"

#include <cmath>
#include <numbers>

namespace prx::sim {

quint64 HashOf(std::initializer_list<quint64> parts) {
    quint64 h = 0x243F6A8885A308D3ULL;
    for (quint64 part : parts)
        h = HashMore(h, part);
    return h;
}

double UnitFromHash(quint64 hash) {
    // 53 random bits, shifted by half a step so that 0 and 1 never occur.
    return (static_cast<double>(hash >> 11) + 0.5) * 0x1.0p-53;
}

double NormalFromHash(quint64 hash) {
    const double u1 = UnitFromHash(hash);
    const double u2 = UnitFromHash(SplitMix64(hash));
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

double SimRandom::Uniform() {
    state_ = SplitMix64(state_);
    return UnitFromHash(state_);
}

double SimRandom::Normal(double mean, double sigma) {
    state_ = SplitMix64(state_);
    return mean + sigma * NormalFromHash(state_);
}

double SimRandom::Weibull(double scale, double shape) {
    // Example: a uniform of e^-1 makes -log equal 1, so the draw is exactly scale for any shape;
    // Uniform never returns 0 or 1, so the log stays finite.
    return scale * std::pow(-std::log(Uniform()), 1.0 / shape);
}

} // namespace prx::sim
