#include "sim/BenchModel.h"

#include "sim/ReplyEncoder.h"
#include "sim/SimRandom.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace prx::sim {

namespace {

// A cycle never runs shorter than this, whatever load and pause the order gives.
constexpr double kMinPeriod = 0.1;
// Heat sink: rise over the coolant per watt of mean device power, and per watt of heating.
constexpr double kSinkRthKw = 0.12;
constexpr double kHeatingKw = 0.02;
// Pre-run: the heat sinks reach their running temperature over about this many cycles.
constexpr double kWarmUpCycles = 20;
constexpr double kStringFlowLpm = 8.0;
constexpr double kDeviceFlowLpm = 1.2;
constexpr double kExternalWaterC = 18.0;
constexpr double kWiringVolts = 0.4;
// Shares of the junction's rise over the heat sink that the sensors A, B and the heat-sink
// sensor see.
constexpr double kSensorAShare = 0.25;
constexpr double kSensorBShare = 0.12;
constexpr double kSinkSensorShare = 0.04;

// Noise channels: each measured quantity draws its own noise.
enum Channel {
    kChTempA = 1,
    kChTempA2,
    kChTempB,
    kChTempB2,
    kChKk,
    kChKk2,
    kChVf,
    kChVf2,
    kChVm,
    kChVm2,
    kChIg,
    kChVg,
    kChFlow,
    kChStringFlow,
    kChFlowTemp,
    kChWater,
    kChCalTemp,
    kChCalVm
};

// Noise keys of the cycle engine: recording cycles by their number, pre-run cycles and
// calibration steps in their own ranges so they never repeat a recording cycle's noise.
qint64 PreRunKey(qint64 cycle) {
    return -1 - cycle;
}
qint64 CalibrationKey(int step) {
    return (qint64{1} << 40) + step;
}

} // namespace

BenchModel::BenchModel(const BenchConfig& config) : config_(config) {
    if (!(config_.speed > 0)) config_.speed = 1.0;
    clock_base_ms_ = BenchTimeMs(QDateTime::currentDateTime());
    for (int k = 0; k < kPositions; ++k)
        lives_[k] = DeviceLife::Draw(config_.life, k + 1);
    ResetLive();
}

// ---------------------------------------------------------------------------------------
// Time

qint64 BenchModel::ClockAtMs(double bench_seconds) const {
    return clock_base_ms_ +
           std::llround((bench_seconds - clock_base_time_) * 1000.0 / config_.speed);
}

qint64 BenchModel::RecordTimeMs(double bench_seconds) {
    last_record_ms_ = std::max(last_record_ms_, ClockAtMs(bench_seconds));
    return last_record_ms_;
}

void BenchModel::SetClock(qint64 time_ms) {
    clock_base_ms_ = time_ms;
    clock_base_time_ = now_;
}

void BenchModel::AdvanceTo(double bench_seconds, int max_cycles) {
    if (bench_seconds < now_) return;
    lagging_ = false;
    switch (mode_) {
    case OperatingMode::Recording:
        AdvanceRecording(bench_seconds, max_cycles);
        break;
    case OperatingMode::PreRun:
        AdvancePreRun(bench_seconds);
        break;
    case OperatingMode::Calibration:
        AdvanceCalibration(bench_seconds);
        break;
    case OperatingMode::Idle:
        break;
    }
    now_ = bench_seconds;
}

// ---------------------------------------------------------------------------------------
// Commands

int BenchModel::SetPowerSupplies(int count) {
    if (count < 0 || count > 4) return error_number::kReadError;
    power_supplies_ = count;
    return 0;
}

