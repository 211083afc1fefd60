#pragma once
// How one device wears out under power cycling: its cycles to failure Nf, drawn from a
// Weibull distribution, and the mechanism that ends its life. Bond wires lift off one by
// one and raise the forward voltage in steps; the solder layer cracks and raises the
// thermal resistance gradually. Both speed up towards Nf. At Nf the failing mechanism
// passes the end-of-life criterion (VF end +5 %, Rth +20 % over the value of the first
// cycle); before Nf neither does, so a test engineer's evaluation finds the drawn Nf.
//
// Everything is a pure function of (life seed, position, cycle number of the test): a
// resumed test continues where it stopped, and the same seed gives the same lives.

#include <QString>
#include <QtGlobal>
#include <vector>

namespace prx::sim {

enum class FailureMode { Vf, Rth };

QString FailureModeName(FailureMode mode); // "VF" or "RTH"

struct LifeSettings {
    bool ageing = true;     // false: devices never wear and never fail
    double beta = 5.0;      // Weibull shape of the cycles to failure
    double eta = 2'000'000; // Weibull scale (characteristic life), cycles
    quint64 seed = 1;       // seed of the lives, independent of the noise seed
};

class DeviceLife {
public:
    // End-of-life criteria the wear is laid out for (relative rises).
    static constexpr double kVfCriterion = 0.05;
    static constexpr double kRthCriterion = 0.20;
    // Shape of the solder crack growth: the thermal resistance rises like x / (kCrackEnd - x)
    // with x = n / Nf, a crack that grows faster the longer it is.
    static constexpr double kCrackEnd = 1.1;

    DeviceLife() = default; // a device that never wears
    // The life of the device at `position` (1..36) of a bench with these settings.
    static DeviceLife Draw(const LifeSettings& settings, int position);

    bool Ages() const { return ages_; }
    qint64 Nf() const { return nf_; }
    FailureMode Mode() const { return mode_; }
    int Wires() const { return wires_; }

    // After `cycle` cycles of the test (the first cycle is 1):
    bool EndOfLife(qint64 cycle) const { return ages_ && cycle >= nf_; }
    double LifeUsed(qint64 cycle) const; // cycle / Nf, at most 1
    int WiresLifted(qint64 cycle) const;
    // Relative rise of the forward voltage at load current (bond wires, metallisation) and
    // of the thermal resistance junction to heat sink (solder).
    double VfRise(qint64 cycle) const;
    double RthRise(qint64 cycle) const;

private:
    double WireRise(int lifted) const;

    bool ages_ = false;
    qint64 nf_ = 0;
    FailureMode mode_ = FailureMode::Vf;
    int wires_ = 10;
    double wire_share_ = 0;           // c: VF rise after j of W lifted is c * j / (W - j)
    std::vector<qint64> lift_cycles_; // cycles at which wires lift before Nf
    int lifted_at_end_ = 0;           // wires gone at Nf (the final cascade included)
    double vf_drift_ = 0;             // metallisation: VF rise at Nf, growing with x^2
    double rth_before_end_ = 0;       // Rth rise just before Nf
    double rth_at_end_ = 0;           // Rth rise at Nf (the crack runs through)
};

} // namespace prx::sim
