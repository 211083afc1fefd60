/*
 * Builds and maintains the chart history of one test. AppendRecord sends each measurement record
 * to its position's lists, to its string's lists and to the plant lists. AppendDeviceValues
 * derives the VF rise and the references and keeps limit-error rows apart. Tables of member
 * pointers name every list of each entry, so reset, trim, byte count and sort all walk the same
 * set. After a bulk load, SortByTime reorders the rows by time and TrimChartData gives back the
 * spare room.
 */
#include "model/TChartDaten.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace prx::model {

namespace {

// Holds all 21 value lists of TKanaldaten, including zeit, vf_anstieg and zyklus. A list that is
// missing here is skipped by reset, trim and byte count, and SortByTime would leave it empty.
constexpr std::array kDeviceLists = {
    &TKanaldaten::zeit,       &TKanaldaten::temp_max_a, &TKanaldaten::temp_max_b,
    &TKanaldaten::temp_maxkk, &TKanaldaten::temp_min_a, &TKanaldaten::temp_min_b,
    &TKanaldaten::temp_minkk, &TKanaldaten::vf_anfang,  &TKanaldaten::vf_ende,
    &TKanaldaten::vm_anfang,  &TKanaldaten::vm_ende,    &TKanaldaten::tvm_anfang,
    &TKanaldaten::tvm_ende,   &TKanaldaten::delta_tvm,  &TKanaldaten::durchfluss_bauteil,
    &TKanaldaten::vf_anstieg, &TKanaldaten::ig,         &TKanaldaten::vg,
    &TKanaldaten::rth_a,      &TKanaldaten::rth_b,      &TKanaldaten::zyklus,
};
// Each measured value of a position and the list it goes to.
struct MeasuredList {
    double TDeviceValues::*value;
    TChartValues TKanaldaten::*list;
};
// These are the 18 lists copied one to one from TDeviceValues. AppendDeviceValues fills zeit,
// vf_anstieg and zyklus itself, which together give the 21 lists.
constexpr std::array<MeasuredList, 18> kMeasuredLists = {{
    {&TDeviceValues::temp_max_a, &TKanaldaten::temp_max_a},
    {&TDeviceValues::temp_max_b, &TKanaldaten::temp_max_b},
    {&TDeviceValues::temp_maxkk, &TKanaldaten::temp_maxkk},
    {&TDeviceValues::temp_min_a, &TKanaldaten::temp_min_a},
    {&TDeviceValues::temp_min_b, &TKanaldaten::temp_min_b},
    {&TDeviceValues::temp_minkk, &TKanaldaten::temp_minkk},
    {&TDeviceValues::vf_anfang, &TKanaldaten::vf_anfang},
    {&TDeviceValues::vf_ende, &TKanaldaten::vf_ende},
    {&TDeviceValues::vm_anfang, &TKanaldaten::vm_anfang},
    {&TDeviceValues::vm_ende, &TKanaldaten::vm_ende},
    {&TDeviceValues::tvm_anfang, &TKanaldaten::tvm_anfang},
    {&TDeviceValues::tvm_ende, &TKanaldaten::tvm_ende},
    {&TDeviceValues::delta_tvm, &TKanaldaten::delta_tvm},
    {&TDeviceValues::durchfluss_bauteil, &TKanaldaten::durchfluss_bauteil},
    {&TDeviceValues::ig, &TKanaldaten::ig},
    {&TDeviceValues::vg, &TKanaldaten::vg},
    {&TDeviceValues::rth_a, &TKanaldaten::rth_a},
    {&TDeviceValues::rth_b, &TKanaldaten::rth_b},
}};
constexpr std::array kStringLists = {
    &TStrangDaten::durchfluss_strang,
    &TStrangDaten::vorlauftemperatur,
    &TStrangDaten::ruecklauftemperatur,
    &TStrangDaten::zeit,
    &TStrangDaten::zyklus,
};
constexpr std::array kPlantLists = {
    &TAnlageDaten::summenstrom, &TAnlageDaten::spannung, &TAnlageDaten::wassertemperatur,
    &TAnlageDaten::zeit,        &TAnlageDaten::zyklus,
};

// Applies `f` to every value list of the chart data (const or not).
template <typename Data, typename F>
void ForAllLists(Data& data, F f) {
    // The walk goes through positions, then strings, then the plant; callers only add or transform
    // values, so the order does not affect the result.
    for (auto& entry : data.kanaele)
        for (auto list : kDeviceLists)
            f(entry.*list);
    for (auto& entry : data.straenge)
        for (auto list : kStringLists)
            f(entry.*list);
    for (auto list : kPlantLists)
        f(data.anlage.*list);
}

double VfRise(double vf_ende, double reference) {
    // A missing reference is infinity, and !(reference > 0) also catches zero, negatives and NaN,
    // so there is never a division by zero. For example, VF end 1650 against a reference of 1500
    // gives 110.
    if (reference == kNoReference || !(reference > 0)) return 100.0;
    const double rise = vf_ende * 100.0 / reference;
    // A non-finite quotient, such as from an infinite VF end, falls back to 100.
    return std::isfinite(rise) ? rise : 100.0;
}

} // namespace

