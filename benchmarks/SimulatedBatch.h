#pragma once
// A batch of devices worn out and measured exactly as the bench simulator does it (its
// device physics, ageing, measurement noise and stops), turned into the station's chart data
// record by record, as the station would have stored them: the first cycle, every N-th
// cycle, and the controller's error record that stops a worn-out device. Records are
// rounded like the wire's fields. Used by the lifetime study and the lifetime tests, so
// both judge the station's own evaluation on the data a bench gives.

#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"
#include "sim/BenchModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace prx::study {

struct BatchSettings {
    quint64 seed = 1; // devices, lives and noise
    int devices = 12; // positions 1..devices, string 1 first
    int record_every = 1000;
    double noise_pct = 0.5;
    double beta = 5;
    double eta = 1.5e6;
    int device_type = 2; // the order's type digit: 2 IGBT, 3 MOSFET, 1 diode
    double load_current_a = 150;
};

// The cycle at which a device has lived a share of its life: the batch as it stood then is
// what the station's evaluation saw.
struct Checkpoint {
    qint64 cycle = 0;
    int position = 0;
    int share = 0; // index into the shares asked for
};

class SimulatedBatch {
public:
    explicit SimulatedBatch(const BatchSettings& settings) : settings_(settings) {
        sim::BenchConfig config;
        config.seed = settings.seed;
        config.life.beta = settings.beta;
        config.life.eta = settings.eta;
        config.life.seed = settings.seed;
        config.noise_pct = settings.noise_pct;
        config.record_every = settings.record_every;
        bench_ = std::make_unique<sim::BenchModel>(config);
        sim::OrderParameters parameters;
        parameters.key = kKey;
        parameters.load_current_a = {settings.load_current_a, settings.load_current_a,
                                     settings.load_current_a};
        parameters.load_s = {1, 1, 1};
        parameters.pause_s = {2, 2, 2};
        bench_->RegisterOrder(parameters);
        sim::RunProfile profile;
        profile.key = kKey;
        order_.auftragkey = kKey;
        order_.versuchsnr = QStringLiteral("STUDIE-%1").arg(settings.seed);
        order_.bauteilart = settings.device_type;
        order_.lastdauer = {1, 1, 1};
        for (int p = 1; p <= settings.devices; ++p) {
            profile.types[size_t(p - 1)] = settings.device_type;
            profile.channels[size_t(p - 1)] = p;
            order_.belegung[model::PositionIndex(p)] = true;
            order_.belegung_aktuell[model::PositionIndex(p)] = true;
        }
        bench_->StartPreRun(profile);
        bench_->StartRecording(profile);
        for (int p = 1; p <= settings.devices; ++p) {
            const sim::DeviceLife& life = bench_->Life(p);
            stops_[p] = {life.StopCycle(), life.Mode() == sim::FailureMode::Vf
                                               ? model::kVfOverflowEvent
                                               : model::kRthEvent};
        }
    }

    const sim::DeviceLife& Life(int position) const { return bench_->Life(position); }
    double Nf(int position) const { return static_cast<double>(Life(position).Nf()); }
    int Devices() const { return settings_.devices; }
    const model::TChartDaten& Data() const { return data_; }
    model::TVersuchskopfDaten& Order() { return order_; }
    qint64 Cycle() const { return cycle_; }
    // The cycle of the last record of the batch: its last device stopped.
    qint64 EndCycle() const {
        qint64 end = 0;
        for (const auto& [position, stop] : stops_)
            end = std::max(end, stop.cycle);
        return end;
    }

    // Every device at each of `shares` of its drawn life, in the order of the cycles.
    std::vector<Checkpoint> CheckpointsAt(const std::vector<double>& shares) const {
        std::vector<Checkpoint> checkpoints;
        for (int p = 1; p <= settings_.devices; ++p)
            for (size_t s = 0; s < shares.size(); ++s)
                checkpoints.push_back(
                    {static_cast<qint64>(shares[s] * Nf(p)), p, static_cast<int>(s)});
        std::sort(checkpoints.begin(), checkpoints.end(),
                  [](const Checkpoint& a, const Checkpoint& b) { return a.cycle < b.cycle; });
        return checkpoints;
    }

    // The controller stops `position` at `cycle` with error `event` instead of at its end
    // of life (a record with that error and the position's measurements, its last one).
    void StopAt(int position, qint64 cycle, int event) { stops_[position] = {cycle, event}; }

    // The values a record of `position` at `cycle` carries.
    model::TDeviceValues Values(int position, qint64 cycle) const {
        return OnTheWire(bench_->RecordedValues(position, cycle));
    }

    // Appends every record of cycles after the last call up to and including `cycle`.
    void RunTo(qint64 cycle) {
        const qint64 every = std::max(1, settings_.record_every);
        for (int p = 1; p <= settings_.devices; ++p) {
            const Stop& stop = stops_[p];
            qint64 next = cycle_ < 1 ? 1 : (cycle_ / every + 1) * every;
            for (; next <= std::min(cycle, stop.cycle - 1); next = (next / every + 1) * every)
                Append(p, next, model::kCycleDataEvent);
            if (stop.cycle > cycle_ && stop.cycle <= cycle) Append(p, stop.cycle, stop.event);
        }
        cycle_ = std::max(cycle_, cycle);
    }

    // The records of a device as the wire carries them: 0.1 mV, 0.1 K, 10⁻⁶ K/W.
    static model::TDeviceValues OnTheWire(const sim::DeviceValues& d) {
        const auto tenth = [](double v) { return std::round(v * 10) / 10; };
        model::TDeviceValues v;
        v.temp_max_a = tenth(d.temp_max_a);
        v.temp_min_a = tenth(d.temp_min_a);
        v.temp_max_b = tenth(d.temp_max_b);
        v.temp_min_b = tenth(d.temp_min_b);
        v.temp_maxkk = tenth(d.temp_max_kk);
        v.temp_minkk = tenth(d.temp_min_kk);
        v.vf_anfang = tenth(d.vf_start);
        v.vf_ende = tenth(d.vf_end);
        v.vm_anfang = tenth(d.vm_start);
        v.vm_ende = tenth(d.vm_end);
        v.tvm_anfang = tenth(d.tvm_start);
        v.tvm_ende = tenth(d.tvm_end);
        v.delta_tvm = tenth(d.delta_tvm);
        v.ig = tenth(d.gate_current_ua);
        v.vg = std::round(d.gate_voltage_mv);
        v.rth_a = std::round(d.rth_a * 1e6) / 1e6;
        v.rth_b = std::round(d.rth_b * 1e6) / 1e6;
        v.durchfluss_bauteil = tenth(d.flow_lpm);
        return v;
    }

private:
    static constexpr int kKey = 41;
    struct Stop {
        qint64 cycle = LLONG_MAX;
        int event = 0;
    };

    void Append(int position, qint64 cycle, int event) {
        model::AppendDeviceValues(data_.kanaele[model::PositionIndex(position)], event, 0,
                                  static_cast<int32_t>(cycle), 1.7e9 + 3.0 * double(cycle),
                                  Values(position, cycle));
    }

    BatchSettings settings_;
    std::unique_ptr<sim::BenchModel> bench_;
    model::TVersuchskopfDaten order_;
    model::TChartDaten data_;
    std::map<int, Stop> stops_;
    qint64 cycle_ = 0;
};

} // namespace prx::study
