// The simulated devices' physics and what the bench measures of them: heat-sink and
// junction temperatures, forward voltages with their noise, the plant values of a record.
#include "sim/BenchModel.h"

#include "sim/BenchConstants.h"
#include "sim/ReplyEncoder.h"
#include "sim/SimRandom.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace prx::sim {

using namespace bench_constants;

// ---------------------------------------------------------------------------------------
// Physics and measurement

double BenchModel::SinkTemperature(int k) const {
    // k is 0-based; StringOfPosition takes the 1-based position, and s is the 0-based string.
    const int s = StringOfPosition(k + 1) - 1;
    const double current = order_.load_current_a[s];
    // Duty is the load share of the period, clamped to 0..1, and 0 when the period is not
    // positive.
    const double duty = period_ > 0 ? std::clamp(order_.load_s[s] / period_, 0.0, 1.0) : 0.0;
    // VF is taken at a junction 30 °C above the coolant. The /1000 with amperes gives watts, so VF
    // is in millivolts, as Measure and FillPlantValues also assume.
    const double power = devices_[k].VfAt(current, order_.coolant_c[s] + 30.0) * current / 1000.0;
    double rise = kSinkRthKw * power * duty + kHeatingKw * order_.heating_w[s];
    if (mode_ == OperatingMode::PreRun) {
        // During pre-run the rise climbs towards its full value; after kWarmUpCycles run cycles it
        // has reached about 63 %.
        rise *= 1.0 - std::exp(-static_cast<double>(run_cycles_) / kWarmUpCycles);
    }
    return order_.coolant_c[s] + rise;
}

CycleResult BenchModel::SimulateCycle(const DeviceModel& device, int k, double sink) const {
    const int s = StringOfPosition(k + 1) - 1;
    CycleConditions c;
    c.load_current_a = order_.load_current_a[s];
    c.load_s = std::max(0.0, order_.load_s[s]);
    // The pause fills the rest of the period; a load phase longer than the period leaves no pause.
    c.pause_s = std::max(0.0, period_ - c.load_s);
    c.sink_temp_c = sink;
    c.measuring_current_ma = order_.measuring_current_ma;
    return device.Cycle(c);
}

void BenchModel::ApplyWear(int k, qint64 cycle) {
    WearInto(devices_[k], k, cycle);
}

void BenchModel::WearInto(DeviceModel& device, int k, qint64 cycle) const {
    const DeviceLife& life = lives_[k];
    const bool vf_mode = life.Mode() == FailureMode::Vf;
    // Only the failing mode's rise is scaled by rth_scale_: VF rise in VF mode, Rth rise
    // otherwise. The scale is 1 unless MosfetRthScale lowered it.
    device.SetWear(life.VfRise(cycle) * (vf_mode ? rth_scale_[k] : 1.0),
                   life.RthRise(cycle) * (vf_mode ? 1.0 : rth_scale_[k]), life.LifeUsed(cycle));
}

DeviceValues BenchModel::RecordedValues(int position, qint64 cycle) const {
    const int k = position - 1;
    // A copy is worn, so the engine's device and its state stay untouched.
    DeviceModel device = devices_[k];
    WearInto(device, k, cycle);
    const double sink = SinkTemperature(k);
    // The cycle number serves as the noise time, so equal arguments always give equal values.
    return Measure(k, device, SimulateCycle(device, k, sink), sink, cycle);
}

double BenchModel::MosfetRthScale(int k) const {
    const DeviceLife& life = lives_[k];
    // Devices that do not age, and every device that is not a MOSFET, keep their wear unscaled.
    if (!life.Ages() || devices_[k].Parameters().kind != DeviceKind::Mosfet) return 1.0;
    const int s = StringOfPosition(k + 1) - 1;
    CycleConditions c;
    c.load_current_a = order_.load_current_a[s];
    c.load_s = std::max(0.0, order_.load_s[s]);
    c.pause_s = std::max(0.0, period_ - c.load_s);
    // The probe runs at coolant temperature, with the same load and pause as SimulateCycle.
    c.sink_temp_c = order_.coolant_c[s];
    c.measuring_current_ma = order_.measuring_current_ma;
    DeviceModel probe = devices_[k];
    probe.SetWear(0, 0, 0);
    const double fresh = probe.Cycle(c).vf_end;
    // This also rejects NaN before it is used as a divisor.
    if (!(fresh > 0)) return 1.0;
    const bool vf_mode = life.Mode() == FailureMode::Vf;
    const double vf_at_end = life.VfRise(life.Nf());
    const double rth_at_end = life.RthRise(life.Nf());
    // Only the failing mode's wear is scaled, with the other at its Nf value and the whole life
    // used.
    const auto vf_rise = [&](double scale) {
        if (vf_mode)
            probe.SetWear(scale * vf_at_end, rth_at_end, 1.0);
        else
            probe.SetWear(vf_at_end, scale * rth_at_end, 1.0);
        return probe.Cycle(c).vf_end / fresh - 1.0;
    };
    // Just over the criterion at Nf, so the device meets it there and not before.
    const double target = DeviceLife::kVfCriterion * 1.01;
    // When full wear keeps the VF rise within the target, no scaling is needed.
    if (vf_rise(1.0) <= target) return 1.0;
    double low = 0, high = 1;
    // Forty halvings narrow 0..1 to about 1e-12. high is returned because its VF rise lies above
    // the target, so the criterion is met at Nf.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2;
        (vf_rise(mid) > target ? high : low) = mid;
    }
    return high;
}

