/*
 * Decides, for one test position, the cycle at which a device's life ended and why. RisesOf picks
 * reference records and turns VF end, Rth A and Rth B into percent rises over them.
 * DetectEndOfLife smooths each series with RunningMedian, confirms a limit crossing by a run of
 * consecutive smoothed records, and weighs it against the first VF or Rth stop event. It then
 * averages junction temperatures over the records lived.
 */
#include "lifetime/EndOfLife.h"

#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace prx::lifetime {

namespace {

// Accepts a rise that should equal the limit but comes out a hair below it after the division in
// RisePct.
constexpr double kRiseTolerancePct = 1e-9;

// Rise of `value` over `reference` in percent; no value without both.
double RisePct(double value, double reference) {
    if (!(value > 0) || std::isnan(reference)) return kNoValue;
    // Example: VF 2.2 over a reference of 2.0 gives (1.1 − 1) × 100 = 10 %.
    return (value / reference - 1.0) * 100.0;
}

// NaN counts as missing: with one side NaN the other side is returned.
double Larger(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

double MeanOfTwo(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return (a + b) / 2;
}

// Counts consecutive records meeting one criterion and keeps the cycle where the first
// confirmed run began.
struct Streak {
    int length = 0;
    int32_t start = 0;
    std::optional<int32_t> confirmed;

    // A record that misses the criterion resets the run. confirmed is set only once, by the first
    // run to reach `needed`, to that run's starting cycle.
    void Add(bool met, int32_t cycle, int needed) {
        if (!met) {
            length = 0;
            return;
        }
        if (length == 0) start = cycle;
        ++length;
        if (length >= needed && !confirmed) confirmed = start;
    }
};

struct Mean {
    double sum = 0;
    int count = 0;
    void Add(double v) {
        sum += v;
        ++count;
    }
    double Value() const { return count > 0 ? sum / count : kNoValue; }
};

} // namespace

EndOfLifeRule RuleOf(const model::TVersuchskopfDaten& order, const ReferenceSettings& reference) {
    EndOfLifeRule rule;
    rule.reference = reference;
    // Negative settling cycles become 0, and fewer than one reference record becomes 1. The
    // order's limits replace the rule's own only when limits are active and the value is positive.
    rule.reference.settling_cycles = std::max<int32_t>(0, reference.settling_cycles);
    rule.reference.reference_records = std::max(1, reference.reference_records);
    if (order.grenzen_aktiv) {
        if (order.vfanstieg_proz_ot > 0) rule.vf_rise_pct = order.vfanstieg_proz_ot;
        if (order.rth_anstieg_proz_ot > 0) rule.rth_rise_pct = order.rth_anstieg_proz_ot;
    }
    return rule;
}

int NfToleranceRecords(const EndOfLifeRule& rule) {
    // A window of 7 gives 3, and a window of 1 gives 1.
    return std::max(1, rule.median_window / 2);
}

QString RuleText(const EndOfLifeRule& rule) {
    return QStringLiteral("Lebensdauerende: VF Ende um %1 % oder Rth A oder Rth B (jedes für "
                          "sich) um %2 % über der Referenz, bestätigt durch %3 aufeinander "
                          "folgende Werte des gleitenden Medians über %4 Zyklusdatensätze (Nf = "
                          "Zyklus des ersten), oder Abschaltung der Position durch VF- oder "
                          "Rth-Fehler. Genauigkeit, gemessen an simulierten Chargen mit "
                          "Messrauschen bis 0,5 %: 90 % der Nf innerhalb ±1 % der Lebensdauer "
                          "bei beschleunigtem Anstieg, innerhalb ±9 % bei langsamem, geradem "
                          "Anstieg. Referenz: Median der ersten %5 Zyklusdatensätze nach %6 "
                          "Einschwingzyklen. Positionen ohne Lebensdauerende, auch die wegen "
                          "eines anderen Fehlers gestoppten, gehen rechtszensiert mit ihrem "
                          "letzten Zyklus ein.")
        .arg(veklib::FixedText(rule.vf_rise_pct, 1), veklib::FixedText(rule.rth_rise_pct, 1))
        .arg(rule.confirming_records)
        .arg(rule.median_window)
        .arg(rule.reference.reference_records)
        .arg(rule.reference.settling_cycles);
}

QString CriterionText(LifeCriterion criterion) {
    switch (criterion) {
    case LifeCriterion::None:
        return {};
    case LifeCriterion::VfRise:
        return QStringLiteral("VF-Anstieg");
    case LifeCriterion::RthRise:
        return QStringLiteral("Rth-Anstieg");
    case LifeCriterion::VfAndRthRise:
        return QStringLiteral("VF- und Rth-Anstieg");
    case LifeCriterion::VfStop:
        return QStringLiteral("Abschaltung VF");
    case LifeCriterion::RthStop:
        return QStringLiteral("Abschaltung Rth");
    }
    return {};
}

double MedianOf(std::vector<double>& values) {
    if (values.empty()) return kNoValue;
    const size_t mid = values.size() / 2;
    // Reorders the caller's vector. nth_element puts the upper middle at `mid` with nothing larger
    // before it, so an even count's lower middle is the largest of the first half: {4, 1, 3, 2}
    // gives 3 and 2, median 2.5.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2;
}

RiseSeries RisesOf(const model::TKanaldaten& k, const ReferenceSettings& reference) {
    RiseSeries r;
    const int rows = k.Count();
    std::vector<size_t> cycle_rows;
    cycle_rows.reserve(static_cast<size_t>(rows));
    size_t next_other = 0;
    for (int i = 0; i < rows; ++i) {
        // Rows listed in grenzfehler are skipped; the single forward index relies on that list
        // being in ascending zeile order.
        if (next_other < k.grenzfehler.size() && k.grenzfehler[next_other].zeile == i) {
            ++next_other;
            continue;
        }
        cycle_rows.push_back(static_cast<size_t>(i));
    }
    // The reference records: the first ones after settling, else the first ones at all.
    const size_t wanted = static_cast<size_t>(std::max(1, reference.reference_records));
    std::vector<size_t> chosen;
    // Example: 3 reference records, 10 settling cycles and cycles 5, 10, 15, 20, 25 pick 15, 20,
    // 25. If no cycle is above 10, the first three cycle rows are taken instead.
    for (size_t row : cycle_rows) {
        if (chosen.size() == wanted) break;
        if (k.zyklus[row] > reference.settling_cycles) chosen.push_back(row);
    }
    if (chosen.empty())
        chosen.assign(cycle_rows.begin(), cycle_rows.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   wanted, cycle_rows.size())));
    const auto reference_of = [&](const model::TChartValues& values) {
        std::vector<double> picked;
        for (size_t row : chosen)
            if (values[row] > 0) picked.push_back(values[row]);
        return MedianOf(picked);
    };
    r.reference_count = static_cast<int>(chosen.size());
    r.vf_reference = reference_of(k.vf_ende);
    r.rth_a_reference = reference_of(k.rth_a);
    r.rth_b_reference = reference_of(k.rth_b);

    r.cycle.reserve(cycle_rows.size());
    r.vf.reserve(cycle_rows.size());
    r.rth_a.reserve(cycle_rows.size());
    r.rth_b.reserve(cycle_rows.size());
    r.rth.reserve(cycle_rows.size());
    for (size_t row : cycle_rows) {
        r.cycle.push_back(k.zyklus[row]);
        r.vf.push_back(RisePct(k.vf_ende[row], r.vf_reference));
        r.rth_a.push_back(RisePct(k.rth_a[row], r.rth_a_reference));
        r.rth_b.push_back(RisePct(k.rth_b[row], r.rth_b_reference));
        r.rth.push_back(MeanOfTwo(r.rth_a.back(), r.rth_b.back()));
    }
    return r;
}

