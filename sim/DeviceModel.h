#pragma once
// Physics of one device under power cycling: junction temperature swing from load current,
// load time and thermal resistance; forward voltage from current and temperature; wear that
// raises forward voltage and thermal resistance until the device reaches its end of life.

#include "sim/SimRandom.h"

namespace prx::sim {

enum class DeviceKind { Igbt, Mosfet, Diode };

// Device type digit of the order's type list: 2 MOSFET, 3 diode, anything else IGBT.
DeviceKind KindOfType(int type_digit);

struct DeviceParameters {
    DeviceKind kind = DeviceKind::Igbt;
    double vm25_mv = 620;       // voltage at 100 mA measuring current and 25 °C
    double vm_tempco = -2.0;    // mV/K at the measuring current
    double ron25_mohm = 9;      // on-resistance at load current and 25 °C
    double ron_tempco = 0.0045; // 1/K
    double rth_kw = 0.9;        // junction to heat sink, K/W
    double tau_s = 0.6;         // thermal time constant of the junction
    double lifetime_cycles = 20000;
    double vf_wear_weight = 1;  // how strongly wear shows in the forward voltage ...
    double rth_wear_weight = 1; // ... and in the thermal resistance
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
    // Power-law exponent of the lifetime over the temperature swing (Coffin-Manson).
    static constexpr double kSwingExponent = 4.0;

    DeviceModel() = default;
    DeviceModel(const DeviceParameters& parameters, double initial_damage);

    // A device of the given kind with properties scattered like a real batch; its lifetime is
    // Weibull-distributed around `characteristic_lifetime` cycles.
    static DeviceParameters Draw(DeviceKind kind, double characteristic_lifetime,
                                 SimRandom& random);

    CycleResult Cycle(const CycleConditions& conditions) const;
    // Adds the damage of one cycle; a larger swing than the device's first one wears faster.
    void Wear(const CycleResult& cycle);

    double VmAt(double temp_c, double measuring_current_ma) const;
    double VfAt(double current_a, double temp_c) const; // as new, without wear

    double Damage() const { return damage_; } // 1 at the device's drawn lifetime
    double VfRiseFraction() const;            // relative rise of the forward voltage
    double RthRiseFraction() const;           // relative rise of the thermal resistance
    double Rth() const { return p_.rth_kw * (1.0 + RthRiseFraction()); }
    const DeviceParameters& Parameters() const { return p_; }

private:
    DeviceParameters p_;
    double damage_ = 0;
    double reference_swing_ = 0;
};

} // namespace prx::sim