int BenchModel::RegisterOrder(const OrderParameters& order) {
    if (order.key <= 0) return error_number::kReadError;
    if (plant_ == PlantStatus::HvTest) return error_number::kWrongMode;
    if (mode_ == OperatingMode::Calibration || mode_ == OperatingMode::Recording) {
        return error_number::kWrongMode;
    }
    // Another test may not take the bench while a pre-run or undelivered records of the
    // registered one are still there.
    const bool other_test = order_key_ > 0 && order.key != order_key_;
    if (other_test && (mode_ == OperatingMode::PreRun || !records_.empty())) {
        return error_number::kWrongMode;
    }
    // The station's counters continue the test; records not yet fetched keep theirs.
    if (records_.empty()) {
        cycle_count_ = std::max(0, order.cycles_so_far);
        record_count_ = std::max(0, order.record_count);
    }
    order_ = order;
    order_key_ = order.key;
    log_off_pending_ = false;
    if (IsRunning()) {
        // New timing during a pre-run: the cycles done so far stay, the next ones follow
        // the new period.
        period_ = StringPeriod();
        run_start_ = now_ - static_cast<double>(run_cycles_) * period_;
    }
    if (devices_key_ != order.key) {
        // A new test: new devices, no gate values, references or curves yet; its records
        // follow the clock as it is now.
        devices_key_ = order.key;
        last_record_ms_ = 0;
        device_made_.fill(false);
        failed_.fill(false);
        references_.fill({});
        for (CurvePoints& curve : curves_)
            curve.clear();
        gates_ = GateSettings{};
        profile_ = RunProfile{};
        calibration_sets_.clear();
        error_number_ = error_sub_ = 0;
    }
    ResetLive();
    return 0;
}

int BenchModel::CheckOrder(int key) const {
    if (order_key_ <= 0 || key != order_key_) return error_number::kNoTest;
    if (plant_ == PlantStatus::HvTest) return error_number::kWrongMode;
    return 0;
}

int BenchModel::SetGates(const GateSettings& gates) {
    if (const int error = CheckOrder(gates.key)) return error;
    if (mode_ == OperatingMode::Calibration || mode_ == OperatingMode::Recording) {
        return error_number::kWrongMode;
    }
    gates_ = gates;
    return 0;
}

int BenchModel::SetReferences(const References& references) {
    if (const int error = CheckOrder(references.key)) return error;
    if (mode_ == OperatingMode::Calibration || mode_ == OperatingMode::Recording) {
        return error_number::kWrongMode;
    }
    references_ = references.positions;
    return 0;
}

int BenchModel::SetCurve(const CurveCommand& curve) {
    if (const int error = CheckOrder(curve.key)) return error;
    if (mode_ == OperatingMode::Calibration || mode_ == OperatingMode::Recording) {
        return error_number::kWrongMode;
    }
    CurvePoints points = curve.points;
    SortByVoltage(points);
    curves_[curve.position - 1] = std::move(points);
    return 0;
}

int BenchModel::CheckCanStart(int key) const {
    if (const int error = CheckOrder(key)) return error;
    if (plant_ == PlantStatus::Fault) return error_number::kPlantFault;
    return 0;
}

void BenchModel::PrepareDevices(const RunProfile& profile) {
    profile_ = profile;
    for (int k = 0; k < kPositions; ++k) {
        if (profile.types[k] == 0) continue;
        const DeviceKind kind = KindOfType(profile.types[k]);
        if (device_made_[k] && devices_[k].Parameters().kind == kind) continue;
        // Each position draws from its own stream, so a device does not depend on which
        // other positions are occupied. A resumed test's devices carry its cycles' wear.
        SimRandom random(HashOf(
            {config_.seed, static_cast<quint64>(devices_key_), static_cast<quint64>(k + 1)}));
        devices_[k] = DeviceModel(DeviceModel::Draw(kind, random));
        device_made_[k] = true;
        failed_[k] = false;
    }
    for (int k = 0; k < kPositions; ++k) {
        const DeviceLife& life = lives_[k];
        devices_[k].SetWear(life.VfRise(cycle_count_), life.RthRise(cycle_count_),
                            life.LifeUsed(cycle_count_));
    }
    ResetLive();
}

