#pragma once
// The rules of the chart setup dialog "Auswahl Grafiken und Prüflinge", apart from its
// widgets: which switch each item of the five chart check lists edits, how the string and
// device ticks follow each other, and which values "Abbrechen" puts back. The dialog only
// shows these ticks and hands the operator's clicks to them.

#include "charts/ChartSettings.h"

#include <span>
#include <vector>

namespace prx::charts {

// What one item of a chart check list stands for.
enum class ListItemKind {
    Group,            // item 0: the chart itself
    Curve,            // a group of curves of the chart
    WaterTemperature, // the external water temperature (not stored)
    Nothing,          // an empty item that carries no switch
};

struct ChartListItem {
    const char16_t* text;
    ListItemKind kind;
    int group; // the group switch of a Curve item
};

// The items of check list `chart` (1..5), in the order shown.
std::span<const ChartListItem> ChartListItems(int chart);

// The ticks of check list `chart` as the settings hold them.
std::vector<bool> ChartListTicks(const ChartSettings& settings, int chart);

// The ticks of check list `chart` into the settings. A chart without a ticked curve is
// shown by nothing, so its item 0 is unticked in `ticks` as well: a group stays ticked
// only as long as one of its curves is. Ticking a curve again does not tick the group.
void TakeChartListTicks(std::vector<bool>& ticks, int chart, ChartSettings& settings);

// A string was ticked or unticked: its twelve devices take its tick.
void StringTickChanged(model::PerPosition<bool>& devices, int string, bool on);
// A device was ticked or unticked: every ticked device ticks its string; unticking a
// device never unticks a string.
void DeviceTickChanged(const model::PerPosition<bool>& devices, model::PerString<bool>& strings);

// Copies what the setup dialog edits (switches, colours, margins) and nothing else, so
// "Abbrechen" leaves the axes and the column widths as they are now.
void CopySetupValues(const ChartSettings& from, ChartSettings& to);

} // namespace prx::charts