void ForEachList(TKanaldaten& entry, const std::function<void(TChartValues&)>& f) {
    for (auto list : kDeviceLists)
        f(entry.*list);
}

void ForEachList(TStrangDaten& entry, const std::function<void(TChartValues&)>& f) {
    for (auto list : kStringLists)
        f(entry.*list);
}

void ForEachList(TAnlageDaten& entry, const std::function<void(TChartValues&)>& f) {
    for (auto list : kPlantLists)
        f(entry.*list);
}

bool CarriesDeviceValues(int event_number) {
    // Event 4 or 110 through 117, both ends included.
    return event_number == kCycleDataEvent || (event_number >= 110 && event_number <= 117);
}

TDeviceValues DeviceValuesOf(const TMessdatensatz& r) {
    TDeviceValues v;
    v.temp_max_a = r.temp_max_a;
    v.temp_min_a = r.temp_min_a;
    v.temp_max_b = r.temp_max_b;
    v.temp_min_b = r.temp_min_b;
    v.temp_maxkk = r.temp_maxkk;
    v.temp_minkk = r.temp_minkk;
    v.vf_anfang = r.vf_anfang;
    v.vf_ende = r.vf_ende;
    v.vm_anfang = r.vm_anfang;
    v.vm_ende = r.vm_ende;
    v.tvm_anfang = r.tvm_anfang;
    v.tvm_ende = r.tvm_ende;
    v.delta_tvm = r.delta_tvm;
    v.ig = r.ig;
    v.vg = r.vg;
    v.rth_a = r.rth_a;
    v.rth_b = r.rth_b;
    v.durchfluss_bauteil = r.durchfluss_bauteil;
    return v;
}

void ResetChartData(TChartDaten& data) {
    // Swapping with empty lists really returns the memory; clear() would keep it.
    ForAllLists(data, [](TChartValues& list) { TChartValues().swap(list); });
    for (TKanaldaten& entry : data.kanaele) {
        entry.vf_ende_referenz = kNoReference;
        entry.rth_a_referenz = kNoReference;
        entry.rth_b_referenz = kNoReference;
        std::vector<TGrenzfehler>().swap(entry.grenzfehler);
    }
}

void AppendDeviceValues(TKanaldaten& entry, int event_number, int16_t /*function_code*/,
                        int32_t cycle, double time, const TDeviceValues& v) {
    // The default of 100 is also what the cycle record that sets the VF-end reference gets.
    double rise = 100.0;
    if (event_number == kCycleDataEvent) {
        if (entry.vf_ende_referenz == kNoReference) {
            // A zero or negative first VF end sets no reference, so a later positive value becomes
            // the reference instead.
            if (v.vf_ende > 0) entry.vf_ende_referenz = v.vf_ende;
        } else {
            rise = VfRise(v.vf_ende, entry.vf_ende_referenz);
        }
        if (entry.rth_a_referenz == kNoReference && v.rth_a > 0) entry.rth_a_referenz = v.rth_a;
        if (entry.rth_b_referenz == kNoReference && v.rth_b > 0) entry.rth_b_referenz = v.rth_b;
    } else {
        rise = VfRise(v.vf_ende, entry.vf_ende_referenz);
        // Count() is read before any push, so zeile is the index of the row about to be appended;
        // with 5 rows, the row is 5.
        entry.grenzfehler.push_back({entry.Count(), event_number});
    }
    // Each list gets exactly one value per call, which keeps all 21 lists the same length.
    entry.zeit.push_back(time);
    for (const MeasuredList& m : kMeasuredLists)
        (entry.*m.list).push_back(v.*m.value);
    entry.vf_anstieg.push_back(rise);
    entry.zyklus.push_back(static_cast<double>(cycle));
}

void AppendStringValues(TStrangDaten& entry, int32_t cycle, double time, double ruecklauftemperatur,
                        double vorlauftemperatur, double durchfluss_strang) {
    entry.durchfluss_strang.push_back(durchfluss_strang);
    entry.vorlauftemperatur.push_back(vorlauftemperatur);
    entry.ruecklauftemperatur.push_back(ruecklauftemperatur);
    entry.zeit.push_back(time);
    entry.zyklus.push_back(static_cast<double>(cycle));
}