int BenchModel::StartPreRun(const RunProfile& profile) {
    if (const int error = CheckCanStart(profile.key)) return error;
    if (mode_ != OperatingMode::Idle && mode_ != OperatingMode::PreRun) {
        return error_number::kWrongMode;
    }
    if (!profile.AnyOccupied()) return error_number::kNoProfile;
    PrepareDevices(profile);
    if (!AnyActive()) return error_number::kNoProfile;
    error_number_ = error_sub_ = 0;
    PushEvent(event_number::kPreRunStart, now_);
    StartRun(OperatingMode::PreRun);
    return 0;
}

int BenchModel::StartRecording(const RunProfile& profile) {
    if (const int error = CheckCanStart(profile.key)) return error;
    if (mode_ != OperatingMode::PreRun) return error_number::kWrongMode;
    if (!profile.AnyOccupied()) return error_number::kNoProfile;
    PrepareDevices(profile);
    if (!AnyActive()) return error_number::kNoProfile;
    error_number_ = error_sub_ = 0;
    PushEvent(event_number::kTestStart, now_);
    StartRun(OperatingMode::Recording);
    if (order_.total_cycles > 0 && cycle_count_ >= order_.total_cycles) {
        PushEvent(event_number::kEndByCount, now_);
        EndRun();
    }
    return 0;
}

int BenchModel::StartCalibration(const CalibrationProfile& calibration) {
    if (const int error = CheckCanStart(calibration.key)) return error;
    if (mode_ != OperatingMode::Idle) return error_number::kWrongMode;
    if (!calibration.devices.AnyOccupied()) return error_number::kNoProfile;
    if (calibration.step_c <= 0) return error_number::kReadError;
    // Temperatures from start to end in steps, the end itself always included; the station
    // holds at most 50 points per position.
    std::vector<double> setpoints;
    const double direction = calibration.end_c >= calibration.start_c ? 1.0 : -1.0;
    const double span = std::abs(calibration.end_c - calibration.start_c);
    for (double d = 0; d <= span + 1e-9; d += calibration.step_c) {
        setpoints.push_back(calibration.start_c + direction * d);
        if (setpoints.size() > static_cast<std::size_t>(CurveCommand::kMaxPoints)) {
            return error_number::kReadError;
        }
    }
    if (std::abs(setpoints.back() - calibration.end_c) > 1e-9) {
        setpoints.push_back(calibration.end_c);
        if (setpoints.size() > static_cast<std::size_t>(CurveCommand::kMaxPoints)) {
            return error_number::kReadError;
        }
    }
    PrepareDevices(calibration.devices);
    calibration_ = calibration;
    setpoints_ = std::move(setpoints);
    // Each step waits five time constants for the plates to settle, then measures.
    step_duration_ = std::max(1.0, 5.0 * calibration.tau_s) + std::max(0.0, calibration.cycle_s);
    steps_done_ = 0;
    calibration_sets_.clear();
    error_number_ = error_sub_ = 0;
    PushEvent(event_number::kCalibrationStart, now_);
    StartRun(OperatingMode::Calibration);
    RefreshCalibrationLive(now_);
    return 0;
}

int BenchModel::Stop() {
    if (order_key_ <= 0) return error_number::kNoTest;
    if (plant_ == PlantStatus::HvTest || mode_ == OperatingMode::Idle) {
        return error_number::kWrongMode;
    }
    PushEvent(mode_ == OperatingMode::Recording ? event_number::kEndByUser
                                                : event_number::kUserStop,
              now_);
    error_number_ = error_sub_ = 0;
    EndRun();
    return 0;
}

int BenchModel::LogOff() {
    if (order_key_ <= 0) return error_number::kNoTest;
    if (plant_ == PlantStatus::HvTest) return error_number::kWrongMode;
    if (mode_ != OperatingMode::Idle) Stop();
    error_number_ = error_sub_ = 0;
    // The test stays registered until the station has fetched every record of it.
    if (records_.empty()) {
        order_key_ = 0;
    } else {
        log_off_pending_ = true;
    }
    return 0;
}

int BenchModel::SetHvMode(bool on) {
    if (mode_ != OperatingMode::Idle) return error_number::kWrongMode;
    if (plant_ == PlantStatus::Fault) return error_number::kPlantFault;
    plant_ = on ? PlantStatus::HvTest : PlantStatus::Standby;
    return 0;
}

