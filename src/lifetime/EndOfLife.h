#pragma once
// End of life of one device position, judged from the records of its test as the trend
// charts hold them (live or reloaded): the qualification criteria for power cycling of
// power modules, forward voltage at the end of the load pulse (VF_ENDE) risen by 5 % over
// its reference, or thermal resistance (RTH_A or RTH_B) risen by 20 %. When the order's
// limits are active and set ("VF Anstieg max", "Rth Anstieg max"), those limits replace
// 5 % and 20 %, so the evaluation agrees with what the controller watches.
//
// Reference: a single record is as noisy as any other, and a first record 3 % low ends a
// device at a third of its life. The reference of each value is the median of the first
// `reference_records` cycle records after the first `settling_cycles` cycles (the junction
// and the solder settle in the first cycles). A test that has fewer records after settling
// takes those it has, and one with none after settling its first records.
//
// Confirmation: measurement noise on a slow rise puts single records over the limit long
// before the device is worn out. Each rise is smoothed by a running median over
// `median_window` consecutive cycle records, centred on the record (so a step is found at
// its first record and a steady rise without lag); a rise counts when `confirming_records`
// consecutive smoothed values meet the criterion, and Nf is the cycle of the first of
// them. RTH_A and RTH_B are judged each on its own (the larger of two noisy values sits
// high). Near the end of the records the window needs its later half: a running position's
// last records are judged when later ones have arrived. A controller stop of the position
// for VF overflow or Rth (its error record) ends it at once, at that record's cycle, unless
// a rise came before; the records up to the stop are then judged with windows that shrink
// symmetrically at the end. A position the controller stopped for any other error is not
// worn out by that: it ends only by a rise confirmed in full, else it is censored at its
// last cycle like a running one. The earliest of these is Nf.

#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <cstdint>
#include <limits>
#include <vector>

namespace prx::lifetime {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Reference of the rises: settings of the station, the same for every order.
struct ReferenceSettings {
    int32_t settling_cycles = 1000;
    int reference_records = 10;
};

struct EndOfLifeRule {
    double vf_rise_pct = 5;
    double rth_rise_pct = 20;
    int confirming_records = 11;
    int median_window = 21; // odd; 1 judges every record on its own
    ReferenceSettings reference;
};

// Nf of a gradual rise without noise lies within half a median window of records of the
// cycle where the rise itself crosses the limit (a step: at its first record). With noise
// it is less exact; the page and the report state what was measured on simulated batches.
int NfToleranceRecords(const EndOfLifeRule& rule);

// The rule of an order: 5 % and 20 %, or the order's limits while they are active.
EndOfLifeRule RuleOf(const model::TVersuchskopfDaten& order,
                     const ReferenceSettings& reference = {});
// The rule in a few sentences, for the page and the report.
QString RuleText(const EndOfLifeRule& rule);

enum class LifeCriterion { None, VfRise, RthRise, VfAndRthRise, VfStop, RthStop };
// "VF-Anstieg", "Rth-Anstieg", "VF- und Rth-Anstieg", "Abschaltung VF", "Abschaltung Rth",
// empty for none.
QString CriterionText(LifeCriterion criterion);

// What happened to a position that did not reach an end of life.
enum class LifeState {
    Running, // still in the test
    Stopped, // stopped by the controller for another error, or the test ended
    Removed, // occupied at test start, no longer occupied now
    Failed,
    Empty, // no cycle record yet
};

struct PositionLife {
    int position = 0;
    int records = 0; // cycle-data records
    bool failed = false;
    LifeState state = LifeState::Empty;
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
    // Without tVM data the temperatures are sensor A's: a thermocouple beside the chip sees
    // only part of the junction's swing.
    bool tj_from_sensor_a = false;
    // Cycle records used for the references, and the last error record's event (0: none).
    int reference_count = 0;
    int last_stop_event = 0;
};

// The cycle records of a position with their rises over the robust references, in %;
// a value the record lacks is NaN. Error records are left out.
struct RiseSeries {
    std::vector<double> cycle;
    std::vector<double> vf;
    std::vector<double> rth_a;
    std::vector<double> rth_b;
    std::vector<double> rth; // mean of A and B (the one there is when only one is)
    double vf_reference = kNoValue;
    double rth_a_reference = kNoValue;
    double rth_b_reference = kNoValue;
    int reference_count = 0;
};
RiseSeries RisesOf(const model::TKanaldaten& entry, const ReferenceSettings& reference);

// The running median of `values` over `window` records centred on each record; with
// `shrink_at_end`, the last records get a symmetrically shrunk window, else they have no
// value (NaN). NaN values are left out of each window.
std::vector<double> RunningMedian(const std::vector<double>& values, int window,
                                  bool shrink_at_end);

PositionLife DetectEndOfLife(const model::TKanaldaten& entry, int position,
                             const EndOfLifeRule& rule);
// The same with the rises already taken (RisesOf the entry with the rule's reference).
PositionLife DetectEndOfLife(const model::TKanaldaten& entry, int position,
                             const EndOfLifeRule& rule, const RiseSeries& rises);

} // namespace prx::lifetime