double BenchModel::Noise(int position, qint64 when, int channel, double sigma) const {
    return NoiseOf(position, when)(channel, sigma);
}

BenchModel::NoiseAt BenchModel::NoiseOf(int position, qint64 when) const {
    // The key mixes the seed, the test key, the position and the time. The same inputs repeat the
    // draw, and a new test gives new noise.
    return NoiseAt{HashOf({config_.seed, static_cast<quint64>(order_key_),
                           static_cast<quint64>(position), static_cast<quint64>(when)})};
}

double BenchModel::NoiseAt::operator()(int channel, double sigma) const {
    // Mixing in the channel gives each channel its own draw at the same moment.
    return sigma * NormalFromHash(HashMore(key, static_cast<quint64>(channel)));
}

double BenchModel::TemperatureFromVm(int k, double vm) const {
    // A stored curve is used once it has at least two points.
    if (const auto t = TemperatureFromCurve(curves_[k], vm)) return *t;
    // Without a calibration curve the controller assumes the kind's nominal diode line.
    const DeviceKind kind = devices_[k].Parameters().kind;
    const double current = order_.measuring_current_ma > 0 ? order_.measuring_current_ma : 100.0;
    // The nominal voltage shifts by 45·ln(I/100); 100 mA gives no shift, and 200 mA adds about 31.
    const double vm25 = DeviceModel::NominalVm25(kind) + 45.0 * std::log(current / 100.0);
    return 25.0 + (vm - vm25) / DeviceModel::kNominalTempco;
}

DeviceValues BenchModel::Measure(int k, const DeviceModel& device, const CycleResult& r,
                                 double sink, qint64 when, Readings readings) const {
    const int position = k + 1;
    const int s = StringOfPosition(position) - 1;
    const NoiseAt noise = NoiseOf(position, when);
    const bool all = readings == Readings::All;
    DeviceValues v;
    // hot and cold are the junction's peak and lowest values above the sink.
    const double hot = r.tj_max - sink;
    const double cold = r.tj_min - sink;
    // The values the limits watch come first; the others only when all are read. Each value
    // draws its own noise, so skipping some leaves the rest as they are.
    v.temp_max_a = sink + kSensorAShare * hot + noise(kChTempA, 0.1);
    v.vf_end = r.vf_end + noise(kChVf2, 0.3);
    v.vm_end = r.vm_end + noise(kChVm2, 0.15);
    // The temperature is derived from the noisy voltage, so its scatter follows the voltage noise.
    v.tvm_end = TemperatureFromVm(k, v.vm_end);
    if (all) {
        v.temp_min_a = sink + kSensorAShare * cold + noise(kChTempA2, 0.1);
        v.temp_max_b = sink + kSensorBShare * hot + noise(kChTempB, 0.1);
        v.temp_min_b = sink + kSensorBShare * cold + noise(kChTempB2, 0.1);
        v.temp_max_kk = sink + kSinkSensorShare * hot + noise(kChKk, 0.1);
        v.temp_min_kk = sink + noise(kChKk2, 0.1);
        v.vf_start = r.vf_start + noise(kChVf, 0.3);
        v.vm_start = r.vm_start + noise(kChVm, 0.15);
        v.tvm_start = TemperatureFromVm(k, v.vm_start);
        v.delta_tvm = v.tvm_end - v.tvm_start;
    }
    v.state_code = state_code::kCycling;
    // Thermal resistances as the controller measures them: junction (from the measuring
    // voltage) over the sensor, divided by the power of the load phase.
    const double power = v.vf_end * order_.load_current_a[s] / 1000.0;
    // With no load current, rth_a and rth_b keep their default values.
    if (power > 1e-6) {
        v.rth_a = (v.tvm_end - v.temp_max_a) / power;
        if (all) v.rth_b = (v.tvm_end - v.temp_max_kk) / power;
    }
    // Relative scatter is applied after Rth is formed, so it adds to the scatter Rth already took
    // from the temperatures.
    if (config_.noise_pct > 0) {
        // The measuring chain's own scatter, relative to each value.
        const double sigma = config_.noise_pct / 100.0;
        v.vf_end *= 1.0 + noise(kChVfRel2, sigma);
        v.rth_a *= 1.0 + noise(kChRthA, sigma);
        if (all) {
            v.vf_start *= 1.0 + noise(kChVfRel, sigma);
            v.rth_b *= 1.0 + noise(kChRthB, sigma);
        }
    }
    // A Watched reading ends here, with VF end and Rth A as in a full one.
    if (!all) return v;
    const DeviceParameters& p = device.Parameters();
    if (p.kind != DeviceKind::Diode) {
        // Leakage grows e-fold per 60 °C of junction above 25 °C and by up to 50 % more with life
        // used.
        v.gate_current_ua =
            p.gate_leak_ua * std::exp((r.tj_max - 25.0) / 60.0) * (1.0 + 0.5 * device.LifeUsed()) +
            noise(kChIg, 0.05);
    }
    // A gate voltage is reported only for positions with a gate value set.
    if (gates_.gate_mv[k] != 0) v.gate_voltage_mv = gates_.gate_mv[k] + noise(kChVg, 3.0);
    v.flow_lpm = kDeviceFlowLpm + noise(kChFlow, 0.02);
    return v;
}