int BenchModel::TakeRecord(BenchRecord& record) {
    if (records_.empty()) return error_number::kNoData;
    record = records_.front();
    records_.pop_front();
    if (records_.empty() && log_off_pending_) {
        log_off_pending_ = false;
        order_key_ = 0;
    }
    return 0;
}

int BenchModel::TakeCalibrationSet(CalibrationSet& set) {
    if (calibration_sets_.empty()) return error_number::kNoData;
    set = calibration_sets_.front();
    calibration_sets_.pop_front();
    return 0;
}

void BenchModel::RaisePlantFault(int error) {
    if (IsRunning()) {
        PushEvent(event_number::kStopOnError, now_);
        EndRun();
    }
    plant_ = PlantStatus::Fault;
    error_number_ = error;
    error_sub_ = 0;
}

void BenchModel::ClearPlantFault() {
    if (plant_ == PlantStatus::Fault) plant_ = PlantStatus::Standby;
    error_number_ = error_sub_ = 0;
}

// ---------------------------------------------------------------------------------------
// Runs

bool BenchModel::AnyActive() const {
    for (int k = 0; k < kPositions; ++k) {
        if (Active(k)) return true;
    }
    return false;
}

bool BenchModel::StringDriven(int s) const {
    for (int i = 0; i < kPositionsPerString; ++i) {
        if (Active(s * kPositionsPerString + i)) return true;
    }
    return false;
}

double BenchModel::StringPeriod() const {
    double period = kMinPeriod;
    for (int s = 0; s < kStrings; ++s) {
        bool occupied = false;
        for (int i = 0; i < kPositionsPerString; ++i) {
            occupied = occupied || profile_.types[s * kPositionsPerString + i] != 0;
        }
        if (occupied) period = std::max(period, order_.load_s[s] + order_.pause_s[s]);
    }
    return period;
}

void BenchModel::StartRun(OperatingMode mode) {
    mode_ = mode;
    plant_ = PlantStatus::Running;
    run_start_ = now_;
    run_cycles_ = 0;
    run_first_cycle_ = cycle_count_ + 1;
    period_ = StringPeriod();
    stalled_ = false;
    for (int k = 0; k < kPositions; ++k) {
        if (Active(k)) live_[k].state_code = state_code::kCycling;
    }
}

void BenchModel::EndRun() {
    mode_ = OperatingMode::Idle;
    if (plant_ != PlantStatus::Fault) plant_ = PlantStatus::Standby;
    stalled_ = false;
    for (int k = 0; k < kPositions; ++k) {
        if (profile_.types[k] == 0) continue;
        live_[k].state_code = failed_[k] ? state_code::kFailed : state_code::kIdle;
    }
}

void BenchModel::PushEvent(int event, double at) {
    BenchRecord record;
    record.order_key = order_key_;
    record.time_ms = RecordTimeMs(at);
    record.record_number = ++record_count_;
    record.cycle = cycle_count_;
    record.event = event;
    records_.push_back(record);
}

void BenchModel::AdvanceRecording(double t, int max_cycles) {
    for (int budget = max_cycles;; --budget) {
        if (mode_ != OperatingMode::Recording) return;
        const double end = run_start_ + static_cast<double>(run_cycles_ + 1) * period_;
        if (end > t) return;
        if (budget == 0) {
            lagging_ = true;
            return;
        }
        // A full record store pauses the cycling instead of dropping records: the bench
        // waits until the station has fetched enough.
        if (records_.size() + kPositions + 2 > static_cast<std::size_t>(config_.record_capacity)) {
            stalled_ = true;
            run_start_ = t - static_cast<double>(run_cycles_) * period_;
            return;
        }
        stalled_ = false;
        RunRecordingCycle(end);
    }
}

