/*
 * Commands, bench time and status of the simulated bench. Each command checks the registered test
 * and the mode, then returns 0 or an error number; it changes mode_ and plant_ and fills the
 * queues records_ and calibration_sets_, which the station drains with TakeRecord and
 * TakeCalibrationSet. AdvanceTo moves bench time forward and hands it to the cycle engine of the
 * current mode. The calls must come in order: RegisterOrder before anything that goes through
 * CheckOrder, and StartPreRun before StartRecording, which is refused outside a pre-run. Status
 * brings the live values up to date before it reports one device.
 */
#include "sim/BenchModel.h"

#include "sim/BenchConstants.h"
#include "sim/ReplyEncoder.h"
#include "sim/SimRandom.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace prx::sim {

using namespace bench_constants;

BenchModel::BenchModel(const BenchConfig& config) : config_(config) {
    // Written as a negated test so that NaN falls back to 1.0 as well, since ClockAtMs divides by
    // the speed.
    if (!(config_.speed > 0)) config_.speed = 1.0;
    clock_base_ms_ = BenchTimeMs(QDateTime::currentDateTime());
    for (int k = 0; k < kPositions; ++k)
        lives_[k] = DeviceLife::Draw(config_.life, k + 1);
    ResetLive();
}

// ---------------------------------------------------------------------------------------
// Time

qint64 BenchModel::ClockAtMs(double bench_seconds) const {
    // Bench seconds since the base run faster than the clock by the speed: at speed 2, ten bench
    // seconds after the base read 5000 ms later than clock_base_ms_.
    return clock_base_ms_ +
           std::llround((bench_seconds - clock_base_time_) * 1000.0 / config_.speed);
}

qint64 BenchModel::RecordTimeMs(double bench_seconds) {
    // Record times never go back. If SetClock moves the clock back, later records keep the last
    // stamp until the clock passes it again.
    last_record_ms_ = std::max(last_record_ms_, ClockAtMs(bench_seconds));
    return last_record_ms_;
}

void BenchModel::SetClock(qint64 time_ms) {
    clock_base_ms_ = time_ms;
    // Rebases the clock so that the present bench time reads time_ms; earlier bench times are not
    // touched.
    clock_base_time_ = now_;
}

void BenchModel::AdvanceTo(double bench_seconds, int max_steps) {
    // A target earlier than the present is ignored and now_ stays where it was.
    if (bench_seconds < now_) return;
    // Cleared on each call; AdvanceRecording sets it again only when its step budget runs out
    // before the cycles due are done.
    lagging_ = false;
    switch (mode_) {
    case OperatingMode::Recording:
        AdvanceRecording(bench_seconds, max_steps);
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
    // Time moves to the target even when the step budget ran out, so the cycles left over show in
    // CyclesBehind and are run on the next call.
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
    // A key of zero or less is refused, because order_key_ uses 0 to mean that no test is
    // registered.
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
        // Negative counters from the station clamp to 0.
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
        // The cycles already done keep their place under the new period: 10 cycles done at now 100
        // s with a new period of 2 s put the run's start at 80 s.
        run_start_ = now_ - static_cast<double>(run_cycles_) * period_;
    }
    // Registering the same key again keeps its devices, references, curves, gates and pending
    // calibration sets.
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
    // Also refuses every key while none is registered, since a registered key is always positive.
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
    // curve.position is used as a 1-based index without a range check here.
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
        // A device is drawn again only the first time or when the profile asks for another kind at
        // its position; otherwise it keeps its parameters.
        if (device_made_[k] && devices_[k].Parameters().kind == kind) continue;
        // Each position draws from its own stream, so a device does not depend on which
        // other positions are occupied. A resumed test's devices carry its cycles' wear.
        SimRandom random(HashOf(
            {config_.seed, static_cast<quint64>(devices_key_), static_cast<quint64>(k + 1)}));
        devices_[k] = DeviceModel(DeviceModel::Draw(kind, random));
        device_made_[k] = true;
        failed_[k] = false;
    }
    for (int k = 0; k < kPositions; ++k)
        ApplyWear(k, cycle_count_);
    ResetLive();
}