void BenchModel::FillPlantValues(BenchRecord& record,
                                 const std::array<CycleResult, kPositions>& cycle,
                                 qint64 when) const {
    const int s = record.string - 1;
    const int position = record.position;
    // The string voltage is the wiring drop plus the twelve VF ends, converted from millivolts.
    double volts = kWiringVolts;
    double heat = 0;
    for (int i = 0; i < kPositionsPerString; ++i) {
        const int k = s * kPositionsPerString + i;
        volts += cycle[k].vf_end / 1000.0;
        // Each position's power is weighted by the string's load duty.
        heat += cycle[k].power_w * std::clamp(order_.load_s[s] / period_, 0.0, 1.0);
    }
    // Strings switch on together; at the end of this string's load phase the driven ones
    // with at least as long a load phase still carry current.
    double current = order_.load_current_a[s];
    for (int j = 0; j < kStrings; ++j) {
        if (j != s && StringDriven(j) && order_.load_s[j] >= order_.load_s[s]) {
            current += order_.load_current_a[j];
        }
    }
    record.string_flow_lpm = kStringFlowLpm + Noise(position, when, kChStringFlow, 0.05);
    record.total_current_a = current;
    record.voltage_v = volts;
    record.flow_temp = order_.coolant_c[s] + Noise(position, when, kChFlowTemp, 0.05);
    // Flow in l/min divided by 60 is taken as kg/s of water at 4186 J/(kg·K). For example, 1000 W
    // at 6 l/min raises the return by about 2.4 °C.
    record.return_temp = record.flow_temp + heat / (record.string_flow_lpm / 60.0 * 4186.0);
    record.water_temp = kExternalWaterC + Noise(position, when, kChWater, 0.1);
}

void BenchModel::ResetLive() {
    for (int k = 0; k < kPositions; ++k) {
        // Positions that are active in a running test keep the values the engine writes.
        if (IsRunning() && Active(k)) continue;
        const int s = StringOfPosition(k + 1) - 1;
        const DeviceValues old = live_[k];
        DeviceValues v;
        const double t = order_.coolant_c[s];
        v.temp_max_a = v.temp_min_a = v.temp_max_b = v.temp_min_b = t;
        v.temp_max_kk = v.temp_min_kk = t;
        if (profile_.types[k] != 0) {
            // Keep the last measurement of a device on display between runs.
            v = old.state_code != state_code::kEmpty ? old : v;
            v.state_code = failed_[k] ? state_code::kFailed : state_code::kIdle;
        } else {
            v.state_code = state_code::kEmpty;
        }
        live_[k] = v;
    }
}

} // namespace prx::sim