void BenchModel::AdvancePreRun(double t) {
    const auto due = static_cast<qint64>(std::floor((t - run_start_) / period_));
    if (due <= run_cycles_) return;
    // The pre-run neither counts nor wears; only the latest cycle matters for the display.
    run_cycles_ = due;
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        const double sink = SinkTemperature(k);
        live_[k] = Measure(k, SimulateCycle(k, sink), sink, PreRunKey(run_cycles_));
    }
}

void BenchModel::RunRecordingCycle(double end_time) {
    ++cycle_count_;
    ++run_cycles_;
    const int cycle = cycle_count_;
    const qint64 when = RecordTimeMs(end_time);
    const bool last = order_.total_cycles > 0 && cycle >= order_.total_cycles;
    const bool record_due = cycle == run_first_cycle_ || last ||
                            (config_.record_every > 0 && cycle % config_.record_every == 0);

    std::array<CycleResult, kPositions> results{};
    std::array<int, kPositions> events{};
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        const DeviceLife& life = lives_[k];
        devices_[k].SetWear(life.VfRise(cycle), life.RthRise(cycle), life.LifeUsed(cycle));
        const double sink = SinkTemperature(k);
        results[k] = SimulateCycle(k, sink);
        DeviceValues v = Measure(k, results[k], sink, cycle);
        // The first measurement of a device is its reference unless the station sent one.
        ReferenceValues& ref = references_[k];
        if (ref.vf_end <= 0) ref.vf_end = v.vf_end;
        if (ref.rth_a <= 0) ref.rth_a = v.rth_a;
        if (ref.rth_b <= 0) ref.rth_b = v.rth_b;
        if (order_.limits_active) {
            const double vf_rise =
                ref.vf_end > 0 ? (v.vf_end - ref.vf_end) / ref.vf_end * 100.0 : 0;
            const double rth_rise = ref.rth_a > 0 ? (v.rth_a - ref.rth_a) / ref.rth_a * 100.0 : 0;
            if (order_.vf_rise_limit_pct > 0 && vf_rise > order_.vf_rise_limit_pct) {
                events[k] = error_number::kVfOverflow;
            } else if (order_.rth_rise_limit_pct > 0 && rth_rise > order_.rth_rise_limit_pct) {
                events[k] = error_number::kRth;
            }
        }
        // At its end of life the device is gone: the last bond wires lift (the forward
        // voltage leaves its range) or the solder cracks through (the junction overheats).
        // The controller takes it out of the run with the matching error, limits or not.
        if (life.EndOfLife(cycle)) {
            events[k] =
                life.Mode() == FailureMode::Vf ? error_number::kVfOverflow : error_number::kRth;
        }
        if (events[k] != 0) {
            failed_[k] = true;
            v.state_code = state_code::kFailed;
            error_number_ = events[k];
            error_sub_ = 100 + k + 1;
        } else if (record_due) {
            events[k] = event_number::kCycle;
        }
        live_[k] = v;
    }
    for (int k = 0; k < kPositions; ++k) {
        if (events[k] == 0) continue;
        BenchRecord record;
        record.order_key = order_key_;
        record.time_ms = when;
        record.record_number = ++record_count_;
        record.cycle = cycle;
        record.event = events[k];
        record.position = k + 1;
        record.string = StringOfPosition(k + 1);
        record.has_measurement = true;
        record.device = live_[k];
        record.gate_setting = gates_.gate_mv[k];
        FillPlantValues(record, results, cycle);
        records_.push_back(record);
    }
    if (!AnyActive()) {
        PushEvent(event_number::kStopOnError, end_time);
        EndRun();
    } else if (last) {
        PushEvent(event_number::kEndByCount, end_time);
        EndRun();
    }
}

