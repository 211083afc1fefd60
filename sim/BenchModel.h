#pragma once
// The simulated bench controller: three strings of twelve positions, the registered test,
// operating mode and plant status, the cycle engine with its record store, and the
// calibration run. It runs on bench time (seconds, advanced by its owner) and knows nothing
// of sockets or wire texts.

#include "sim/BenchOrder.h"
#include "sim/BenchTypes.h"
#include "sim/DeviceLife.h"
#include "sim/DeviceModel.h"

#include <QString>
#include <array>
#include <deque>
#include <vector>

namespace prx::sim {

// Numbers of the controller's event and error table that the bench produces.
namespace event_number {
constexpr int kPreRunStart = 1;
constexpr int kTestStart = 2;
constexpr int kCalibrationStart = 3;
constexpr int kCycle = 4;
constexpr int kEndByCount = 5;
constexpr int kEndByUser = 6;
constexpr int kUserStop = 8;
constexpr int kStopOnError = 9;
} // namespace event_number

namespace error_number {
constexpr int kPlantFault = 102;
constexpr int kNoTest = 104;
constexpr int kReadError = 105;
constexpr int kWrongMode = 106;
constexpr int kNoData = 107;
constexpr int kNoProfile = 109;
constexpr int kVfOverflow = 112;
constexpr int kRth = 117;
} // namespace error_number

enum class OperatingMode { Idle = 0, Calibration = 1, PreRun = 2, Recording = 3 };
enum class PlantStatus { Standby = 0, Running = 1, Fault = 2, HvTest = 3 };

struct BenchConfig {
    quint64 seed = 1;             // device properties and measurement noise
    int record_every = 100;       // a cycle record every N cycles
    LifeSettings life;            // when and how the devices wear out
    int record_capacity = 100000; // records held for the station before cycling pauses
    // Bench seconds per second of the controller's clock. A faster bench cycles faster, but
    // its clock stays a clock: it keeps wall time (plus what a "T" command set).
    double speed = 1.0;
    // Measurement noise of VF and Rth, one sigma in % of the value (0: the bench's own
    // small noise of the sensors only).
    double noise_pct = 0;
};

class BenchModel {
public:
    // More steps than this in one advance are left for the next one, so a long pause of the
    // event loop never blocks it for long. A step is one cycle that records or is watched
    // against the limits, or a whole stretch of cycles in which nothing can happen.
    static constexpr int kMaxStepsPerAdvance = 250;

    explicit BenchModel(const BenchConfig& config);

    // --- bench time and clock ---
    double Now() const { return now_; }
    // Runs the bench up to `bench_seconds`, at most `max_steps` steps at a time.
    void AdvanceTo(double bench_seconds, int max_steps = kMaxStepsPerAdvance);
    // True when the last advance left cycles for later (the bench is behind its clock).
    bool Lagging() const { return lagging_; }
    // Recording cycles due by the bench time reached but not yet run.
    qint64 CyclesBehind() const;
    void SetClock(qint64 time_ms); // the clock reads time_ms now
    qint64 ClockMs() const { return ClockAtMs(now_); }
    // The clock at a bench time: bench seconds pass `speed` times faster than clock seconds.
    qint64 ClockAtMs(double bench_seconds) const;

    // --- commands of the station; each returns 0 or an error number of the table ---
    int SetPowerSupplies(int count);
    int RegisterOrder(const OrderParameters& order);
    int SetGates(const GateSettings& gates);
    int SetReferences(const References& references);
    int SetCurve(const CurveCommand& curve);
    int StartPreRun(const RunProfile& profile);
    int StartRecording(const RunProfile& profile);
    int StartCalibration(const CalibrationProfile& calibration);
    int Stop();
    int LogOff();
    int SetHvMode(bool on);
    int TakeRecord(BenchRecord& record);
    int TakeCalibrationSet(CalibrationSet& set);
    // The status picture; every call reports the next device position.
    StatusSnapshot Status();

    // --- plant faults (smoke, coolant ...) raised from outside ---
    void RaisePlantFault(int error);
    void ClearPlantFault();
    // The controller stops one position for `error` at the next recording cycle (an error
    // record with its measurements, its last record); 0, or 106 when no recording runs and
    // 109 when the position is not cycling.
    int StopPosition(int position, int error);

    // --- inspection ---
    bool IsRunning() const { return mode_ != OperatingMode::Idle; }
    OperatingMode Mode() const { return mode_; }
    PlantStatus Plant() const { return plant_; }
    int OrderKey() const { return order_key_; }
    int CycleCount() const { return cycle_count_; }
    int RecordCount() const { return record_count_; }
    int PendingRecords() const { return static_cast<int>(records_.size()); }
    int PendingCalibrationSets() const { return static_cast<int>(calibration_sets_.size()); }
    bool Stalled() const { return stalled_; }
    bool Failed(int position) const { return failed_.at(position - 1); }
    // The device at a position (its wear as of its latest measurement).
    const DeviceModel& Device(int position) const { return devices_.at(position - 1); }
    // The life of the device at a position; the same for every test on this bench.
    const DeviceLife& Life(int position) const { return lives_.at(position - 1); }
    const LifeSettings& LifeConfig() const { return config_.life; }
    // The measurements a cycle record of `position` carries at `cycle` of the running
    // recording, without running the cycles before it: wear and noise are pure functions of
    // the cycle. For studies over whole device lives.
    DeviceValues RecordedValues(int position, qint64 cycle) const;
    QString Describe() const;

private:
    int CheckOrder(int key) const;
    int CheckCanStart(int key) const;
    void PrepareDevices(const RunProfile& profile);
    void StartRun(OperatingMode mode);
    void EndRun();
    void PushEvent(int event, double at);
    // The time stamp of a record at a bench time; never before the test's previous record,
    // even when the clock was set back meanwhile.
    qint64 RecordTimeMs(double bench_seconds);

