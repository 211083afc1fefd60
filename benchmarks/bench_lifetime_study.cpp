// How far the "Lebensdauer" page's judgments can be trusted, measured on batches drawn and
// measured like the bench simulator's (its ageing, physics and noise; 12 IGBTs at rated
// current, Weibull β 5, η 1 500 000): the station's own evaluation is run on each batch's
// records as they stood at 50, 80 and 90 % of each device's life, and once more after the
// whole batch has ended. Printed per noise level (σ 0, 0,3, 0,5, 1 % of the value) and
// record interval (every 100 and every 1 000 cycles):
// - forecasts: share of running devices with a forecast, within ±10 % and ±20 % of the true
//   Nf (a device without a forecast counts as outside), median error, share of "fails now"
//   forecasts (within 5 % of the current cycle), coverage of the stated forecast intervals;
// - end of life: Nf errors (5th, 50th, 95th percentile, % of life; largest in records);
// - the Weibull fit on batches of 12 stopped at their 2nd, 3rd, 5th and 10th failure: how
//   often it is offered, median β, coverage of the stated bounds of β, B10 and B50.
// Not a Google Benchmark: a study that prints its table. Arguments: --batches N (default 17,
// 204 devices), --threads N (batches studied side by side, default 1), --quick (σ 0,5
// only), --sigma S (this σ, repeatable), --every E (records every E cycles, repeatable;
// default 1000 and 100), --forecast-only, --straight-only, --weibull-only.
// A coverage figure is printed with its standard error over the batches.

#include "SimulatedBatch.h"
#include "lifetime/LifetimeAnalysis.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace prx;

struct Tally {
    int devices = 0;
    int forecasts = 0;
    int within10 = 0;
    int within20 = 0;
    int fails_now = 0;
    int intervals = 0;
    int covered = 0;            // the drawn Nf
    int covered_station = 0;    // the Nf the station finds once the device has failed
    std::vector<double> errors; // % of Nf, of given forecasts

    void Add(const lifetime::LifeForecast& f, double nf, double station_nf, double now) {
        ++devices;
        if (!f.valid) return;
        ++forecasts;
        const double error = f.nf / nf - 1;
        errors.push_back(error * 100);
        if (std::abs(error) <= 0.10) ++within10;
        if (std::abs(error) <= 0.20) ++within20;
        if (f.nf < now * 1.05) ++fails_now;
        if (f.level > 0) {
            ++intervals;
            covered += f.lower <= nf && nf <= f.upper;
            covered_station += f.lower <= station_nf && station_nf <= f.upper;
        }
    }
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const auto i = static_cast<size_t>(at);
    const double frac = at - double(i);
    return i + 1 < v.size() ? v[i] * (1 - frac) + v[i + 1] * frac : v[i];
}

double Share(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : NAN;
}

struct EndOfLifeTally {
    std::vector<double> errors_pct; // (detected − true) / true, %
    double worst_records = 0;
    int wrong_criterion = 0;
    int missed = 0;
};

// One batch's share of a row: its forecasts at each share of life and its ends of life.
struct BatchTally {
    Tally tally[3];
    EndOfLifeTally eol;
};

constexpr double kFractions[] = {0.5, 0.8, 0.9};

BatchTally StudyBatch(double sigma, int every, int b) {
    BatchTally out;
    study::BatchSettings settings;
    settings.seed = 1000 + static_cast<quint64>(b);
    settings.noise_pct = sigma;
    settings.record_every = every;
    study::SimulatedBatch batch(settings);
    const std::vector<study::Checkpoint> checkpoints =
        batch.CheckpointsAt({kFractions[0], kFractions[1], kFractions[2]});
    struct Taken {
        study::Checkpoint at;
        lifetime::LifeForecast forecast;
    };
    std::vector<Taken> taken;
    for (const study::Checkpoint& c : checkpoints) {
        batch.RunTo(c.cycle);
        const lifetime::LifetimeSummary s = lifetime::AnalyseLifetime(batch.Data(), batch.Order());
        for (size_t i = 0; i < s.positions.size(); ++i)
            if (s.positions[i].position == c.position) taken.push_back({c, s.forecasts[i]});
    }
    batch.RunTo(batch.EndCycle());
    const lifetime::LifetimeSummary s = lifetime::AnalyseLifetime(batch.Data(), batch.Order());
    std::map<int, double> station_nf;
    for (const lifetime::PositionLife& life : s.positions)
        station_nf[life.position] = life.failed ? life.nf : NAN;
    for (const Taken& t : taken)
        out.tally[t.at.share].Add(t.forecast, batch.Nf(t.at.position), station_nf[t.at.position],
                                  static_cast<double>(t.at.cycle));
    EndOfLifeTally& eol = out.eol;
    for (const lifetime::PositionLife& life : s.positions) {
        const sim::DeviceLife& truth = batch.Life(life.position);
        if (!life.failed) {
            ++eol.missed;
            continue;
        }
        const double nf = static_cast<double>(truth.Nf());
        eol.errors_pct.push_back((life.nf / nf - 1) * 100);
        eol.worst_records = std::max(eol.worst_records, std::abs(life.nf - nf) / every);
        const bool vf = truth.Mode() == sim::FailureMode::Vf;
        const bool named_vf = life.criterion == lifetime::LifeCriterion::VfRise ||
                              life.criterion == lifetime::LifeCriterion::VfStop;
        if (vf != named_vf && life.criterion != lifetime::LifeCriterion::VfAndRthRise)
            ++eol.wrong_criterion;
    }
    return out;
}

