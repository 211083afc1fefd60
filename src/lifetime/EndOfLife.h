#pragma once
// End of life of one device position, judged from the records of its test as the trend
// charts hold them (live or reloaded): the qualification criteria for power cycling of
// power modules, forward voltage at the end of the load pulse (VF_ENDE) risen by 5 % over
// its reference, or thermal resistance (RTH_A or RTH_B) risen by 20 %. The references are
// those of the charts: the first positive value of the test. When the order's limits are
// active and set ("VF Anstieg max", "Rth Anstieg max"), those limits replace 5 % and 20 %,
// so the evaluation agrees with what the controller watches.
//
// Confirmation: a rise counts when two consecutive cycle records of the position meet the
// same criterion; Nf is the cycle of the first of them. A single noisy record does not end
// a device's life. A controller stop of the position for VF overflow or Rth (its error
// record) ends it at once, at that record's cycle. The earliest of these is Nf.
// A position without end of life is still running: censored at its last cycle.

#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <cstdint>
#include <limits>

namespace prx::lifetime {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

struct EndOfLifeRule {
    double vf_rise_pct = 5;
    double rth_rise_pct = 20;
    int confirming_records = 2;
};

// The rule of an order: 5 % and 20 %, or the order's limits while they are active.
EndOfLifeRule RuleOf(const model::TVersuchskopfDaten& order);
// The rule in one sentence, for the page and the report.
QString RuleText(const EndOfLifeRule& rule);

enum class LifeCriterion { None, VfRise, RthRise, VfAndRthRise, VfStop, RthStop };
// "VF-Anstieg", "Rth-Anstieg", "VF- und Rth-Anstieg", "Abschaltung VF", "Abschaltung Rth",
// empty for none.
QString CriterionText(LifeCriterion criterion);

struct PositionLife {
    int position = 0;
    int records = 0; // cycle-data records
    bool failed = false;
    int32_t nf = 0;         // cycle of the end of life
    int32_t last_cycle = 0; // last cycle recorded
    LifeCriterion criterion = LifeCriterion::None;
    double vf_reference = kNoValue; // mV
    double rth_a_reference = kNoValue;
    double rth_b_reference = kNoValue;
    double last_vf_rise = kNoValue;  // % over the reference, last cycle record
    double last_rth_rise = kNoValue; // larger of A and B, % over the reference
    // Junction temperatures, means over the cycle records up to the end of life: from the
    // measuring voltage (tVM) where the test has it, else from sensor A.
    double delta_tj = kNoValue; // K
    double tj_max = kNoValue;   // °C
    double tj_min = kNoValue;   // °C
};

PositionLife DetectEndOfLife(const model::TKanaldaten& entry, int position,
                             const EndOfLifeRule& rule);

} // namespace prx::lifetime