    void AdvanceRecording(double t, int max_steps);
    void AdvancePreRun(double t);
    void AdvanceCalibration(double t);
    void RunRecordingCycle(double end_time);
    // Whether `cycle` must run in full: it records, ends the run or a device's life, or
    // sets a reference value.
    bool RunsInFull(qint64 cycle) const;
    // Whether the limits are watched at all.
    bool Watching() const;
    // Whether a device's watched values cross a limit at `cycle` (its wear is set for it).
    bool AnyLimitCrossed(qint64 cycle);
    // How many cycles from the next on record nothing, can cross no limit and are due by
    // bench time t: they pass without measuring anything.
    qint64 QuietCycles(double t) const;
    void PassQuietCycles(qint64 count);
    // Brings the live values and the devices' wear up to the latest cycle: the engine
    // measures only the cycles that need it, the live values when they are read.
    void SyncLive();
    // The error a measurement raises against the order's limits (0: none).
    int LimitEvent(int k, const DeviceValues& v) const;

    bool Active(int k) const { return profile_.types[k] != 0 && !failed_[k]; }
    bool AnyActive() const;
    bool StringDriven(int s) const;
    double StringPeriod() const;
    double SinkTemperature(int k) const;
    // The wear of position k's device after `cycle` cycles, into its model.
    void ApplyWear(int k, qint64 cycle);
    void WearInto(DeviceModel& device, int k, qint64 cycle) const;
    // A MOSFET's on-voltage follows its junction: a cracking solder heats it, and so does
    // its own rising on-voltage. At a large swing VF end would meet +5 % long before its
    // wear reaches the criterion. The share of the failing mode's wear (VF or Rth) at which
    // VF end just meets +5 % at Nf (1 when the wear itself decides), so the device meets
    // its first criterion at its drawn Nf.
    double MosfetRthScale(int k) const;
    // The noise of one position at one moment, one draw per channel.
    struct NoiseAt {
        quint64 key;
        double operator()(int channel, double sigma) const;
    };
    NoiseAt NoiseOf(int position, qint64 when) const;
    double Noise(int position, qint64 when, int channel, double sigma) const;
    double TemperatureFromVm(int k, double vm) const;
    // What the bench measures of a cycle: every value, or only the two the limits watch (VF
    // end and Rth A, taken exactly as in the full measurement).
    enum class Readings { All, Watched };
    DeviceValues Measure(int k, const DeviceModel& device, const CycleResult& r, double sink,
                         qint64 when, Readings readings = Readings::All) const;
    CycleResult SimulateCycle(const DeviceModel& device, int k, double sink) const;
    double CalibrationPlateTemperature(double t) const;
    void RefreshCalibrationLive(double t);
    void FillStrings(StatusSnapshot& status) const;
    void FillPlantValues(BenchRecord& record, const std::array<CycleResult, kPositions>& cycle,
                         qint64 when) const;
    void ResetLive();

    BenchConfig config_;
    double now_ = 0;
    qint64 clock_base_ms_ = 0;
    double clock_base_time_ = 0;

    OperatingMode mode_ = OperatingMode::Idle;
    PlantStatus plant_ = PlantStatus::Standby;
    int error_number_ = 0;
    int error_sub_ = 0;
    int power_supplies_ = 0;

    int order_key_ = 0; // 0: no test registered
    bool log_off_pending_ = false;
    OrderParameters order_;
    GateSettings gates_;
    std::array<ReferenceValues, kPositions> references_{};
    std::array<CurvePoints, kPositions> curves_{};
    RunProfile profile_;

    int devices_key_ = 0; // the test whose devices sit in the bench
    std::array<DeviceModel, kPositions> devices_{};
    std::array<DeviceLife, kPositions> lives_{};
    std::array<double, kPositions> rth_scale_ = [] {
        std::array<double, kPositions> ones{};
        ones.fill(1.0);
        return ones;
    }();
    std::array<bool, kPositions> device_made_{};
    std::array<bool, kPositions> failed_{};
    std::array<int, kPositions> pending_stop_{};
    std::array<DeviceValues, kPositions> live_{};
    int live_cycle_ = 0; // the recording cycle the live values of the driven devices show

    int cycle_count_ = 0;
    int record_count_ = 0;
    std::deque<BenchRecord> records_;
    qint64 last_record_ms_ = 0; // time stamp of the registered test's latest record
    bool stalled_ = false;
    bool lagging_ = false;

    double run_start_ = 0;
    qint64 run_cycles_ = 0;
    int run_first_cycle_ = 0;
    double period_ = 1;

    CalibrationProfile calibration_;
    std::vector<double> setpoints_;
    double step_duration_ = 1;
    int steps_done_ = 0;
    std::deque<CalibrationSet> calibration_sets_;

    int status_cursor_ = 0;
    quint64 status_count_ = 0;
};

} // namespace prx::sim
