#include "sim/DeviceLife.h"

#include "sim/SimRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prx::sim {

namespace {

// Keeps the lives apart from the device properties and the noise drawn from the same seed.
constexpr quint64 kLifeStream = 0x4C49464553ULL;
// Room for the run past Nf in the controller's 32-bit cycle counter.
constexpr qint64 kMaxNf = std::numeric_limits<int>::max() / 2;

// Share of the VF criterion the cracking heels make at Nf; the lifted wires make the rest.
constexpr double kVfGradual = 0.8;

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
        // The heels crack gradually (a share kVfGradual of the criterion at Nf); wires lift
        // on the way, 2 to 5 before Nf, each when the cracks have reached its share, and the
        // rest in a cascade at Nf: the lifts come ever faster, and VF meets +5 % at Nf.
        const int most = std::min(6, wires / 2);
        const int lifts = 3 + static_cast<int>(random.Uniform() * (most - 2));
        for (int j = 1; j <= lifts; ++j) {
            const double h = static_cast<double>(j) / lifts;
            lift_at.push_back(kCrackEnd * h / (kCrackEnd - 1.0 + h));
        }
        life.vf_drift_ = 0;
        life.rth_at_end_ = random.Uniform(0.01, 0.03);
    } else {
        // The solder gives out while the wires hold; only the metallisation ages a little.
        life.vf_drift_ = random.Uniform(0.001, 0.003);
        life.rth_at_end_ = kRthCriterion;
    }
    for (double x : lift_at) {
        const auto cycle = static_cast<qint64>(std::ceil(x * static_cast<double>(life.nf_) - 1e-9));
        life.lift_cycles_.push_back(std::clamp<qint64>(cycle, 1, life.nf_));
    }
    return life;
}

double DeviceLife::LifeUsed(qint64 cycle) const {
    if (!ages_ || cycle <= 0) return 0;
    return std::min(1.0, static_cast<double>(cycle) / static_cast<double>(nf_));
}

int DeviceLife::WiresLifted(qint64 cycle) const {
    if (!ages_) return 0;
    return static_cast<int>(std::count_if(lift_cycles_.begin(), lift_cycles_.end(),
                                          [&](qint64 c) { return c <= cycle; }));
}

qint64 DeviceLife::StopCycle() const {
    return static_cast<qint64>(std::ceil(static_cast<double>(nf_) * kStopAfter));
}

double DeviceLife::CrackGrowth(double x) {
    return x * (kCrackEnd - 1.0) / (kCrackEnd - x);
}

double DeviceLife::Progress(qint64 cycle) const {
    if (!ages_ || cycle <= 0) return 0;
    return std::min(kStopAfter, static_cast<double>(cycle) / static_cast<double>(nf_));
}

double DeviceLife::VfRise(qint64 cycle) const {
    if (!ages_) return 0;
    const double x = Progress(cycle);
    if (mode_ == FailureMode::Rth) return vf_drift_ * x * x;
    // The wires lifted before Nf make half the wires' share; the cascade at Nf the rest, a
    // step of 10 % of the criterion that takes VF end past it also where a hotter junction
    // adds to it.
    const auto all = static_cast<int>(lift_cycles_.size());
    const int lifted = WiresLifted(cycle);
    const double wires = lifted >= all ? 1.0 : 0.5 * lifted / std::max(1, all - 1);
    return kVfCriterion * (kVfGradual * CrackGrowth(x) + (1.0 - kVfGradual) * wires);
}

double DeviceLife::RthRise(qint64 cycle) const {
    if (!ages_) return 0;
    return rth_at_end_ * CrackGrowth(Progress(cycle));
}

} // namespace prx::sim