int BenchModel::StartPreRun(const RunProfile& profile) {
    if (const int error = CheckCanStart(profile.key)) return error;
    if (mode_ != OperatingMode::Idle && mode_ != OperatingMode::PreRun) {
        return error_number::kWrongMode;
    }
    if (!profile.AnyOccupied()) return error_number::kNoProfile;
    PrepareDevices(profile);
    // Checked again after preparing, because a position can be occupied in the profile and still
    // not count as active.
    if (!AnyActive()) return error_number::kNoProfile;
    error_number_ = error_sub_ = 0;
    // The start event is pushed before StartRun, so its record carries the cycle count from before
    // the run.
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
    // When the counters taken from the station already reach the total, the run ends at once with
    // an end-by-count record.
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
    // The small tolerance keeps an end reached only up to rounding: 20 to 30 °C in steps of 2.5
    // gives 20, 22.5, 25, 27.5 and 30.
    for (double d = 0; d <= span + 1e-9; d += calibration.step_c) {
        setpoints.push_back(calibration.start_c + direction * d);
        if (setpoints.size() > static_cast<std::size_t>(CurveCommand::kMaxPoints)) {
            return error_number::kReadError;
        }
    }
    if (std::abs(setpoints.back() - calibration.end_c) > 1e-9) {
        // An end the steps miss is added: 20 to 30 °C in steps of 4 gives 20, 24, 28 and then 30.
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
    // Live values show the plates at once instead of waiting for the next AdvanceTo.
    RefreshCalibrationLive(now_);
    return 0;
}

int BenchModel::Stop() {
    if (order_key_ <= 0) return error_number::kNoTest;
    if (plant_ == PlantStatus::HvTest || mode_ == OperatingMode::Idle) {
        return error_number::kWrongMode;
    }
    // Stopping a recording counts as an end by the user; a pre-run or calibration gets the
    // user-stop event.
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
    // The return value is not needed: a registered key, no HV test and a mode other than Idle
    // already pass every check in Stop.
    if (mode_ != OperatingMode::Idle) Stop();
    error_number_ = error_sub_ = 0;
    // The test stays registered until the station has fetched every record of it.
    if (records_.empty()) {
        order_key_ = 0;
    } else {
        // TakeRecord completes the log-off when it hands out the last record.
        log_off_pending_ = true;
    }
    return 0;
}

int BenchModel::SetHvMode(bool on) {
    if (mode_ != OperatingMode::Idle) return error_number::kWrongMode;
    if (plant_ == PlantStatus::Fault) return error_number::kPlantFault;
    // Leaving the HV test always returns the plant to Standby.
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
        // A running run ends with a stop-on-error record before the plant turns to Fault.
        PushEvent(event_number::kStopOnError, now_);
        EndRun();
    }
    plant_ = PlantStatus::Fault;
    error_number_ = error;
    error_sub_ = 0;
}

int BenchModel::StopPosition(int position, int error) {
    if (mode_ != OperatingMode::Recording) return error_number::kWrongMode;
    if (position < 1 || position > kPositions || !Active(position - 1))
        return error_number::kNoProfile;
    // RunRecordingCycle takes this stop at the next cycle and clears it; RunsInFull sees it as
    // well, so that cycle is measured in full.
    pending_stop_[size_t(position - 1)] = error;
    return 0;
}

void BenchModel::ClearPlantFault() {
    if (plant_ == PlantStatus::Fault) plant_ = PlantStatus::Standby;
    error_number_ = error_sub_ = 0;
}

// ---------------------------------------------------------------------------------------
// Status

StatusSnapshot BenchModel::Status() {
    // Quiet cycles pass unmeasured, so the live values are measured again here to match the
    // current cycle count.
    SyncLive();
    ++status_count_;
    // The status reports one device per reply: during a run the driven positions in turn,
    // otherwise all 36.
    std::vector<int> positions;
    for (int k = 0; k < kPositions; ++k) {
        if (!IsRunning() || profile_.types[k] != 0) positions.push_back(k + 1);
    }
    // A run whose profile has no occupied position still reports all 36 in turn.
    if (positions.empty()) {
        for (int k = 0; k < kPositions; ++k)
            positions.push_back(k + 1);
    }
    // Moves to the next listed position after the previous one and wraps to the first: with 3, 7
    // and 12 listed, 7 is followed by 12, then 3.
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
    // The cursor always holds a listed position in 1..36 here, so the index stays inside live_ and
    // gate_mv.
    s.device = live_[status_cursor_ - 1];
    s.gate_setting = gates_.gate_mv[status_cursor_ - 1];
    // Keyed by the status count, so each status draws fresh noise for the water temperature.
    s.water_temp = kExternalWaterC + Noise(0, static_cast<qint64>(status_count_), kChWater, 0.1);
    s.power_supplies = power_supplies_;
    FillStrings(s);
    return s;
}

void BenchModel::FillStrings(StatusSnapshot& status) const {
    const bool cycling = mode_ == OperatingMode::PreRun || mode_ == OperatingMode::Recording;
    // Time into the current cycle; a string carries its load for the first load_s seconds of it.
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
            // vf_end in mV times the load current, weighted by the share of the period under load:
            // 1500 mV at 100 A with 2 s load in a 4 s period gives 75 W.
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
            // Rise of the returning water, with litres per minute taken as kilograms per second of
            // water at 4186 J/(kg·K): 75 W at 8 L/min gives about 0.13 K.
            if (cycling) out.return_temp += heat / (out.flow_lpm / 60.0 * 4186.0);
        }
        // Only strings under load count: their currents add up, while the bench voltage is the
        // highest single string's.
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
                          "calibration-sets=%7 failed=%8 stalled=%9 behind=%10 clock=%11")
        .arg(static_cast<int>(mode_))
        .arg(static_cast<int>(plant_))
        .arg(order_key_)
        .arg(cycle_count_)
        .arg(record_count_)
        .arg(records_.size())
        .arg(calibration_sets_.size())
        .arg(failed)
        .arg(stalled_ ? 1 : 0)
        .arg(CyclesBehind())
        .arg(QString::fromLatin1(ControllerTimeText(ClockMs())));
}

} // namespace prx::sim