void BenchModel::AdvanceCalibration(double t) {
    while (mode_ == OperatingMode::Calibration) {
        const double step_end = run_start_ + (steps_done_ + 1) * step_duration_;
        if (step_end > t) break;
        const double setpoint = setpoints_[steps_done_];
        CalibrationSet set;
        for (int k = 0; k < kPositions; ++k) {
            if (!Active(k)) continue;
            const qint64 key = CalibrationKey(steps_done_);
            const double temp = setpoint + Noise(k + 1, key, kChCalTemp, 0.05);
            set.temperature[k] = temp;
            set.voltage[k] = devices_[k].VmAt(temp, order_.measuring_current_ma) +
                             Noise(k + 1, key, kChCalVm, 0.15);
        }
        ++steps_done_;
        set.last = steps_done_ == static_cast<int>(setpoints_.size());
        const int k19 = kRunEndPosition - 1;
        if (set.last && set.voltage[k19] != 0) {
            // The station takes the end-of-run mark from position 19's temperature field;
            // that position's last point goes out in a set of its own just before.
            CalibrationSet alone;
            alone.temperature[k19] = set.temperature[k19];
            alone.voltage[k19] = set.voltage[k19];
            calibration_sets_.push_back(alone);
            set.temperature[k19] = set.voltage[k19] = 0;
        }
        calibration_sets_.push_back(set);
        if (set.last) EndRun();
    }
    RefreshCalibrationLive(t);
}

double BenchModel::CalibrationPlateTemperature(double t) const {
    if (setpoints_.empty()) return order_.coolant_c[0];
    const int step = std::clamp(static_cast<int>((t - run_start_) / step_duration_), 0,
                                static_cast<int>(setpoints_.size()) - 1);
    const double from = step == 0 ? order_.coolant_c[0] : setpoints_[step - 1];
    const double since = t - run_start_ - step * step_duration_;
    const double tau = std::max(calibration_.tau_s, 0.1);
    return from + (setpoints_[step] - from) * (1.0 - std::exp(-since / tau));
}

void BenchModel::RefreshCalibrationLive(double t) {
    if (mode_ != OperatingMode::Calibration) return;
    const double plate = CalibrationPlateTemperature(t);
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        DeviceValues v;
        v.temp_max_a = v.temp_min_a = v.temp_max_b = v.temp_min_b = plate;
        v.temp_max_kk = v.temp_min_kk = plate;
        v.vm_start = v.vm_end = devices_[k].VmAt(plate, order_.measuring_current_ma);
        v.tvm_start = v.tvm_end = TemperatureFromVm(k, v.vm_end);
        v.state_code = state_code::kCycling;
        v.gate_voltage_mv = gates_.gate_mv[k];
        v.flow_lpm = kDeviceFlowLpm;
        live_[k] = v;
    }
}

// ---------------------------------------------------------------------------------------
// Physics and measurement

double BenchModel::SinkTemperature(int k) const {
    const int s = StringOfPosition(k + 1) - 1;
    const double current = order_.load_current_a[s];
    const double duty = period_ > 0 ? std::clamp(order_.load_s[s] / period_, 0.0, 1.0) : 0.0;
    const double power = devices_[k].VfAt(current, order_.coolant_c[s] + 30.0) * current / 1000.0;
    double rise = kSinkRthKw * power * duty + kHeatingKw * order_.heating_w[s];
    if (mode_ == OperatingMode::PreRun) {
        rise *= 1.0 - std::exp(-static_cast<double>(run_cycles_) / kWarmUpCycles);
    }
    return order_.coolant_c[s] + rise;
}

CycleResult BenchModel::SimulateCycle(int k, double sink) const {
    const int s = StringOfPosition(k + 1) - 1;
    CycleConditions c;
    c.load_current_a = order_.load_current_a[s];
    c.load_s = std::max(0.0, order_.load_s[s]);
    c.pause_s = std::max(0.0, period_ - c.load_s);
    c.sink_temp_c = sink;
    c.measuring_current_ma = order_.measuring_current_ma;
    return devices_[k].Cycle(c);
}

double BenchModel::Noise(int position, qint64 when, int channel, double sigma) const {
    return sigma *
           NormalFromHash(HashOf({config_.seed, static_cast<quint64>(order_key_),
                                  static_cast<quint64>(position), static_cast<quint64>(when),
                                  static_cast<quint64>(channel)}));
}

