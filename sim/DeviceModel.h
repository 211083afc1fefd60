#pragma once
// Physics of one device under power cycling: junction temperature swing from load current,
// load time and thermal resistance; forward voltage at load current from current and
// temperature; the voltage at the small measuring current that serves as thermometer. Wear
// (see DeviceLife) enters as relative rises of the forward voltage and thermal resistance.

#include "sim/SimRandom.h"

namespace prx::sim {

enum class DeviceKind { Igbt, Mosfet, Diode };

// Device type digit of the order's type list: 2 MOSFET, 3 diode, anything else IGBT.
DeviceKind KindOfType(int type_digit);

// A device of about 150 A rated current on a water-cooled plate.
struct DeviceParameters {
    DeviceKind kind = DeviceKind::Igbt;
    double vm25_mv = 620;    // voltage at 100 mA measuring current and 25 °C
    double vm_tempco = -2.0; // mV/K at the measuring current
    // Forward voltage at load current VF = V0(T) + r(T) * I (a MOSFET has no V0):
    double v0_25_mv = 800;   // knee voltage at 25 °C
    double v0_tempco = -1.2; // mV/K
    double r25_mohm = 6.5;   // slope (on-)resistance at 25 °C
    double r_tempco = 0.003; // 1/K
    double rth_kw = 0.40;    // junction to heat sink, K/W
    double tau_s = 0.6;      // thermal time constant of the junction
    double gate_leak_ua = 2;
};

struct CycleConditions {
    double load_current_a = 0;
    double load_s = 0;
    double pause_s = 0;
    double sink_temp_c = 25;
    double measuring_current_ma = 100;
};

// True physical values of one cycle in the periodic steady state.
struct CycleResult {
    double tj_min = 25, tj_max = 25; // junction at the start and the end of the load phase
    double power_w = 0;              // during the load phase
    double vf_start = 0, vf_end = 0; // mV at load current
    double vm_start = 0, vm_end = 0; // mV at the measuring current
    double Swing() const { return tj_max - tj_min; }
};

class DeviceModel {
public:
    // The voltage a controller assumes for a device kind when it has no calibration curve.
    static double NominalVm25(DeviceKind kind);
    static constexpr double kNominalTempco = -2.0;
    // A junction this hot has long burnt through; the model does not go beyond it.
    static constexpr double kMaxJunctionC = 400.0;

    DeviceModel() = default;
    explicit DeviceModel(const DeviceParameters& parameters) : p_(parameters) {}

    // The nominal device of a kind.
    static DeviceParameters Nominal(DeviceKind kind);
    // A device of the given kind with properties scattered like a real batch.
    static DeviceParameters Draw(DeviceKind kind, SimRandom& random);

    CycleResult Cycle(const CycleConditions& conditions) const;

    // The wear of the device now: relative rises of VF at load current and of Rth, and the
    // share of its life used (0 new, 1 at its end).
    void SetWear(double vf_rise, double rth_rise, double life_used);

    double VmAt(double temp_c, double measuring_current_ma) const;
    double VfAt(double current_a, double temp_c) const; // as new, without wear

    double LifeUsed() const { return life_used_; }
    double VfRiseFraction() const { return vf_rise_; }
    double RthRiseFraction() const { return rth_rise_; }
    double Rth() const { return p_.rth_kw * (1.0 + rth_rise_); }
    const DeviceParameters& Parameters() const { return p_; }

private:
    DeviceParameters p_;
    double vf_rise_ = 0;
    double rth_rise_ = 0;
    double life_used_ = 0;
};

} // namespace prx::sim
