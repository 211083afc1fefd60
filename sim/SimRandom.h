#pragma once
// Seeded randomness of the bench. Device properties come from a sequential generator;
// measurement noise is a pure function of (seed, what, where, when), so the same seed gives
// the same records however the run's cycles fall on the wall clock.

#include <QtGlobal>
#include <initializer_list>

namespace prx::sim {

inline quint64 SplitMix64(quint64 x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}
// The hash of (parts..., part) from the hash of (parts...): HashOf({a, b, c}) equals
// HashMore(HashOf({a, b}), c), so draws that share leading parts hash them once.
inline quint64 HashMore(quint64 hash, quint64 part) {
    return SplitMix64(hash ^ part);
}
quint64 HashOf(std::initializer_list<quint64> parts);
// Uniform in (0, 1) from a hash.
double UnitFromHash(quint64 hash);
// Standard normal from a hash.
double NormalFromHash(quint64 hash);

class SimRandom {
public:
    explicit SimRandom(quint64 seed) : state_(seed) {}

    double Uniform(); // (0, 1)
    double Uniform(double low, double high) { return low + (high - low) * Uniform(); }
    double Normal(double mean, double sigma);
    // Weibull distribution with scale (characteristic value) and shape.
    double Weibull(double scale, double shape);

private:
    quint64 state_;
};

} // namespace prx::sim
