/*
 * Links the items of the five chart check lists to the settings they switch, and links string
 * ticks with device ticks. The fixed item tables drive both ChartListTicks and TakeChartListTicks,
 * so tick i always belongs to item i of the same table. A Group item mirrors show_chart, a Curve
 * item mirrors its entry in the chart's group array, and the water temperature item mirrors
 * show_water_temperature. CopySetupValues copies the dialog's values back when it is cancelled.
 */
#include "charts/ChartSetupRules.h"

namespace prx::charts {

namespace {

using K = ListItemKind;

// Each curve item names the curves it switches: "Temp A/B min" the minimum temperatures
// of group 1, "Temp Vorlauf" the string flow temperatures of group 4.
constexpr ChartListItem kChart1[] = {
    {u"Temp", K::Group, -1},
    {u"   - Temp A/B min", K::Curve, 1},
    {u"   - Temp A/B max", K::Curve, 0},
    {u"   - Temp KK min", K::Curve, 3},
    {u"   - Temp KK max", K::Curve, 2},
    {u"   - Temp Vorlauf", K::Curve, 4},
    {u"   - Temp Rücklauf", K::Curve, 5},
    {u"   - Temp Extern", K::WaterTemperature, -1},
};
constexpr ChartListItem kChart2[] = {
    {u"Vf-Vm-Ig", K::Group, -1},    {u"   - Vf Anfang", K::Curve, 0},
    {u"   - Vf Ende", K::Curve, 1}, {u"   - Vm Anfang", K::Curve, 2},
    {u"   - Vm Ende", K::Curve, 3}, {u"   - Vg", K::Curve, 4},
};
constexpr ChartListItem kChart3[] = {
    {u"tV ", K::Group, -1},
    {u"   - tVm Anfang", K::Curve, 0},
    {u"   - tVm Ende", K::Curve, 1},
    {u"   - Delta tVm", K::Curve, 2},
};
// The empty last item carries no switch: it is never ticked when read and its tick is ignored when
// written back.
constexpr ChartListItem kChart4[] = {
    {u"VF% - Rth", K::Group, -1}, {u"   - Vf%", K::Curve, 0}, {u"   - Vf_OT", K::Curve, 1},
    {u"   - Rth", K::Curve, 2},   {u"", K::Nothing, -1},
};
constexpr ChartListItem kChart5[] = {
    {u"Strang", K::Group, -1},
    {u"   - Strom", K::Curve, 0},
    {u"   - Durchfluss Bt", K::Curve, 1},
    {u"   - Durchfluss Strang", K::Curve, 2},
};

// Returns the stored switch for a Curve item, or null when the group number lies outside that
// chart's array. A chart outside 1..5 has an empty array, so it also gets null.
bool* GroupFlag(ChartSettings& s, int chart, int group) {
    const std::span<bool> groups = ChartGroups(s, chart);
    return group >= 0 && size_t(group) < groups.size() ? &groups[size_t(group)] : nullptr;
}

} // namespace

// Any chart number other than 1..5 gives an empty list, so the loops below then do nothing.
std::span<const ChartListItem> ChartListItems(int chart) {
    switch (chart) {
    case 1:
        return kChart1;
    case 2:
        return kChart2;
    case 3:
        return kChart3;
    case 4:
        return kChart4;
    case 5:
        return kChart5;
    default:
        return {};
    }
}

std::vector<bool> ChartListTicks(const ChartSettings& settings, int chart) {
    const std::span<const ChartListItem> items = ChartListItems(chart);
    // Ticks start false, so a Nothing item stays unticked.
    std::vector<bool> ticks(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        switch (items[i].kind) {
        case K::Group:
            // This is reached only for charts 1..5, which have items, so the index chart - 1 stays
            // within show_chart.
            ticks[i] = settings.show_chart[size_t(chart - 1)];
            break;
        case K::Curve:
            ticks[i] = GroupSwitch(settings, chart, items[i].group);
            break;
        case K::WaterTemperature:
            ticks[i] = settings.show_water_temperature;
            break;
        case K::Nothing:
            break;
        }
    }
    return ticks;
}

void TakeChartListTicks(std::vector<bool>& ticks, int chart, ChartSettings& settings) {
    const std::span<const ChartListItem> items = ChartListItems(chart);
    // Resizing keeps the loop within `ticks`: ticks missing at the end count as unticked, and
    // extra ticks are dropped.
    ticks.resize(items.size(), false);
    bool any_curve = false;
    for (size_t i = 0; i < items.size(); ++i) {
        switch (items[i].kind) {
        case K::Curve:
            // A Curve whose group has no switch stores nothing, but its tick still counts towards
            // any_curve.
            if (bool* flag = GroupFlag(settings, chart, items[i].group)) *flag = ticks[i];
            any_curve = any_curve || ticks[i];
            break;
        case K::WaterTemperature:
            settings.show_water_temperature = ticks[i];
            any_curve = any_curve || ticks[i];
            break;
        case K::Group:
        case K::Nothing:
            break;
        }
    }
    // Example: chart 3 with ticks {true, false, false, false} has no ticked curve, so item 0
    // becomes false and show_chart[2] is off. With {false, true, false, false} item 0 stays false
    // too, because ticking a curve never ticks the group.
    if (!any_curve) ticks[0] = false;
    settings.show_chart[size_t(chart - 1)] = ticks[0];
}

// Walks every position 1..kPositionCount and sets only those whose string matches. A string number
// that matches no position changes nothing.
void StringTickChanged(model::PerPosition<bool>& devices, int string, bool on) {
    for (int p = 1; p <= model::kPositionCount; ++p)
        if (model::StringOfPosition(p) == string) devices[model::PositionIndex(p)] = on;
}

// This only ever sets string ticks, never clears them. A string stays ticked after all its devices
// are unticked.
void DeviceTickChanged(const model::PerPosition<bool>& devices, model::PerString<bool>& strings) {
    for (int p = 1; p <= model::kPositionCount; ++p)
        if (devices[model::PositionIndex(p)])
            strings[model::StringIndex(model::StringOfPosition(p))] = true;
}

// use_stairs, axes and column_widths are left as `to` holds them.
void CopySetupValues(const ChartSettings& from, ChartSettings& to) {
    to.show_device = from.show_device;
    to.show_string = from.show_string;
    to.show_chart = from.show_chart;
    to.chart1_groups = from.chart1_groups;
    to.chart2_groups = from.chart2_groups;
    to.chart3_groups = from.chart3_groups;
    to.chart4_groups = from.chart4_groups;
    to.chart5_groups = from.chart5_groups;
    to.show_water_temperature = from.show_water_temperature;
    to.string_colors = from.string_colors;
    to.device_colors = from.device_colors;
    to.total_current_color = from.total_current_color;
    to.water_temperature_color = from.water_temperature_color;
    to.calibration_wall = from.calibration_wall;
    to.calibration_panel = from.calibration_panel;
    to.pre_run_wall = from.pre_run_wall;
    to.pre_run_panel = from.pre_run_panel;
    to.trend_wall = from.trend_wall;
    to.trend_panel = from.trend_panel;
    to.pre_run_margins = from.pre_run_margins;
    to.trend_margins = from.trend_margins;
}

} // namespace prx::charts
