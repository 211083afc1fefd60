#pragma once
// How one device wears out under power cycling: its cycles to failure Nf, drawn from a
// Weibull distribution, and the mechanism that ends its life. The solder layer cracks and
// raises the thermal resistance gradually; the bond wires' heels crack and raise the
// forward voltage gradually, and single wires lift off on the way and raise it in steps.
// Both speed up towards Nf, like a crack that grows faster the longer it is. The failing
// mechanism crosses its end-of-life criterion (VF end +5 %, Rth +20 % over the device's
// value as new) gradually, exactly at Nf; the device runs on until the controller stops
// it at kStopAfter · Nf, so a test engineer's evaluation must find Nf in the records
// around the crossing, as on a real bench.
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
    // The controller takes a worn-out device out of the run this far past its Nf: VF has
    // left its range or the junction overheats.
    static constexpr double kStopAfter = 1.04;

    DeviceLife() = default; // a device that never wears
    // The life of the device at `position` (1..36) of a bench with these settings.
    static DeviceLife Draw(const LifeSettings& settings, int position);

    bool Ages() const { return ages_; }
    qint64 Nf() const { return nf_; }
    FailureMode Mode() const { return mode_; }
    int Wires() const { return wires_; }

    // The cycle at which the controller stops the device.
    qint64 StopCycle() const;
    // After `cycle` cycles of the test (the first cycle is 1):
    bool EndOfLife(qint64 cycle) const { return ages_ && cycle >= StopCycle(); }
    double LifeUsed(qint64 cycle) const; // cycle / Nf, at most 1
    int WiresLifted(qint64 cycle) const;
    // Relative rise of the forward voltage at load current (bond wires, metallisation) and
    // of the thermal resistance junction to heat sink (solder).
    double VfRise(qint64 cycle) const;
    double RthRise(qint64 cycle) const;

    // Growth of a crack: x (c − 1) / (c − x) with c = kCrackEnd, 1 at x = 1.
    static double CrackGrowth(double x);

private:
    double Progress(qint64 cycle) const; // cycle / Nf, up to kStopAfter

    bool ages_ = false;
    qint64 nf_ = 0;
    FailureMode mode_ = FailureMode::Vf;
    int wires_ = 10;
    std::vector<qint64> lift_cycles_; // cycles at which wires lift, the last at Nf
    double vf_drift_ = 0;             // VF mode: 0; else metallisation, VF rise at Nf (x^2)
    double rth_at_end_ = 0;           // Rth rise at Nf
};

} // namespace prx::sim
