#include "sim/DeviceModel.h"

#include <algorithm>
#include <cmath>

namespace prx::sim {

namespace {

// Swings below this are no load cycling at all and cause no fatigue.
constexpr double kMinimalSwing = 1.0;
// Spread of lifetimes within one batch (Weibull shape).
constexpr double kLifetimeShape = 3.0;
// A device far beyond its end of life is a wreck, not a runaway: its damage, the rise of its
// values and the acceleration by a growing swing all level off.
constexpr double kMaxDamage = 2.0;
constexpr double kMaxVfRise = 0.3;
constexpr double kMaxRthRise = 1.0;
constexpr double kMaxAcceleration = 16.0;

struct KindNominals {
    double vm25, ron25, rth, tau, gate_leak_low, gate_leak_high;
};

KindNominals NominalsOf(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::Mosfet:
        return {560, 14, 0.8, 0.5, 1.0, 3.0};
    case DeviceKind::Diode:
        return {540, 7, 1.0, 0.7, 0, 0};
    case DeviceKind::Igbt:
        break;
    }
    return {620, 9, 0.9, 0.6, 1.5, 4.0};
}

} // namespace

DeviceKind KindOfType(int type_digit) {
    if (type_digit == 2) return DeviceKind::Mosfet;
    if (type_digit == 3) return DeviceKind::Diode;
    return DeviceKind::Igbt;
}

double DeviceModel::NominalVm25(DeviceKind kind) {
    return NominalsOf(kind).vm25;
}

DeviceModel::DeviceModel(const DeviceParameters& parameters, double initial_damage)
    : p_(parameters), damage_(std::max(0.0, initial_damage)) {}

DeviceParameters DeviceModel::Draw(DeviceKind kind, double characteristic_lifetime,
                                   SimRandom& random) {
    const KindNominals n = NominalsOf(kind);
    DeviceParameters p;
    p.kind = kind;
    p.vm25_mv = random.Normal(n.vm25, 8.0);
    p.vm_tempco = random.Normal(kNominalTempco, 0.06);
    p.ron25_mohm = n.ron25 * random.Normal(1.0, 0.04);
    p.rth_kw = n.rth * random.Normal(1.0, 0.05);
    p.tau_s = n.tau * random.Normal(1.0, 0.05);
    p.lifetime_cycles = std::max(1.0, random.Weibull(characteristic_lifetime, kLifetimeShape));
    // Each device fails mainly by one mechanism: bond wires (forward voltage) or solder
    // (thermal resistance); the other one shows too, but weaker.
    const bool bond_wire = random.Uniform() < 0.5;
    const double minor = random.Uniform(0.2, 0.6);
    p.vf_wear_weight = bond_wire ? 1.0 : minor;
    p.rth_wear_weight = bond_wire ? minor : 1.0;
    p.gate_leak_ua = random.Uniform(n.gate_leak_low, n.gate_leak_high);
    return p;
}

double DeviceModel::VmAt(double temp_c, double measuring_current_ma) const {
    const double current = measuring_current_ma > 0 ? measuring_current_ma : 100.0;
    return p_.vm25_mv + 45.0 * std::log(current / 100.0) + p_.vm_tempco * (temp_c - 25.0);
}

double DeviceModel::VfAt(double current_a, double temp_c) const {
    if (current_a <= 0) return 0;
    const double knee = p_.vm25_mv + p_.vm_tempco * (temp_c - 25.0);
    const double ron = p_.ron25_mohm * (1.0 + p_.ron_tempco * (temp_c - 25.0));
    return knee + ron * current_a;
}

double DeviceModel::VfRiseFraction() const {
    const double d = damage_;
    return std::min(kMaxVfRise, p_.vf_wear_weight * (0.01 * d + 0.06 * std::pow(d, 8)));
}

double DeviceModel::RthRiseFraction() const {
    const double d = damage_;
    return std::min(kMaxRthRise, p_.rth_wear_weight * (0.03 * d + 0.25 * std::pow(d, 6)));
}

CycleResult DeviceModel::Cycle(const CycleConditions& c) const {
    CycleResult r;
    const double sink = c.sink_temp_c;
    const double vf_factor = 1.0 + VfRiseFraction();
    const double rth = Rth();
    const double tau = std::max(p_.tau_s, 1e-3);
    const double a = std::exp(-std::max(c.load_s, 0.0) / tau);
    const double b = std::exp(-std::max(c.pause_s, 0.0) / tau);
    // Periodic steady state of a first-order thermal model: heating for the load time,
    // cooling for the pause; the swing is P * Rth * (1 - a) / (1 - a b).
    const double denominator = 1.0 - a * b;
    const double k = denominator > 1e-12 ? (1.0 - a) / denominator : 0.0;
    r.tj_min = r.tj_max = sink;
    for (int i = 0; i < 4; ++i) { // the power depends on the temperature it causes
        const double t_mean = 0.5 * (r.tj_min + r.tj_max);
        r.power_w = VfAt(c.load_current_a, t_mean) * vf_factor * c.load_current_a / 1000.0;
        const double swing_peak = r.power_w * rth * k;
        r.tj_max = sink + swing_peak;
        r.tj_min = sink + swing_peak * b;
    }
    r.vf_start = VfAt(c.load_current_a, r.tj_min) * vf_factor;
    r.vf_end = VfAt(c.load_current_a, r.tj_max) * vf_factor;
    r.vm_start = VmAt(r.tj_min, c.measuring_current_ma);
    r.vm_end = VmAt(r.tj_max, c.measuring_current_ma);
    return r;
}

void DeviceModel::Wear(const CycleResult& cycle) {
    const double swing = cycle.Swing();
    if (swing < kMinimalSwing) return;
    if (reference_swing_ <= 0) reference_swing_ = swing;
    const double acceleration =
        std::min(kMaxAcceleration, std::pow(swing / reference_swing_, kSwingExponent));
    damage_ = std::min(kMaxDamage, damage_ + acceleration / p_.lifetime_cycles);
}

} // namespace prx::sim