void AppendPlantValues(TAnlageDaten& entry, int32_t cycle, double time, double wassertemperatur,
                       double spannung, double summenstrom) {
    entry.summenstrom.push_back(summenstrom);
    entry.spannung.push_back(spannung);
    entry.wassertemperatur.push_back(wassertemperatur);
    entry.zeit.push_back(time);
    entry.zyklus.push_back(static_cast<double>(cycle));
}

void AppendRecord(TChartDaten& data, const TMessdatensatz& r, double time) {
    // Other events touch no list at all, not even the plant lists.
    if (!CarriesDeviceValues(r.ereignisnr)) return;
    if (IsPosition(r.bauteilnr))
        AppendDeviceValues(data.kanaele[PositionIndex(r.bauteilnr)], r.ereignisnr, r.funktion,
                           r.zyklusnr, time, DeviceValuesOf(r));
    if (IsString(r.strang))
        AppendStringValues(data.straenge[StringIndex(r.strang)], r.zyklusnr, time,
                           r.ruecklauftemperatur, r.vorlauftemperatur, r.durchfluss_strang);
    // Plant values are appended even when the position and string are both out of range.
    AppendPlantValues(data.anlage, r.zyklusnr, time, r.wassertemperatur, r.spannung, r.summenstrom);
}

namespace {

// The row numbers of `times` in time order, equal times in their present order.
std::vector<size_t> TimeOrder(const TChartValues& times) {
    std::vector<size_t> order(times.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps equal times in their storage order; times {5, 3, 5} give the order {1,
    // 0, 2}.
    std::stable_sort(order.begin(), order.end(),
                     [&times](size_t a, size_t b) { return times[a] < times[b]; });
    return order;
}

// A string's or the plant's lists in time order: they hold nothing derived from the order.
template <typename Entry>
void SortGroupByTime(Entry& entry) {
    // The order is taken before the loop, so replacing zeit along with the other lists cannot
    // change it.
    const std::vector<size_t> order = TimeOrder(entry.zeit);
    ForEachList(entry, [&order](TChartValues& list) {
        TChartValues sorted;
        sorted.reserve(order.size());
        for (size_t row : order)
            sorted.push_back(list[row]);
        // Each list is rebuilt in a fresh list with capacity reserved up front, then moved in, so
        // every value is written once.
        list = std::move(sorted);
    });
}

} // namespace

void SortByTime(TKanaldaten& entry) {
    const std::vector<size_t> order = TimeOrder(entry.zeit);
    // Every row starts as cycle data, and the limit-error rows then overwrite theirs. Each zeile
    // must be below Count().
    std::vector<int32_t> events(order.size(), kCycleDataEvent);
    for (const TGrenzfehler& g : entry.grenzfehler)
        events[static_cast<size_t>(g.zeile)] = g.ereignisnr;
    TKanaldaten sorted;
    ForEachList(sorted, [n = order.size()](TChartValues& list) { list.reserve(n); });
    // Replaying the rows through AppendDeviceValues recomputes the references, vf_anstieg and
    // grenzfehler as appending in time order would. The old derived values are discarded, and the
    // function code is passed as 0 because it is not used.
    for (size_t row : order) {
        TDeviceValues v;
        for (const MeasuredList& m : kMeasuredLists)
            v.*m.value = (entry.*m.list)[row];
        AppendDeviceValues(sorted, events[row], 0, static_cast<int32_t>(entry.zyklus[row]),
                           entry.zeit[row], v);
    }
    entry = std::move(sorted);
}

void SortByTime(TStrangDaten& entry) {
    SortGroupByTime(entry);
}

void SortByTime(TAnlageDaten& entry) {
    SortGroupByTime(entry);
}

void TrimChartData(TChartDaten& data) {
    // Lists kept in their own pages shrink only down to the page.
    ForAllLists(data, [](TChartValues& list) { list.shrink_to_fit(); });
    for (TKanaldaten& entry : data.kanaele)
        entry.grenzfehler.shrink_to_fit();
}

// Capacity is counted rather than size, so reserved but unused room counts too, including the
// capacity of grenzfehler.
size_t ChartDataBytes(const TChartDaten& data) {
    size_t bytes = 0;
    ForAllLists(data,
                [&bytes](const TChartValues& list) { bytes += list.capacity() * sizeof(double); });
    for (const TKanaldaten& entry : data.kanaele)
        bytes += entry.grenzfehler.capacity() * sizeof(TGrenzfehler);
    return bytes;
}

} // namespace prx::model
