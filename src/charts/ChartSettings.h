#pragma once
// What the charts look like, as the operator set it up: which series are shown, their
// colours, the vertical axes, the chart colours and margins. Held by the window, read once
// at start-up (before the series exist), written back after every change the operator
// makes and when the station closes. A load followed by a save leaves the file as it was.
//
// The visibility rules are plain functions of these settings so they can be checked
// without a chart.

#include "charts/ChartSeriesTable.h"
#include "model/TVersuchskopfDaten.h"
#include "veklib/ColorText.h"
#include "veklib/Settings.h"

#include <QString>
#include <array>
#include <span>
#include <vector>

namespace prx::charts {

inline const QString kChartSection = QStringLiteral("ChartSettings");
inline const QString kStatusGridSection = QStringLiteral("Statusanzeige");

// One vertical axis of a trend chart (its pre-run twin mirrors it).
struct AxisSettings {
    double low = 0;
    double high = 100;
    double ticks = 0; // 0: the chart chooses
    bool automatic = true;
    QString format = QStringLiteral("#,##0.###");
    QString title; // without brackets; shown as "[" + title + "]"
    veklib::ColorValue color = 0;
    double start = 0; // percent of the chart height
    double end = 100;
    friend bool operator==(const AxisSettings&, const AxisSettings&) = default;
};

struct ChartSettings {
    bool use_stairs = true;
    model::PerString<veklib::ColorValue> string_colors{};
    // As stored: black stands for the colour of the position's string.
    model::PerPosition<veklib::ColorValue> device_colors{};

    model::PerPosition<bool> show_device{};
    model::PerString<bool> show_string{};
    std::array<bool, kTrendCharts> show_chart{};
    std::array<bool, 6> chart1_groups{};
    std::array<bool, 5> chart2_groups{};
    std::array<bool, 3> chart3_groups{};
    std::array<bool, 3> chart4_groups{};
    std::array<bool, 3> chart5_groups{};
    bool show_water_temperature = false; // lives only for the run

    veklib::ColorValue total_current_color = 0;
    veklib::ColorValue water_temperature_color = 0;
    // Back wall and panel of the calibration, pre-run and trend charts.
    veklib::ColorValue calibration_wall = kWhite, calibration_panel = 7105791;
    veklib::ColorValue pre_run_wall = kWhite, pre_run_panel = 8454143;
    veklib::ColorValue trend_wall = kWhite, trend_panel = 16777088;

    std::array<AxisSettings, kAxisCount> axes = DefaultAxes();
    veklib::IniRect pre_run_margins;
    veklib::IniRect trend_margins;
    std::vector<int> column_widths;

    static constexpr veklib::ColorValue kWhite = 0xFFFFFF;
    static std::array<AxisSettings, kAxisCount> DefaultAxes();
    ChartSettings() { show_device.fill(true); }
    friend bool operator==(const ChartSettings&, const ChartSettings&) = default;
};

// Reads every chart key; the values held in `settings` are the defaults. The status grid's
// column widths are read for as many columns as `settings.column_widths` holds.
void LoadChartSettings(ChartSettings& settings);
void SaveChartSettings(const ChartSettings& settings);
// The status grid's column widths alone, for as many columns as `widths` holds; the values
// held are the defaults.
void LoadColumnWidths(std::vector<int>& widths);

// "[mV]" → "mV": one "[" and one "]" go, so a title stored with brackets is not shown
// with two pairs.
QString StripOneBracketPair(QString title);
// "mV" → "[mV]"; an empty title stays empty.
QString ShownAxisTitle(const QString& title);
// Decimals of a label format such as "#,##0.0".
int FormatDecimals(const QString& format);
// True when the format's decimals are optional ("#"), shown only where a value needs them.
bool OptionalDecimals(const QString& format);

// The colours a new station starts with (written where a settings file has no colour key).
veklib::ColorValue DefaultStringColor(int string);
veklib::ColorValue DefaultDeviceColor(int position);

// The colour a position's series are drawn in: its own, or its string's when it is black.
veklib::ColorValue DeviceColor(const ChartSettings& settings, int position);

// "Alle Kurven an": every position, string, chart and group switch on.
void SwitchEverythingOn(ChartSettings& settings);

enum class ChartKind { Trend, PreRun };

// The group switches of chart 1..5; empty for any other number.
std::span<bool> ChartGroups(ChartSettings& settings, int chart);
std::span<const bool> ChartGroups(const ChartSettings& settings, int chart);
bool GroupSwitch(const ChartSettings& settings, int chart, int group);
bool DeviceSeriesVisible(const ChartSettings& settings, ChartKind kind,
                         const DeviceSeriesKind& series, int position);
bool StringSeriesVisible(const ChartSettings& settings, const StringSeriesKind& series, int string);
bool PlantSeriesVisible(const ChartSettings& settings, const PlantSeriesKind& series);
bool LimitLineVisible(const ChartSettings& settings);
inline bool CalibrationCurveVisible(const ChartSettings& settings, int position) {
    return settings.show_device[model::PositionIndex(position)];
}

// The time range of the pre-run charts, seconds since the epoch: from the first pre-run
// point to the first of 1, 2, 3, 6, 9 or 12 hours later that reaches the controller's
// time; beyond 12 hours up to the controller's time.
struct TimeRange {
    double lower = 0;
    double upper = 0;
};
TimeRange PreRunTimeRange(double first_time, double controller_time);

} // namespace prx::charts
