#pragma once
// The measurement history of one test as the trend charts draw it: per position, per
// string and for the plant, parallel value lists that grow by one value per record.
// Lists are contiguous arrays of double (ChartValues) — a long test holds millions of
// points, so there are no per-point objects and the chart widgets get views of these
// lists, never copies.
// All lists of one entry always have the same length, Count().
//
// Time values are seconds since the epoch; cycle numbers are stored as double so both can
// serve directly as x values.

#include "model/ChartValues.h"
#include "model/TMessdatensatz.h"
#include "model/TVersuchskopfDaten.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace prx::model {

using TChartValues = ChartValues;

inline constexpr double kNoReference = std::numeric_limits<double>::infinity();

// Event numbers whose records carry a position's measurements: cycle data and the
// limit errors 110..117.
inline constexpr int kCycleDataEvent = 4;
bool CarriesDeviceValues(int event_number);

// Limit errors that stop a position at the controller (VF overflow, Rth rise).
inline constexpr int kVfOverflowEvent = 112;
inline constexpr int kRthEvent = 117;

// One record of a position that is not cycle data (the limit errors 110..117): its row in
// the value lists and its event number. Rare, so they are kept apart instead of one event
// number per row.
struct TGrenzfehler {
    int32_t zeile = 0;
    int32_t ereignisnr = 0;
    bool operator==(const TGrenzfehler&) const = default;
};

// The measured values of one position in one record.
struct TDeviceValues {
    double temp_max_a = 0, temp_min_a = 0, temp_max_b = 0, temp_min_b = 0;
    double temp_maxkk = 0, temp_minkk = 0;
    double vf_anfang = 0, vf_ende = 0, vm_anfang = 0, vm_ende = 0;
    double tvm_anfang = 0, tvm_ende = 0, delta_tvm = 0;
    double ig = 0, vg = 0, rth_a = 0, rth_b = 0;
    double durchfluss_bauteil = 0;
};
TDeviceValues DeviceValuesOf(const TMessdatensatz& record);

struct TKanaldaten {
    TChartValues zeit;
    TChartValues temp_max_a, temp_max_b, temp_maxkk, temp_min_a, temp_min_b, temp_minkk;
    TChartValues vf_anfang, vf_ende, vm_anfang, vm_ende;
    TChartValues tvm_anfang, tvm_ende, delta_tvm;
    TChartValues durchfluss_bauteil;
    TChartValues vf_anstieg; // VF end relative to the first VF end of the test, %
    TChartValues ig, vg, rth_a, rth_b;
    // First VF end, RTH_A and RTH_B of the test (kNoReference until known); the controller
    // judges rises against them.
    double vf_ende_referenz = kNoReference;
    double rth_a_referenz = kNoReference;
    double rth_b_referenz = kNoReference;
    TChartValues zyklus;
    // The rows above that are not cycle data, in row order; every other row is event 4.
    std::vector<TGrenzfehler> grenzfehler;

    int32_t Count() const { return static_cast<int32_t>(zeit.size()); }
};

struct TStrangDaten {
    TChartValues durchfluss_strang, vorlauftemperatur, ruecklauftemperatur, zeit, zyklus;
    int32_t Count() const { return static_cast<int32_t>(zeit.size()); }
};

struct TAnlageDaten {
    TChartValues summenstrom, spannung, wassertemperatur, zeit, zyklus;
    int32_t Count() const { return static_cast<int32_t>(zeit.size()); }
};

struct TChartDaten {
    PerPosition<TKanaldaten> kanaele; // index = position − 1
    PerString<TStrangDaten> straenge; // index = string − 1
    TAnlageDaten anlage;
};

// Every list empty, every reference "none". Frees the memory of the previous test.
void ResetChartData(TChartDaten& data);

// One record of a position. For cycle data (event 4) the first VF end, RTH_A and RTH_B
// become the references once they are positive, and the VF rise is VF end relative to the
// VF-end reference (100 while there is none). Other records (limit errors) leave the
// references alone; their VF rise is taken against the reference already known, so an
// overflow shows as a spike, or 100 when there is none yet. The function code is not kept.
void AppendDeviceValues(TKanaldaten& entry, int event_number, int16_t function_code, int32_t cycle,
                        double time, const TDeviceValues& values);
void AppendStringValues(TStrangDaten& entry, int32_t cycle, double time, double ruecklauftemperatur,
                        double vorlauftemperatur, double durchfluss_strang);
void AppendPlantValues(TAnlageDaten& entry, int32_t cycle, double time, double wassertemperatur,
                       double spannung, double summenstrom);

// Hands one live record to the chart data: its position's lists when the position is
// 1..36, its string's lists when the string is 1..3, and always the plant lists.
// `time` is the record's time in seconds since the epoch. Records that carry no
// measurements (events other than cycle data and the limit errors) touch no list: their
// value fields are empty, and an order loaded from the database leaves them out too, so
// the charts show the same curves live and after a reload.
void AppendRecord(TChartDaten& data, const TMessdatensatz& record, double time);

// Applies `f` to every value list of one entry.
void ForEachList(TKanaldaten& entry, const std::function<void(TChartValues&)>& f);
void ForEachList(TStrangDaten& entry, const std::function<void(TChartValues&)>& f);
void ForEachList(TAnlageDaten& entry, const std::function<void(TChartValues&)>& f);

// Puts an entry's rows in time order; rows with equal times keep their order. The
// references, VF rise and limit-error rows of a position are then what appending the rows
// in that order gives. For a bulk load that appended rows in storage order.
void SortByTime(TKanaldaten& entry);
void SortByTime(TStrangDaten& entry);
void SortByTime(TAnlageDaten& entry);

// Gives back the spare capacity of every list (after a bulk load).
void TrimChartData(TChartDaten& data);

// Bytes the value lists hold (capacity), for memory accounting.
size_t ChartDataBytes(const TChartDaten& data);

} // namespace prx::model