double BenchModel::TemperatureFromVm(int k, double vm) const {
    if (const auto t = TemperatureFromCurve(curves_[k], vm)) return *t;
    // Without a calibration curve the controller assumes the kind's nominal diode line.
    const DeviceKind kind = devices_[k].Parameters().kind;
    const double current = order_.measuring_current_ma > 0 ? order_.measuring_current_ma : 100.0;
    const double vm25 = DeviceModel::NominalVm25(kind) + 45.0 * std::log(current / 100.0);
    return 25.0 + (vm - vm25) / DeviceModel::kNominalTempco;
}

DeviceValues BenchModel::Measure(int k, const CycleResult& r, double sink, qint64 when) const {
    const int position = k + 1;
    const int s = StringOfPosition(position) - 1;
    auto noise = [&](int channel, double sigma) { return Noise(position, when, channel, sigma); };
    DeviceValues v;
    const double hot = r.tj_max - sink;
    const double cold = r.tj_min - sink;
    v.temp_max_a = sink + kSensorAShare * hot + noise(kChTempA, 0.1);
    v.temp_min_a = sink + kSensorAShare * cold + noise(kChTempA2, 0.1);
    v.temp_max_b = sink + kSensorBShare * hot + noise(kChTempB, 0.1);
    v.temp_min_b = sink + kSensorBShare * cold + noise(kChTempB2, 0.1);
    v.temp_max_kk = sink + kSinkSensorShare * hot + noise(kChKk, 0.1);
    v.temp_min_kk = sink + noise(kChKk2, 0.1);
    v.vf_start = r.vf_start + noise(kChVf, 0.3);
    v.vf_end = r.vf_end + noise(kChVf2, 0.3);
    v.vm_start = r.vm_start + noise(kChVm, 0.15);
    v.vm_end = r.vm_end + noise(kChVm2, 0.15);
    v.tvm_start = TemperatureFromVm(k, v.vm_start);
    v.tvm_end = TemperatureFromVm(k, v.vm_end);
    v.delta_tvm = v.tvm_end - v.tvm_start;
    v.state_code = state_code::kCycling;
    // Thermal resistances as the controller measures them: junction (from the measuring
    // voltage) over the sensor, divided by the power of the load phase.
    const double power = v.vf_end * order_.load_current_a[s] / 1000.0;
    if (power > 1e-6) {
        v.rth_a = (v.tvm_end - v.temp_max_a) / power;
        v.rth_b = (v.tvm_end - v.temp_max_kk) / power;
    }
    const DeviceParameters& p = devices_[k].Parameters();
    if (p.kind != DeviceKind::Diode) {
        v.gate_current_ua = p.gate_leak_ua * std::exp((r.tj_max - 25.0) / 60.0) *
                                (1.0 + 0.5 * devices_[k].LifeUsed()) +
                            noise(kChIg, 0.05);
    }
    if (gates_.gate_mv[k] != 0) v.gate_voltage_mv = gates_.gate_mv[k] + noise(kChVg, 3.0);
    v.flow_lpm = kDeviceFlowLpm + noise(kChFlow, 0.02);
    return v;
}

