#include "sim/DeviceLife.h"

#include "sim/SimRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prx::sim {

namespace {

// Keeps the lives apart from the device properties and the noise drawn from the same seed.
constexpr quint64 kLifeStream = 0x4C49464553ULL;
constexpr qint64 kMaxNf = std::numeric_limits<int>::max();

// VF rise the final cascade of lifting wires reaches at Nf at least: far enough past the
// criterion that a junction running a little cooler still shows it.
constexpr double kVfRiseAtEnd = 0.07;

} // namespace

QString FailureModeName(FailureMode mode) {
    return mode == FailureMode::Vf ? QStringLiteral("VF") : QStringLiteral("RTH");
}

DeviceLife DeviceLife::Draw(const LifeSettings& settings, int position) {
    DeviceLife life;
    if (!settings.ageing) return life;
    SimRandom random(HashOf({settings.seed, kLifeStream, static_cast<quint64>(position)}));
    life.ages_ = true;
    const double nf =
        std::round(random.Weibull(std::max(settings.eta, 1.0), std::max(settings.beta, 1e-3)));
    life.nf_ = static_cast<qint64>(std::clamp(nf, 1.0, static_cast<double>(kMaxNf)));
    life.mode_ = random.Uniform() < 0.5 ? FailureMode::Vf : FailureMode::Rth;
    life.wires_ = 8 + static_cast<int>(random.Uniform() * 5); // 8 to 12 wires
    const int wires = life.wires_;

    std::vector<double> lift_at; // fractions of Nf
    if (life.mode_ == FailureMode::Vf) {
        // Wire by wire: each lift puts the current on fewer wires, so every step is larger
        // than the one before. 3 to 6 lifts take VF up by 1.5-2.2 % before Nf; at Nf the
        // overloaded rest goes in a cascade until VF stands at least 7 % up.
        const int most = std::min(6, wires / 2);
        const int before = 3 + static_cast<int>(random.Uniform() * (most - 2));
        const double rise_before = random.Uniform(0.015, 0.022);
        life.wire_share_ = rise_before * (wires - before) / before;
        life.lifted_at_end_ = before + 1;
        while (life.lifted_at_end_ < wires - 1 &&
               life.WireRise(life.lifted_at_end_) < kVfRiseAtEnd) {
            ++life.lifted_at_end_;
        }
        // Lifts come faster towards the end: about evenly spread in t, at x = t^(1/3).
        for (int j = 1; j <= before; ++j) {
            const double t = (j - 0.5 + 0.2 * (random.Uniform() - 0.5)) / before;
            lift_at.push_back(std::cbrt(t));
        }
        life.vf_drift_ = random.Uniform(0.001, 0.003);
        life.rth_before_end_ = life.rth_at_end_ = random.Uniform(0.01, 0.03);
    } else {
        // The solder gives out while the wires hold; only the metallisation ages a little.
        // The rise of Rth stays far from the criterion on both sides of Nf: the junction
        // temperature the controller reads carries an offset (a device off the nominal
        // line, a calibration point off), and the measured rise is the true one scaled by
        // that.
        life.wire_share_ = 0;
        life.vf_drift_ = random.Uniform(0.001, 0.003);
        life.rth_before_end_ = random.Uniform(0.11, 0.13);
        life.rth_at_end_ = random.Uniform(0.27, 0.30);
    }
    for (double x : lift_at) {
        if (life.nf_ < 2) break;
        const auto cycle = static_cast<qint64>(std::floor(x * static_cast<double>(life.nf_)));
        life.lift_cycles_.push_back(std::clamp<qint64>(cycle, 1, life.nf_ - 1));
    }
    return life;
}

double DeviceLife::LifeUsed(qint64 cycle) const {
    if (!ages_ || cycle <= 0) return 0;
    return std::min(1.0, static_cast<double>(cycle) / static_cast<double>(nf_));
}

int DeviceLife::WiresLifted(qint64 cycle) const {
    if (!ages_) return 0;
    if (cycle >= nf_) return lifted_at_end_;
    return static_cast<int>(std::count_if(lift_cycles_.begin(), lift_cycles_.end(),
                                          [&](qint64 c) { return c <= cycle; }));
}

double DeviceLife::WireRise(int lifted) const {
    const int left = std::max(1, wires_ - lifted);
    return wire_share_ * lifted / left;
}

double DeviceLife::VfRise(qint64 cycle) const {
    if (!ages_) return 0;
    const double x = LifeUsed(cycle);
    return vf_drift_ * x * x + WireRise(WiresLifted(cycle));
}

double DeviceLife::RthRise(qint64 cycle) const {
    if (!ages_) return 0;
    if (cycle >= nf_) return rth_at_end_;
    const double x = LifeUsed(cycle);
    return rth_before_end_ * x * (kCrackEnd - 1.0) / (kCrackEnd - x);
}

} // namespace prx::sim
