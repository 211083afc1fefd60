#include "lifetime/EndOfLife.h"

#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace prx::lifetime {

namespace {

using model::kNoReference;

constexpr double kRiseTolerancePct = 1e-9;

double Reference(double stored) {
    return stored == kNoReference || !(stored > 0) ? kNoValue : stored;
}

// Rise of `value` over `reference` in percent; no value without both.
double RisePct(double value, double reference) {
    if (!(value > 0) || std::isnan(reference)) return kNoValue;
    return (value / reference - 1.0) * 100.0;
}

double Larger(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// Counts consecutive records meeting one criterion and keeps the cycle where the first
// confirmed run began.
struct Streak {
    int length = 0;
    int32_t start = 0;
    std::optional<int32_t> confirmed;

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

EndOfLifeRule RuleOf(const model::TVersuchskopfDaten& order) {
    EndOfLifeRule rule;
    if (order.grenzen_aktiv) {
        if (order.vfanstieg_proz_ot > 0) rule.vf_rise_pct = order.vfanstieg_proz_ot;
        if (order.rth_anstieg_proz_ot > 0) rule.rth_rise_pct = order.rth_anstieg_proz_ot;
    }
    return rule;
}

QString RuleText(const EndOfLifeRule& rule) {
    return QStringLiteral("Lebensdauerende: VF Ende um %1 % oder Rth (A oder B) um %2 % über "
                          "dem ersten Messwert des Versuchs, bestätigt durch %3 aufeinander "
                          "folgende Zyklusdatensätze (Nf = Zyklus des ersten), oder Abschaltung "
                          "der Position durch VF- oder Rth-Fehler. Laufende Positionen gehen "
                          "rechtszensiert mit ihrem letzten Zyklus ein.")
        .arg(veklib::FixedText(rule.vf_rise_pct, 1), veklib::FixedText(rule.rth_rise_pct, 1))
        .arg(rule.confirming_records);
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

PositionLife DetectEndOfLife(const model::TKanaldaten& k, int position, const EndOfLifeRule& rule) {
    PositionLife life;
    life.position = position;
    life.vf_reference = Reference(k.vf_ende_referenz);
    life.rth_a_reference = Reference(k.rth_a_referenz);
    life.rth_b_reference = Reference(k.rth_b_referenz);

    const int rows = k.Count();
    const int needed = std::max(1, rule.confirming_records);
    Streak vf, rth;
    std::optional<int32_t> vf_stop, rth_stop;
    size_t next_other = 0;
    std::vector<bool> cycle_row(static_cast<size_t>(rows), true);
    for (int i = 0; i < rows; ++i) {
        const auto row = static_cast<size_t>(i);
        const auto cycle = static_cast<int32_t>(k.zyklus[row]);
        life.last_cycle = std::max(life.last_cycle, cycle);
        if (next_other < k.grenzfehler.size() && k.grenzfehler[next_other].zeile == i) {
            const int event = k.grenzfehler[next_other++].ereignisnr;
            cycle_row[row] = false;
            if (event == model::kVfOverflowEvent && !vf_stop) vf_stop = cycle;
            if (event == model::kRthEvent && !rth_stop) rth_stop = cycle;
            continue;
        }
        ++life.records;
        const double vf_rise = RisePct(k.vf_ende[row], life.vf_reference);
        const double rth_rise = Larger(RisePct(k.rth_a[row], life.rth_a_reference),
                                       RisePct(k.rth_b[row], life.rth_b_reference));
        life.last_vf_rise = vf_rise;
        life.last_rth_rise = rth_rise;
        // A rise of exactly the limit counts, also when the division rounds just below it.
        vf.Add(vf_rise >= rule.vf_rise_pct - kRiseTolerancePct, cycle, needed);
        rth.Add(rth_rise >= rule.rth_rise_pct - kRiseTolerancePct, cycle, needed);
    }

    // The earliest criterion ends the life; at the same cycle a measured rise is named
    // before a stop.
    const std::pair<std::optional<int32_t>, LifeCriterion> candidates[] = {
        {vf.confirmed && rth.confirmed && *vf.confirmed == *rth.confirmed ? vf.confirmed
                                                                          : std::nullopt,
         LifeCriterion::VfAndRthRise},
        {vf.confirmed, LifeCriterion::VfRise},
        {rth.confirmed, LifeCriterion::RthRise},
        {vf_stop, LifeCriterion::VfStop},
        {rth_stop, LifeCriterion::RthStop},
    };
    for (const auto& [cycle, criterion] : candidates) {
        if (!cycle || (life.failed && *cycle >= life.nf)) continue;
        life.failed = true;
        life.nf = *cycle;
        life.criterion = criterion;
    }

    // Temperatures of the life the device lived: cycle records up to its end.
    Mean tvm_delta, tvm_max, tvm_min, sensor_delta, sensor_max, sensor_min;
    for (int i = 0; i < rows; ++i) {
        const auto row = static_cast<size_t>(i);
        if (!cycle_row[row]) continue;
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
    life.delta_tj = (tvm ? tvm_delta : sensor_delta).Value();
    life.tj_max = (tvm ? tvm_max : sensor_max).Value();
    life.tj_min = (tvm ? tvm_min : sensor_min).Value();
    return life;
}

} // namespace prx::lifetime
