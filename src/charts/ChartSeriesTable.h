#pragma once
// Which series the trend and pre-run charts hold, in the order they are created: per
// position, per string and for the plant, each with its title, chart, display group,
// vertical axis and the list of the chart data it draws. The charts, their settings and
// the pre-run feed all read this one table, so a series cannot be named, placed and
// switched in three different ways.

#include "model/TChartDaten.h"

#include <QString>
#include <array>

namespace prx::charts {

inline constexpr int kTrendCharts = 5;
// Pre-run charts carry the numbers 1, 2, 3 and 5; there is no fourth one.
inline constexpr std::array<int, 4> kPreRunChartNumbers = {1, 2, 3, 5};
inline constexpr int kAxisCount = 2 * kTrendCharts;

enum class AxisSide { Left, Right };

struct DeviceSeriesKind {
    int chart;             // 1..5
    int group;             // display group in the trend chart
    int pre_run_group;     // display group in the pre-run chart; -1: no pre-run series
    const char16_t* title; // + two-digit position number
    AxisSide side;
    model::TChartValues model::TKanaldaten::*list;
    int pre_run_slot; // device slot of the status reply that feeds it; -1: not fed
};

// Creation order per position: the six Chart_1 groups, the five Chart_2 groups, the three
// Chart_3 groups, the three Chart_4 groups, the Chart_5 flow group. In the pre-run chart 1
// the heat-sink temperatures follow the groups of the device temperatures.
inline constexpr std::array<DeviceSeriesKind, 18> kDeviceSeries = {{
    {1, 0, 0, u"Temp_Max_A_", AxisSide::Left, &model::TKanaldaten::temp_max_a, 0},
    {1, 1, 1, u"Temp_Min_A_", AxisSide::Left, &model::TKanaldaten::temp_min_a, 1},
    {1, 0, 0, u"Temp_Max_B_", AxisSide::Left, &model::TKanaldaten::temp_max_b, 2},
    {1, 1, 1, u"Temp_Min_B_", AxisSide::Left, &model::TKanaldaten::temp_min_b, 3},
    {1, 2, 0, u"Temp_KK_Max_", AxisSide::Left, &model::TKanaldaten::temp_maxkk, 4},
    {1, 3, 1, u"Temp_KK_Min_", AxisSide::Left, &model::TKanaldaten::temp_minkk, 5},
    {2, 0, 0, u"VF_Anf_", AxisSide::Left, &model::TKanaldaten::vf_anfang, 6},
    {2, 1, 1, u"VF_End_", AxisSide::Left, &model::TKanaldaten::vf_ende, 7},
    {2, 2, 2, u"VM_Anf_", AxisSide::Left, &model::TKanaldaten::vm_anfang, 8},
    {2, 3, 3, u"VM_End_", AxisSide::Left, &model::TKanaldaten::vm_ende, 9},
    {2, 4, 4, u"VG_", AxisSide::Right, &model::TKanaldaten::vg, 15},
    {3, 0, 0, u"tVM_Anf_", AxisSide::Left, &model::TKanaldaten::tvm_anfang, 10},
    {3, 1, 1, u"tVM_End_", AxisSide::Left, &model::TKanaldaten::tvm_ende, 11},
    {3, 2, 2, u"Delta_tVM_", AxisSide::Left, &model::TKanaldaten::delta_tvm, 12},
    {4, 0, -1, u"VF%_", AxisSide::Left, &model::TKanaldaten::vf_anstieg, -1},
    {4, 2, -1, u"Rth_", AxisSide::Right, &model::TKanaldaten::rth_a, -1},
    {4, 2, -1, u"Rth_", AxisSide::Right, &model::TKanaldaten::rth_b, -1},
    {5, 1, 1, u"Durchfluss_", AxisSide::Right, &model::TKanaldaten::durchfluss_bauteil, -1},
}};

// Which value of the status reply feeds a pre-run string series.
enum class StringFeed { FlowTemperature, ReturnTemperature, CoolantFlow };

struct StringSeriesKind {
    int chart;
    int group;
    const char16_t* title; // + string number
    AxisSide side;
    model::TChartValues model::TStrangDaten::*list;
    StringFeed feed;
};

inline constexpr std::array<StringSeriesKind, 3> kStringSeries = {{
    {1, 4, u"Vorlauf_S", AxisSide::Left, &model::TStrangDaten::vorlauftemperatur,
     StringFeed::FlowTemperature},
    {1, 5, u"Rücklauf_S", AxisSide::Left, &model::TStrangDaten::ruecklauftemperatur,
     StringFeed::ReturnTemperature},
    {5, 2, u"Durchfluss_S", AxisSide::Right, &model::TStrangDaten::durchfluss_strang,
     StringFeed::CoolantFlow},
}};

enum class PlantSeries { WaterTemperature, TotalCurrent };

struct PlantSeriesKind {
    PlantSeries which;
    int chart;
    int group; // -1: the external water temperature switch
    const char16_t* title;
    AxisSide side;
    model::TChartValues model::TAnlageDaten::*list;
};

inline constexpr std::array<PlantSeriesKind, 2> kPlantSeries = {{
    {PlantSeries::WaterTemperature, 1, -1, u"Wassertemperatur Extern", AxisSide::Left,
     &model::TAnlageDaten::wassertemperatur},
    {PlantSeries::TotalCurrent, 5, 0, u"Summenstrom", AxisSide::Left,
     &model::TAnlageDaten::summenstrom},
}};

inline constexpr const char16_t* kLimitLineTitle = u"Grenzwert";
inline constexpr const char16_t* kCalibrationTitle = u"mV/°C_";

// "Temp_Max_A_07", "Vorlauf_S2".
QString DeviceSeriesTitle(const DeviceSeriesKind& kind, int position);
QString StringSeriesTitle(const StringSeriesKind& kind, int string);
QString CalibrationSeriesTitle(int position);

// Number of the trend chart's axis: 2c − 1 left, 2c right (1..10).
constexpr int AxisNumber(int chart, AxisSide side) {
    return 2 * chart - (side == AxisSide::Left ? 1 : 0);
}

} // namespace prx::charts