std::vector<double> RunningMedian(const std::vector<double>& values, int window,
                                  bool shrink_at_end) {
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    // Each output is the median of a window centred on its record, `half` values each side, shrunk
    // symmetrically near the start. Example, window 5 and ten values: index 0 uses value 0, index
    // 1 uses 0–2, index 2 uses 0–4. Indexes 8 and 9 stay kNoValue unless shrink_at_end, when 8
    // uses 7–9.
    const std::ptrdiff_t half = std::max(0, window / 2);
    std::vector<double> smoothed(values.size(), kNoValue);
    // The window's values kept sorted as it slides (both of its ends only move forward): a
    // page with a month of records evaluates in a fraction of the time a sort per record
    // takes.
    std::vector<double> sorted;
    sorted.reserve(static_cast<size_t>(2 * half + 1));
    std::ptrdiff_t from = 0, to = -1; // the values in `sorted`: from … to
    const auto add = [&](std::ptrdiff_t j) {
        const double v = values[static_cast<size_t>(j)];
        // NaN is never inserted, so a window holding only NaN leaves its output at kNoValue.
        if (!std::isnan(v)) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), v), v);
    };
    const auto remove = [&](std::ptrdiff_t j) {
        const double v = values[static_cast<size_t>(j)];
        if (!std::isnan(v)) sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), v));
    };
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        std::ptrdiff_t h = std::min(half, i);
        if (i + h > n - 1) {
            if (!shrink_at_end) continue;
            h = n - 1 - i;
        }
        for (; to < i + h; ++to)
            add(to + 1);
        for (; from < i - h; ++from)
            remove(from);
        if (sorted.empty()) continue;
        const size_t mid = sorted.size() / 2;
        smoothed[static_cast<size_t>(i)] =
            sorted.size() % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }
    return smoothed;
}

