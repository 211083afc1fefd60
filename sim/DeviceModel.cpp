#include "sim/DeviceModel.h"

#include <algorithm>
#include <cmath>

namespace prx::sim {

DeviceKind KindOfType(int type_digit) {
    if (type_digit == 2) return DeviceKind::Mosfet;
    if (type_digit == 3) return DeviceKind::Diode;
    return DeviceKind::Igbt;
}

DeviceParameters DeviceModel::Nominal(DeviceKind kind) {
    DeviceParameters p;
    p.kind = kind;
    switch (kind) {
    case DeviceKind::Mosfet:
        // Rds(on) 9 mOhm rising 0.45 %/K: 1.35 V at 150 A and 25 °C, 2.0 V at 125 °C.
        p.vm25_mv = 560;
        p.v0_25_mv = 0;
        p.v0_tempco = 0;
        p.r25_mohm = 9.0;
        p.r_tempco = 0.0045;
        p.rth_kw = 0.40;
        p.tau_s = 0.5;
        p.gate_leak_ua = 2;
        break;
    case DeviceKind::Diode:
        // 1.4 V at 150 A; the knee falls 2 mV/K, so VF falls with temperature below
        // about 165 A.
        p.vm25_mv = 540;
        p.v0_25_mv = 950;
        p.v0_tempco = -2.0;
        p.r25_mohm = 3.0;
        p.r_tempco = 0.004;
        p.rth_kw = 0.55;
        p.tau_s = 0.7;
        p.gate_leak_ua = 0;
        break;
    case DeviceKind::Igbt:
        // VCE(sat) 1.8 V at 150 A and 25 °C, 1.9 V at 125 °C; the temperature coefficient
        // turns positive above about 60 A.
        break;
    }
    return p;
}

double DeviceModel::NominalVm25(DeviceKind kind) {
    return Nominal(kind).vm25_mv;
}

DeviceParameters DeviceModel::Draw(DeviceKind kind, SimRandom& random) {
    DeviceParameters p = Nominal(kind);
    p.vm25_mv = random.Normal(p.vm25_mv, 8.0);
    p.vm_tempco = random.Normal(kNominalTempco, 0.06);
    p.v0_25_mv *= random.Normal(1.0, 0.02);
    p.r25_mohm *= random.Normal(1.0, 0.04);
    p.rth_kw *= random.Normal(1.0, 0.05);
    p.tau_s *= random.Normal(1.0, 0.05);
    if (kind != DeviceKind::Diode) p.gate_leak_ua = random.Uniform(1.5, 4.0);
    return p;
}

void DeviceModel::SetWear(double vf_rise, double rth_rise, double life_used) {
    vf_rise_ = std::max(0.0, vf_rise);
    rth_rise_ = std::max(0.0, rth_rise);
    life_used_ = std::clamp(life_used, 0.0, 1.0);
}

double DeviceModel::VmAt(double temp_c, double measuring_current_ma) const {
    const double current = measuring_current_ma > 0 ? measuring_current_ma : 100.0;
    return p_.vm25_mv + 45.0 * std::log(current / 100.0) + p_.vm_tempco * (temp_c - 25.0);
}

double DeviceModel::VfAt(double current_a, double temp_c) const {
    if (current_a <= 0) return 0;
    const double t = std::min(temp_c, kMaxJunctionC) - 25.0;
    const double knee = std::max(0.0, p_.v0_25_mv + p_.v0_tempco * t);
    const double r = p_.r25_mohm * std::max(0.1, 1.0 + p_.r_tempco * t);
    return knee + r * current_a;
}

CycleResult DeviceModel::Cycle(const CycleConditions& c) const {
    CycleResult r;
    const double sink = c.sink_temp_c;
    const double vf_factor = 1.0 + vf_rise_;
    const double rth = Rth();
    const double tau = std::max(p_.tau_s, 1e-3);
    const double a = std::exp(-std::max(c.load_s, 0.0) / tau);
    const double b = std::exp(-std::max(c.pause_s, 0.0) / tau);
    // Periodic steady state of a first-order thermal model: heating for the load time,
    // cooling for the pause; the swing is P * Rth * (1 - a) / (1 - a b).
    const double denominator = 1.0 - a * b;
    const double k = denominator > 1e-12 ? (1.0 - a) / denominator : 0.0;
    r.tj_min = r.tj_max = sink;
    // The power depends on the temperature it causes; the iteration converges as long as
    // the device does not run away thermally, and stops at the burn-through temperature.
    for (int i = 0; i < 30; ++i) {
        const double t_mean = 0.5 * (r.tj_min + r.tj_max);
        r.power_w = VfAt(c.load_current_a, t_mean) * vf_factor * c.load_current_a / 1000.0;
        const double swing_peak = std::min(r.power_w * rth * k, kMaxJunctionC - sink);
        const double previous = r.tj_max;
        r.tj_max = sink + std::max(0.0, swing_peak);
        r.tj_min = sink + std::max(0.0, swing_peak) * b;
        if (std::abs(r.tj_max - previous) < 1e-6) break;
    }
    r.vf_start = VfAt(c.load_current_a, r.tj_min) * vf_factor;
    r.vf_end = VfAt(c.load_current_a, r.tj_max) * vf_factor;
    r.vm_start = VmAt(r.tj_min, c.measuring_current_ma);
    r.vm_end = VmAt(r.tj_max, c.measuring_current_ma);
    return r;
}

} // namespace prx::sim