// The standard error of a coverage share whose intervals come in batches: the intervals of
// one batch share the failed devices they were drawn from, so the batches, not the
// intervals, are the independent draws (ratio estimator over batches).
double CoverageError(const std::vector<std::pair<int, int>>& covered_of) {
    double covered = 0, total = 0;
    for (const auto& [c, n] : covered_of) {
        covered += c;
        total += n;
    }
    const auto batches = static_cast<double>(covered_of.size());
    if (total <= 0 || batches < 2) return NAN;
    const double p = covered / total;
    double sum = 0;
    for (const auto& [c, n] : covered_of)
        sum += (c - p * n) * (c - p * n);
    return 100 * std::sqrt(sum * batches / (batches - 1)) / total;
}

void RunForecastStudy(double sigma, int every, int batches, int threads) {
    std::vector<BatchTally> results(static_cast<size_t>(batches));
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int b = next++; b < batches; b = next++)
            results[static_cast<size_t>(b)] = StudyBatch(sigma, every, b);
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& w : workers)
        w.join();

    Tally tally[3];
    EndOfLifeTally eol;
    std::vector<std::pair<int, int>> per_batch[3];
    for (const BatchTally& r : results) {
        for (int f = 0; f < 3; ++f) {
            const Tally& from = r.tally[f];
            Tally& to = tally[f];
            to.devices += from.devices;
            to.forecasts += from.forecasts;
            to.within10 += from.within10;
            to.within20 += from.within20;
            to.fails_now += from.fails_now;
            to.intervals += from.intervals;
            to.covered += from.covered;
            to.covered_station += from.covered_station;
            to.errors.insert(to.errors.end(), from.errors.begin(), from.errors.end());
            per_batch[f].emplace_back(from.covered, from.intervals);
        }
        eol.errors_pct.insert(eol.errors_pct.end(), r.eol.errors_pct.begin(),
                              r.eol.errors_pct.end());
        eol.worst_records = std::max(eol.worst_records, r.eol.worst_records);
        eol.wrong_criterion += r.eol.wrong_criterion;
        eol.missed += r.eol.missed;
    }
    for (int f = 0; f < 3; ++f) {
        const Tally& t = tally[f];
        std::printf("| %4.1f | %5d | %2.0f %% | %4d | %5.1f | %5.1f | %5.1f | %+6.1f | %5.1f "
                    "(%d) | %5.1f ± %.1f | %5.1f | %4.1f |\n",
                    sigma, every, kFractions[f] * 100, t.devices, Share(t.forecasts, t.devices),
                    Share(t.within10, t.devices), Share(t.within20, t.devices),
                    Percentile(t.errors, 0.5), Share(t.intervals, t.forecasts), t.intervals,
                    Share(t.covered, t.intervals), CoverageError(per_batch[f]),
                    Share(t.covered_station, t.intervals), Share(t.fails_now, t.devices));
    }
    std::printf("|      |       | Nf: %+.2f … %+.2f … %+.2f %% of life (5/50/95 %%), at most %.0f "
                "records; wrong criterion %d, missed %d |\n",
                Percentile(eol.errors_pct, 0.05), Percentile(eol.errors_pct, 0.5),
                Percentile(eol.errors_pct, 0.95), eol.worst_records, eol.wrong_criterion,
                eol.missed);
    std::fflush(stdout);
}

// The end of life on a slow, straight VF rise (5 % at Nf, no acceleration): the crossing is
// shallow, so noise moves it far. Records every `every` cycles, Nf 1 500 000, σ of the value.
void RunStraightRiseStudy(double sigma, int every) {
    std::mt19937_64 random(991);
    std::normal_distribution<double> noise(0, sigma / 100);
    std::vector<double> errors;
    const double nf = 1.5e6;
    for (int device = 0; device < 200; ++device) {
        model::TKanaldaten k;
        // Like the bench: the controller stops the device at 1,04 · Nf with a VF error.
        const auto stop = static_cast<qint64>(nf * 1.04);
        for (qint64 n = 1; n <= stop; n = n == 1 ? every : std::min(n + every, stop)) {
            model::TDeviceValues v;
            v.vf_ende =
                std::round(2000 * (1 + 0.05 * double(n) / nf) * (1 + noise(random)) * 10) / 10;
            v.rth_a = 0.3 * (1 + noise(random));
            v.rth_b = 0.32 * (1 + noise(random));
            model::AppendDeviceValues(k,
                                      n == stop ? model::kVfOverflowEvent : model::kCycleDataEvent,
                                      0, int32_t(n), double(n), v);
            if (n == stop) break;
        }
        const lifetime::PositionLife life =
            lifetime::DetectEndOfLife(k, 1, lifetime::EndOfLifeRule{});
        errors.push_back(life.failed ? std::abs(life.nf / nf - 1) * 100 : 100);
    }
    std::printf("| straight VF rise | %.1f | %d | %.1f | %.1f |\n", sigma, every,
                Percentile(errors, 0.5), Percentile(errors, 0.9));
}