PositionLife DetectEndOfLife(const model::TKanaldaten& k, int position, const EndOfLifeRule& rule) {
    return DetectEndOfLife(k, position, rule, RisesOf(k, rule.reference));
}

PositionLife DetectEndOfLife(const model::TKanaldaten& k, int position, const EndOfLifeRule& rule,
                             const RiseSeries& rises) {
    PositionLife life;
    life.position = position;
    life.vf_reference = rises.vf_reference;
    life.rth_a_reference = rises.rth_a_reference;
    life.rth_b_reference = rises.rth_b_reference;
    life.reference_count = rises.reference_count;

    const int rows = k.Count();
    std::optional<int32_t> vf_stop, rth_stop;
    std::vector<bool> cycle_row(static_cast<size_t>(rows), true);
    // Out-of-range rows are ignored, and each stop takes the cycle of its first event in
    // grenzfehler order.
    for (const model::TGrenzfehler& error : k.grenzfehler) {
        if (error.zeile < 0 || error.zeile >= rows) continue;
        const auto row = static_cast<size_t>(error.zeile);
        const auto cycle = static_cast<int32_t>(k.zyklus[row]);
        cycle_row[row] = false;
        if (error.ereignisnr == model::kVfOverflowEvent && !vf_stop) vf_stop = cycle;
        if (error.ereignisnr == model::kRthEvent && !rth_stop) rth_stop = cycle;
    }
    for (int i = 0; i < rows; ++i)
        life.last_cycle = std::max(life.last_cycle, static_cast<int32_t>(k.zyklus[size_t(i)]));
    // An error record after the last cycle record: the controller took the position out.
    const bool stopped = rows > 0 && !cycle_row[static_cast<size_t>(rows - 1)];
    // Takes the last grenzfehler entry, which is that last row when the list is in row order.
    if (stopped) life.last_stop_event = k.grenzfehler.back().ereignisnr;

    life.records = static_cast<int>(rises.cycle.size());
    if (!rises.vf.empty()) {
        life.last_vf_rise = rises.vf.back();
        life.last_rth_rise = Larger(rises.rth_a.back(), rises.rth_b.back());
    }
    // Only the controller's own VF or Rth stop says the device is worn out at its last
    // record; after any other stop its last records are judged like a running position's.
    const bool worn_out_stop = vf_stop || rth_stop;
    const int needed = std::max(1, rule.confirming_records);
    const auto confirmed = [&](const std::vector<double>& rises_pct, double limit) {
        const std::vector<double> smoothed =
            RunningMedian(rises_pct, rule.median_window, worn_out_stop);
        Streak streak;
        for (size_t i = 0; i < rises.cycle.size(); ++i)
            // A rise of exactly the limit counts, also when the division rounds just below.
            streak.Add(smoothed[i] >= limit - kRiseTolerancePct,
                       static_cast<int32_t>(rises.cycle[i]), needed);
        // Too few records after the last smoothed one to confirm: a run that reaches the
        // end of a worn-out position's records counts.
        if (worn_out_stop && !streak.confirmed && streak.length > 0)
            streak.confirmed = streak.start;
        return streak.confirmed;
    };
    const std::optional<int32_t> vf_confirmed = confirmed(rises.vf, rule.vf_rise_pct);
    const std::optional<int32_t> rth_a = confirmed(rises.rth_a, rule.rth_rise_pct);
    const std::optional<int32_t> rth_b = confirmed(rises.rth_b, rule.rth_rise_pct);
    // Rth A and B are judged each on its own; the earlier confirmation wins, or the only one.
    const std::optional<int32_t> rth_confirmed = rth_a && rth_b ? std::min(*rth_a, *rth_b)
                                                 : rth_a        ? rth_a
                                                                : rth_b;

    // The earliest criterion ends the life; at the same cycle a measured rise is named
    // before a stop.
    const std::pair<std::optional<int32_t>, LifeCriterion> candidates[] = {
        {vf_confirmed && rth_confirmed && *vf_confirmed == *rth_confirmed ? vf_confirmed
                                                                          : std::nullopt,
         LifeCriterion::VfAndRthRise},
        {vf_confirmed, LifeCriterion::VfRise},
        {rth_confirmed, LifeCriterion::RthRise},
        {vf_stop, LifeCriterion::VfStop},
        {rth_stop, LifeCriterion::RthStop},
    };
    for (const auto& [cycle, criterion] : candidates) {
        // A later candidate replaces one already taken only at a strictly earlier cycle, so at
        // equal cycles the one listed first keeps it. Example: VF at 400 with an Rth stop at 350
        // gives RthStop at 350.
        if (!cycle || (life.failed && *cycle >= life.nf)) continue;
        life.failed = true;
        life.nf = *cycle;
        life.criterion = criterion;
    }
    // A found end wins over a stop; a position whose cycles never exceed 0 keeps the state it
    // started with.
    if (life.failed)
        life.state = LifeState::Failed;
    else if (stopped)
        life.state = LifeState::Stopped;
    else if (life.last_cycle > 0)
        life.state = LifeState::Running;

    // Temperatures of the life the device lived: cycle records up to its end.
    Mean tvm_delta, tvm_max, tvm_min, sensor_delta, sensor_max, sensor_min;
    for (int i = 0; i < rows; ++i) {
        const auto row = static_cast<size_t>(i);
        if (!cycle_row[row]) continue;
        // The break relies on cycles rising with the rows; the record at nf is still included.
        if (life.failed && k.zyklus[row] > life.nf) break;
        if (k.tvm_ende[row] > 0 && k.delta_tvm[row] > 0) {
            tvm_delta.Add(k.delta_tvm[row]);
            tvm_max.Add(k.tvm_ende[row]);
            tvm_min.Add(k.tvm_anfang[row]);
        }
        if (k.temp_max_a[row] > k.temp_min_a[row]) {
            sensor_delta.Add(k.temp_max_a[row] - k.temp_min_a[row]);
            sensor_max.Add(k.temp_max_a[row]);
            sensor_min.Add(k.temp_min_a[row]);
        }
    }
    const bool tvm = tvm_delta.count > 0;
    // Sensor A is used only when no record had both TVM end and delta positive, and it counts
    // records whose maximum exceeds the minimum. With neither, all three values are kNoValue.
    life.tj_from_sensor_a = !tvm && sensor_delta.count > 0;
    life.delta_tj = (tvm ? tvm_delta : sensor_delta).Value();
    life.tj_max = (tvm ? tvm_max : sensor_max).Value();
    life.tj_min = (tvm ? tvm_min : sensor_min).Value();
    return life;
}

} // namespace prx::lifetime