void BenchModel::FillPlantValues(BenchRecord& record,
                                 const std::array<CycleResult, kPositions>& cycle,
                                 qint64 when) const {
    const int s = record.string - 1;
    const int position = record.position;
    double volts = kWiringVolts;
    double heat = 0;
    for (int i = 0; i < kPositionsPerString; ++i) {
        const int k = s * kPositionsPerString + i;
        volts += cycle[k].vf_end / 1000.0;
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
    record.return_temp = record.flow_temp + heat / (record.string_flow_lpm / 60.0 * 4186.0);
    record.water_temp = kExternalWaterC + Noise(position, when, kChWater, 0.1);
}

void BenchModel::ResetLive() {
    for (int k = 0; k < kPositions; ++k) {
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

// ---------------------------------------------------------------------------------------
// Status

StatusSnapshot BenchModel::Status() {
    ++status_count_;
    // The status reports one device per reply: during a run the driven positions in turn,
    // otherwise all 36.
    std::vector<int> positions;
    for (int k = 0; k < kPositions; ++k) {
        if (!IsRunning() || profile_.types[k] != 0) positions.push_back(k + 1);
    }
    if (positions.empty()) {
        for (int k = 0; k < kPositions; ++k)
            positions.push_back(k + 1);
    }
    const auto next = std::upper_bound(positions.begin(), positions.end(), status_cursor_);
    status_cursor_ = next == positions.end() ? positions.front() : *next;

    StatusSnapshot s;
    s.clock_ms = ClockMs();
    s.plant_status = static_cast<int>(plant_);
    s.mode = static_cast<int>(mode_);
    s.order_key = order_key_;
    s.calibration_waiting = !calibration_sets_.empty();
    s.active_device = IsRunning() ? status_cursor_ : 0;
    s.active_string = IsRunning() ? StringOfPosition(status_cursor_) : 0;
    s.error_number = error_number_;
    s.error_sub = error_sub_;
    // One character per bus node: 40 nodes fitted and answering, 16 slots empty.
    s.can_status = QByteArray(40, '1') + QByteArray(16, '0');
    s.cycle_count = cycle_count_;
    s.record_count = record_count_;
    s.device_position = status_cursor_;
    s.device = live_[status_cursor_ - 1];
    s.gate_setting = gates_.gate_mv[status_cursor_ - 1];
    s.water_temp = kExternalWaterC + Noise(0, static_cast<qint64>(status_count_), kChWater, 0.1);
    s.power_supplies = power_supplies_;
    FillStrings(s);
    return s;
}

void BenchModel::FillStrings(StatusSnapshot& status) const {
    const bool cycling = mode_ == OperatingMode::PreRun || mode_ == OperatingMode::Recording;
    const double phase = cycling ? std::fmod(now_ - run_start_, period_) : 0.0;
    const auto when = static_cast<qint64>(status_count_);
    for (int s = 0; s < kStrings; ++s) {
        StringValues& out = status.strings[s];
        bool occupied = false;
        double volts = kWiringVolts;
        double heat = 0;
        for (int i = 0; i < kPositionsPerString; ++i) {
            const int k = s * kPositionsPerString + i;
            if (!Active(k)) continue;
            occupied = true;
            volts += live_[k].vf_end / 1000.0;
            heat += live_[k].vf_end * order_.load_current_a[s] / 1000.0 *
                    std::clamp(order_.load_s[s] / period_, 0.0, 1.0);
        }
        out.flow_lpm = kStringFlowLpm + Noise(100 + s, when, kChStringFlow, 0.05);
        out.flow_temp = order_.coolant_c[s] + Noise(100 + s, when, kChFlowTemp, 0.05);
        out.return_temp = out.flow_temp;
        out.mode_char = 'I';
        if (IsRunning() && occupied) {
            out.mode_char = mode_ == OperatingMode::Calibration ? 'K'
                            : mode_ == OperatingMode::PreRun    ? 'V'
                                                                : 'D';
            if (cycling) out.return_temp += heat / (out.flow_lpm / 60.0 * 4186.0);
        }
        if (cycling && occupied && phase < order_.load_s[s]) {
            status.total_current_a += order_.load_current_a[s];
            status.voltage_v = std::max(status.voltage_v, volts);
        }
    }
}

QString BenchModel::Describe() const {
    int failed = 0;
    for (int k = 0; k < kPositions; ++k)
        failed += failed_[k] && profile_.types[k] != 0;
    return QStringLiteral("mode=%1 plant=%2 key=%3 cycles=%4 records=%5 pending=%6 "
                          "calibration-sets=%7 failed=%8 stalled=%9 clock=%10")
        .arg(static_cast<int>(mode_))
        .arg(static_cast<int>(plant_))
        .arg(order_key_)
        .arg(cycle_count_)
        .arg(record_count_)
        .arg(records_.size())
        .arg(calibration_sets_.size())
        .arg(failed)
        .arg(stalled_ ? 1 : 0)
        .arg(QString::fromLatin1(ControllerTimeText(ClockMs())));
}

} // namespace prx::sim