// Batches of 12 lives of Weibull(β 5, η 1 500 000), all started together and stopped at
// their r-th failure: the running ones are censored there.
void RunWeibullStudy(int replications) {
    std::printf("\n| failures | fit offered %% | median β (true 5) | β covered %% | B10 covered %% "
                "| B50 covered %% | B50 covered, Fisher matrix %% | bounds stated %% |\n"
                "|---|---|---|---|---|---|---|---|\n");
    const double beta = 5, eta = 1.5e6;
    const double b10 = lifetime::WeibullQuantile(beta, eta, 0.1);
    const double b50 = lifetime::WeibullQuantile(beta, eta, 0.5);
    for (int r : {2, 3, 5, 8, 10}) {
        std::mt19937_64 random(77 + r);
        std::weibull_distribution<double> draw(beta, eta);
        int offered = 0, shown = 0, beta_in = 0, b10_in = 0, b50_in = 0, fisher_b50_in = 0;
        std::vector<double> betas;
        for (int i = 0; i < replications; ++i) {
            std::vector<double> lives(12);
            for (double& t : lives)
                t = draw(random);
            std::vector<double> sorted = lives;
            std::sort(sorted.begin(), sorted.end());
            const double stop = sorted[size_t(r - 1)];
            std::vector<lifetime::LifeObservation> units;
            for (double t : lives)
                units.push_back({std::min(t, stop), t <= stop});
            // The bounds at every number of failures; whether the station states them.
            const lifetime::WeibullFit fit = lifetime::FitWeibull(units, 0.90, 2);
            if (!fit.valid) continue;
            betas.push_back(fit.beta);
            const lifetime::WeibullFit station = lifetime::FitWeibull(units);
            offered += station.valid;
            shown += station.bounds_valid;
            const lifetime::Bounds q10 = lifetime::QuantileBounds(fit, 0.1);
            const lifetime::Bounds q50 = lifetime::QuantileBounds(fit, 0.5);
            beta_in += fit.beta_bounds.lower <= beta && beta <= fit.beta_bounds.upper;
            b10_in += q10.lower <= b10 && b10 <= q10.upper;
            b50_in += q50.lower <= b50 && b50 <= q50.upper;
            const lifetime::Bounds f50 = lifetime::FisherQuantileBounds(fit, 0.5);
            fisher_b50_in += f50.lower <= b50 && b50 <= f50.upper;
        }
        const auto fits = static_cast<int>(betas.size());
        std::printf("| %d | %.0f | %.2f | %.1f | %.1f | %.1f | %.1f | %.0f |\n", r,
                    Share(offered, replications), Percentile(betas, 0.5), Share(beta_in, fits),
                    Share(b10_in, fits), Share(b50_in, fits), Share(fisher_b50_in, fits),
                    Share(shown, replications));
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int batches = 17, threads = 1;
    bool quick = false, weibull = true, forecast = true, straight = true;
    std::vector<double> sigmas;
    std::vector<int> intervals;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--every") && i + 1 < argc)
            intervals.push_back(std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--batches") && i + 1 < argc) batches = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        if (!std::strcmp(argv[i], "--sigma") && i + 1 < argc)
            sigmas.push_back(std::atof(argv[++i]));
        if (!std::strcmp(argv[i], "--weibull-only")) forecast = straight = false;
        if (!std::strcmp(argv[i], "--forecast-only")) weibull = straight = false;
        if (!std::strcmp(argv[i], "--straight-only")) weibull = forecast = false;
    }
    if (forecast) {
        std::printf("| σ %% | every | at | devices | forecast %% | ±10 %% | ±20 %% | median "
                    "error %% | with 90 %% interval %% (n) | it covers the drawn Nf %% ± standard "
                    "error | it covers the "
                    "station's Nf %% | fails now %% |\n"
                    "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        if (sigmas.empty())
            sigmas = quick ? std::vector<double>{0.5} : std::vector<double>{0, 0.3, 0.5, 1};
        for (double sigma : sigmas)
            for (int every : intervals.empty() ? std::vector<int>{1000, 100} : intervals)
                RunForecastStudy(sigma, every, batches, threads);
    }
    if (straight) {
        std::printf("\n| end of life on | σ %% | every | median |error| %% of life | 90th "
                    "percentile %% |\n|---|---|---|---|---|\n");
        for (double sigma : {0.3, 0.5, 1.0})
            for (int every : {1000, 100})
                RunStraightRiseStudy(sigma, every);
    }
    if (weibull) RunWeibullStudy(1000);
    return 0;
}
