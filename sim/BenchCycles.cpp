// The cycle engine of the simulated bench: runs starting and ending, recording and
// pre-run cycles, the calibration run.
#include "sim/BenchModel.h"

#include "sim/BenchConstants.h"
#include "sim/ReplyEncoder.h"
#include "sim/SimRandom.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace prx::sim {

using namespace bench_constants;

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
    live_cycle_ = cycle_count_;
    period_ = StringPeriod();
    stalled_ = false;
    if (mode == OperatingMode::Recording) {
        for (int k = 0; k < kPositions; ++k) {
            rth_scale_[k] = MosfetRthScale(k);
            ApplyWear(k, cycle_count_);
        }
    }
    for (int k = 0; k < kPositions; ++k) {
        if (Active(k)) live_[k].state_code = state_code::kCycling;
    }
}

void BenchModel::EndRun() {
    // The last measurement of each device stays on display.
    SyncLive();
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

void BenchModel::AdvanceRecording(double t, int max_steps) {
    for (int budget = max_steps;; --budget) {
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
        // Most cycles record nothing. Without limits to watch, the cycles up to the next one
        // that records pass in one step, unmeasured; with limits, each device's two watched
        // values are taken, and the cycle runs in full when one of them crosses its limit.
        if (const qint64 quiet = QuietCycles(t); quiet > 0) {
            PassQuietCycles(quiet);
        } else if (RunsInFull(cycle_count_ + 1) || !Watching() ||
                   AnyLimitCrossed(cycle_count_ + 1)) {
            RunRecordingCycle(end);
        } else {
            PassQuietCycles(1);
        }
    }
}

bool BenchModel::RunsInFull(qint64 cycle) const {
    if (cycle == run_first_cycle_) return true;
    if (order_.total_cycles > 0 && cycle >= order_.total_cycles) return true;
    if (config_.record_every > 0 && cycle % config_.record_every == 0) return true;
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        // A stop for another error ends the position at the next cycle, measured in full.
        if (pending_stop_[k] != 0 || lives_[k].EndOfLife(cycle)) return true;
        const ReferenceValues& ref = references_[k];
        if (ref.vf_end <= 0 || ref.rth_a <= 0 || ref.rth_b <= 0) return true;
    }
    return false;
}

bool BenchModel::Watching() const {
    return order_.limits_active && (order_.vf_rise_limit_pct > 0 || order_.rth_rise_limit_pct > 0);
}

bool BenchModel::AnyLimitCrossed(qint64 cycle) {
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        ApplyWear(k, cycle);
        const double sink = SinkTemperature(k);
        const DeviceValues v = Measure(k, devices_[k], SimulateCycle(devices_[k], k, sink), sink,
                                       cycle, Readings::Watched);
        if (LimitEvent(k, v) != 0) return true;
    }
    return false;
}

qint64 BenchModel::QuietCycles(double t) const {
    if (Watching()) return 0;
    const qint64 next = cycle_count_ + 1;
    if (RunsInFull(next)) return 0;
    // Up to the next cycle that records, ends the run or a device's life ...
    qint64 last = std::numeric_limits<int>::max();
    if (order_.total_cycles > 0) last = std::min<qint64>(last, order_.total_cycles - 1);
    if (config_.record_every > 0)
        last = std::min<qint64>(last, (next / config_.record_every + 1) * config_.record_every - 1);
    for (int k = 0; k < kPositions; ++k) {
        if (Active(k) && lives_[k].Ages()) last = std::min(last, lives_[k].StopCycle() - 1);
    }
    // ... and not beyond the cycles due by t, counted as the cycle loop counts them.
    qint64 count = std::max<qint64>(0, last - cycle_count_);
    const auto end_of = [this](qint64 n) {
        return run_start_ + static_cast<double>(run_cycles_ + n) * period_;
    };
    const auto due = static_cast<qint64>(std::floor((t - run_start_) / period_)) - run_cycles_;
    count = std::clamp<qint64>(due, 0, count);
    while (count > 0 && end_of(count) > t)
        --count;
    while (count < last - cycle_count_ && end_of(count + 1) <= t)
        ++count;
    return count;
}

void BenchModel::PassQuietCycles(qint64 count) {
    cycle_count_ += static_cast<int>(count);
    run_cycles_ += count;
    // The time stamps of later records never go back before these cycles' ends.
    RecordTimeMs(run_start_ + static_cast<double>(run_cycles_) * period_);
}

void BenchModel::SyncLive() {
    if (mode_ != OperatingMode::Recording || live_cycle_ == cycle_count_) return;
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        ApplyWear(k, cycle_count_);
        const double sink = SinkTemperature(k);
        live_[k] = Measure(k, devices_[k], SimulateCycle(devices_[k], k, sink), sink, cycle_count_);
    }
    live_cycle_ = cycle_count_;
}

int BenchModel::LimitEvent(int k, const DeviceValues& v) const {
    if (!order_.limits_active) return 0;
    const ReferenceValues& ref = references_[k];
    const double vf_rise = ref.vf_end > 0 ? (v.vf_end - ref.vf_end) / ref.vf_end * 100.0 : 0;
    const double rth_rise = ref.rth_a > 0 ? (v.rth_a - ref.rth_a) / ref.rth_a * 100.0 : 0;
    if (order_.vf_rise_limit_pct > 0 && vf_rise > order_.vf_rise_limit_pct)
        return error_number::kVfOverflow;
    if (order_.rth_rise_limit_pct > 0 && rth_rise > order_.rth_rise_limit_pct)
        return error_number::kRth;
    return 0;
}

qint64 BenchModel::CyclesBehind() const {
    if (mode_ != OperatingMode::Recording || stalled_) return 0;
    const auto due = static_cast<qint64>(std::floor((now_ - run_start_) / period_));
    return std::max<qint64>(0, due - run_cycles_);
}

void BenchModel::AdvancePreRun(double t) {
    const auto due = static_cast<qint64>(std::floor((t - run_start_) / period_));
    if (due <= run_cycles_) return;
    // The pre-run neither counts nor wears; only the latest cycle matters for the display.
    run_cycles_ = due;
    for (int k = 0; k < kPositions; ++k) {
        if (!Active(k)) continue;
        const double sink = SinkTemperature(k);
        live_[k] = Measure(k, devices_[k], SimulateCycle(devices_[k], k, sink), sink,
                           PreRunKey(run_cycles_));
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
        ApplyWear(k, cycle);
        const double sink = SinkTemperature(k);
        results[k] = SimulateCycle(devices_[k], k, sink);
        DeviceValues v = Measure(k, devices_[k], results[k], sink, cycle);
        // The first measurement of a device is its reference unless the station sent one.
        ReferenceValues& ref = references_[k];
        if (ref.vf_end <= 0) ref.vf_end = v.vf_end;
        if (ref.rth_a <= 0) ref.rth_a = v.rth_a;
        if (ref.rth_b <= 0) ref.rth_b = v.rth_b;
        events[k] = LimitEvent(k, v);
        // At its end of life the device is gone: the last bond wires lift (the forward
        // voltage leaves its range) or the solder cracks through (the junction overheats).
        // The controller takes it out of the run with the matching error, limits or not.
        if (life.EndOfLife(cycle)) {
            events[k] =
                life.Mode() == FailureMode::Vf ? error_number::kVfOverflow : error_number::kRth;
        }
        // A stop for another error, asked for from outside.
        if (pending_stop_[k] != 0) {
            events[k] = pending_stop_[k];
            pending_stop_[k] = 0;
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
    live_cycle_ = cycle;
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

} // namespace prx::sim
