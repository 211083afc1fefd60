/*
 * Loads and saves the chart settings in the chart section of the settings file, and answers which
 * series the charts show. Loading passes each member's current value as the default, so a missing
 * key keeps what the caller set. Some missing keys are written at once (a new station's colours,
 * axis reals and titles), so the file is complete before the first save. Saving writes the same
 * keys back. The visibility functions combine the position or string switch, the group switch and
 * the chart switch of one ChartSettings.
 */
#include "charts/ChartSettings.h"

#include <cmath>

namespace prx::charts {

namespace {

// Two digits with zero padding: 7 gives "07".
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Looks for a line starting with "key=" in any letter case. A read with a default cannot tell a
// missing key from one that holds the default, so this check is needed.
bool HasKey(const QString& section, const QString& key) {
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : veklib::SettingsSectionLines(section))
        if (line.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

// Reals are kept with two decimals; a missing key is written in that form at once, so the
// first save after a start leaves the file as the start left it.
double ReadReal(const QString& key, double held) {
    if (!HasKey(kChartSection, key)) {
        veklib::WriteIniFloat(kChartSection, key, 2, held);
        return held;
    }
    return veklib::ReadIniFloat(kChartSection, key, held);
}

QString AxisKey(int axis_index, const char* what) {
    // Axis index 0 with "low" gives "Axis_01low", since key numbers count from 1.
    return QStringLiteral("Axis_") + Two(axis_index + 1) + QLatin1String(what);
}

template <size_t N>
void ReadSwitches(std::array<bool, N>& switches, const QString& prefix, int first) {
    for (size_t i = 0; i < N; ++i)
        switches[i] = veklib::ReadIniBool(kChartSection, prefix + QString::number(first + int(i)),
                                          switches[i]);
}

template <size_t N>
void WriteSwitches(const std::array<bool, N>& switches, const QString& prefix, int first) {
    for (size_t i = 0; i < N; ++i)
        veklib::WriteIniBool(kChartSection, prefix + QString::number(first + int(i)), switches[i]);
}

// The chart colours and the two single-series colours, stored as plain integers.
struct ColourKey {
    const char* key;
    veklib::ColorValue ChartSettings::*member;
};
constexpr ColourKey kColourKeys[] = {
    {"Chart_E_Color", &ChartSettings::calibration_wall},
    {"Chart_E_BGColor", &ChartSettings::calibration_panel},
    {"Chart_v_Color", &ChartSettings::pre_run_wall},
    {"Chart_v_BGColor", &ChartSettings::pre_run_panel},
    {"Chart_s_Color", &ChartSettings::trend_wall},
    {"Chart_s_BGColor", &ChartSettings::trend_panel},
    {"Farbe_ISUm", &ChartSettings::total_current_color},
    {"Farbe_TempExtern", &ChartSettings::water_temperature_color},
};

// The first installation's colours: each string its own, and the 36 positions, which one
// chart may show all at once, chosen so that any two are told apart at a glance (the
// smallest CIE76 colour difference between two of them is 30; equal lightness and hue
// differ by about 2 where a reader just notices a difference) and all dark enough to read
// on the white back wall and the light panels.
constexpr std::uint32_t kDefaultStringRgb[model::kStringCount] = {0xBE0000, 0x008000, 0x0000CD};
constexpr std::uint32_t kDefaultPositionRgb[model::kPositionCount] = {
    0x2020C8, 0x700058, 0xA01008, 0x401028, 0x788800, 0xD05098, 0x888048, 0x0088D0, 0x505850,
    0xF80040, 0x900098, 0x0000F8, 0xA00040, 0x004098, 0x685888, 0xA858F8, 0xF80078, 0x100040,
    0x1090A0, 0xC86800, 0x009800, 0xE000F0, 0x083810, 0x483000, 0x0068F8, 0xF04000, 0x580000,
    0xB07080, 0x006000, 0xA05838, 0xA068C8, 0x009068, 0x002848, 0x101000, 0x200078, 0xF000B8};
constexpr std::uint32_t kDefaultTotalCurrentRgb = 0xC85A00;

veklib::ColorValue FromRgb(std::uint32_t rgb) {
    // Splits 0xRRGGBB into its red, green and blue bytes.
    return veklib::RgbColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

// A file without any colour key is a new station's: it gets the default colours, written
// at once so the operator finds them in the file and the setup dialog. A file with colour
// keys keeps what it holds.
void WriteDefaultColoursIfNone() {
    // Any key beginning with "Farbe_", in any letter case, counts as a colour key, so a file
    // holding just one of them gets no defaults.
    for (const QString& line : veklib::SettingsSectionLines(kChartSection))
        if (line.startsWith(QStringLiteral("Farbe_"), Qt::CaseInsensitive)) return;
    for (int st = 1; st <= model::kStringCount; ++st)
        veklib::WriteIniColor(kChartSection, QStringLiteral("Farbe_Strang_") + QString::number(st),
                              DefaultStringColor(st));
    for (int p = 1; p <= model::kPositionCount; ++p)
        veklib::WriteIniColor(kChartSection, QStringLiteral("Farbe_Pruefling_") + Two(p),
                              DefaultDeviceColor(p));
    // Written as a plain integer because "Farbe_ISUm" is read back as one through kColourKeys.
    veklib::WriteIniInteger(kChartSection, QStringLiteral("Farbe_ISUm"),
                            FromRgb(kDefaultTotalCurrentRgb));
}

} // namespace

veklib::ColorValue DefaultStringColor(int string) {
    return FromRgb(kDefaultStringRgb[model::StringIndex(string)]);
}

veklib::ColorValue DefaultDeviceColor(int position) {
    return FromRgb(kDefaultPositionRgb[model::PositionIndex(position)]);
}

std::array<AxisSettings, kAxisCount> ChartSettings::DefaultAxes() {
    // Index i is axis i + 1 in AxisNumber's count: even indices are left axes, odd ones right, two
    // per chart.
    std::array<AxisSettings, kAxisCount> axes{};
    const char16_t* titles[kAxisCount] = {u"°C", u"",  u"mV",   u"mV", u"°C",
                                          u"",   u"%", u"K/KW", u"A",  u"l/min"};
    for (int i = 0; i < kAxisCount; ++i)
        axes[size_t(i)].title = QString::fromUtf16(titles[i]);
    axes[0].start = 5.2;
    axes[0].end = 95.5;
    // Index 6 is the left axis of chart 4.
    axes[6].format = QStringLiteral("#,##0.0");
    axes[6].ticks = 10;
    return axes;
}

void LoadChartSettings(ChartSettings& s) {
    using namespace veklib;
    const SettingsBatch batch;
    const QString& sec = kChartSection;
    s.use_stairs = ReadIniBool(sec, QStringLiteral("Usestairs"), s.use_stairs);
    // Runs before the colour reads, so a new station's first load already reads the defaults it
    // has just written.
    WriteDefaultColoursIfNone();
    for (int st = 1; st <= model::kStringCount; ++st)
        s.string_colors[model::StringIndex(st)] =
            ReadIniColor(sec, QStringLiteral("Farbe_Strang_") + QString::number(st),
                         s.string_colors[model::StringIndex(st)]);
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        s.device_colors[i] =
            ReadIniColor(sec, QStringLiteral("Farbe_Pruefling_") + Two(p), s.device_colors[i]);
        s.show_device[i] =
            ReadIniBool(sec, QStringLiteral("Anzeigen_Pruefling_") + Two(p), s.show_device[i]);
    }
    ReadSwitches(s.show_chart, QStringLiteral("Anzeigen_Chart_"), 1);
    ReadSwitches(s.chart1_groups, QStringLiteral("Anzeigen_Chart1_"), 0);
    ReadSwitches(s.chart2_groups, QStringLiteral("Anzeigen_Chart2_"), 0);
    ReadSwitches(s.chart3_groups, QStringLiteral("Anzeigen_Chart3_"), 0);
    ReadSwitches(s.chart4_groups, QStringLiteral("Anzeigen_Chart4_"), 0);
    ReadSwitches(s.chart5_groups, QStringLiteral("Anzeigen_Chart5_"), 0);
    ReadSwitches(s.show_string, QStringLiteral("Anzeigen_Strang_"), 1);
    LoadColumnWidths(s.column_widths);

    // Older files spell "Farbe_ISUm" as "Farbe_ISum"; keys are found in any letter case.
    for (const ColourKey& k : kColourKeys)
        s.*k.member = ReadIniInteger(sec, QString::fromLatin1(k.key), s.*k.member);

    for (int a = 0; a < kAxisCount; ++a) {
        AxisSettings& axis = s.axes[size_t(a)];
        axis.low = ReadReal(AxisKey(a, "low"), axis.low);
        axis.high = ReadReal(AxisKey(a, "high"), axis.high);
        axis.ticks = ReadReal(AxisKey(a, "ticks"), axis.ticks);
        axis.automatic = ReadIniBool(sec, AxisKey(a, "auto"), axis.automatic);
        axis.format = ReadIniString(sec, AxisKey(a, "Form"), axis.format);
        const QString title_key = AxisKey(a, "Title");
        // An axis without a title is written too, so the first save finds it in place.
        if (!HasKey(sec, title_key))
            WriteIniString(sec, title_key, StripOneBracketPair(axis.title));
        // The stored title is read without one bracket pair, so a stored "[mV]" becomes "mV".
        // ShownAxisTitle adds the brackets again.
        axis.title =
            StripOneBracketPair(ReadIniString(sec, title_key, StripOneBracketPair(axis.title)));
        axis.color = ReadIniColor(sec, AxisKey(a, "Color"), axis.color);
        axis.start = ReadReal(AxisKey(a, "IStart"), axis.start);
        axis.end = ReadReal(AxisKey(a, "IEnde"), axis.end);
    }
    s.pre_run_margins = ReadIniRect(sec, QStringLiteral("Rand_V"), s.pre_run_margins);
    s.trend_margins = ReadIniRect(sec, QStringLiteral("Rand_S"), s.trend_margins);
}

void LoadColumnWidths(std::vector<int>& widths) {
    // Reads as many widths as the vector holds, with keys numbered from "Columnwidth_00" in the
    // status grid section. A missing key keeps its width.
    for (size_t c = 0; c < widths.size(); ++c)
        widths[c] = veklib::ReadIniInteger(kStatusGridSection,
                                           QStringLiteral("Columnwidth_") + Two(int(c)), widths[c]);
}

// Writes every key that LoadChartSettings reads, in the same forms: reals with two decimals,
// titles without one bracket pair, and the kColourKeys colours as plain integers.
void SaveChartSettings(const ChartSettings& s) {
    using namespace veklib;
    const SettingsBatch batch;
    const QString& sec = kChartSection;
    WriteIniBool(sec, QStringLiteral("Usestairs"), s.use_stairs);
    for (int st = 1; st <= model::kStringCount; ++st)
        WriteIniColor(sec, QStringLiteral("Farbe_Strang_") + QString::number(st),
                      s.string_colors[model::StringIndex(st)]);
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        WriteIniColor(sec, QStringLiteral("Farbe_Pruefling_") + Two(p), s.device_colors[i]);
        WriteIniBool(sec, QStringLiteral("Anzeigen_Pruefling_") + Two(p), s.show_device[i]);
    }
    WriteSwitches(s.show_chart, QStringLiteral("Anzeigen_Chart_"), 1);
    WriteSwitches(s.chart1_groups, QStringLiteral("Anzeigen_Chart1_"), 0);
    WriteSwitches(s.chart2_groups, QStringLiteral("Anzeigen_Chart2_"), 0);
    WriteSwitches(s.chart3_groups, QStringLiteral("Anzeigen_Chart3_"), 0);
    WriteSwitches(s.chart4_groups, QStringLiteral("Anzeigen_Chart4_"), 0);
    WriteSwitches(s.chart5_groups, QStringLiteral("Anzeigen_Chart5_"), 0);
    WriteSwitches(s.show_string, QStringLiteral("Anzeigen_Strang_"), 1);
    for (size_t c = 0; c < s.column_widths.size(); ++c)
        WriteIniInteger(kStatusGridSection, QStringLiteral("Columnwidth_") + Two(int(c)),
                        s.column_widths[c]);

    for (const ColourKey& k : kColourKeys)
        WriteIniInteger(sec, QString::fromLatin1(k.key), s.*k.member);

    for (int a = 0; a < kAxisCount; ++a) {
        const AxisSettings& axis = s.axes[size_t(a)];
        WriteIniFloat(sec, AxisKey(a, "low"), 2, axis.low);
        WriteIniFloat(sec, AxisKey(a, "high"), 2, axis.high);
        WriteIniFloat(sec, AxisKey(a, "ticks"), 2, axis.ticks);
        WriteIniBool(sec, AxisKey(a, "auto"), axis.automatic);
        WriteIniString(sec, AxisKey(a, "Form"), axis.format);
        WriteIniString(sec, AxisKey(a, "Title"), StripOneBracketPair(axis.title));
        WriteIniColor(sec, AxisKey(a, "Color"), axis.color);
        WriteIniFloat(sec, AxisKey(a, "IStart"), 2, axis.start);
        WriteIniFloat(sec, AxisKey(a, "IEnde"), 2, axis.end);
    }
    WriteIniRect(sec, QStringLiteral("Rand_V"), s.pre_run_margins.left, s.pre_run_margins.top,
                 s.pre_run_margins.right, s.pre_run_margins.bottom);
    WriteIniRect(sec, QStringLiteral("Rand_S"), s.trend_margins.left, s.trend_margins.top,
                 s.trend_margins.right, s.trend_margins.bottom);
}

QString StripOneBracketPair(QString title) {
    // Removes the first '[' and then the first ']', wherever they stand: "[[x]]" gives "[x]", and
    // "mV" stays "mV".
    const qsizetype open = title.indexOf(QLatin1Char('['));
    if (open >= 0) title.remove(open, 1);
    const qsizetype close = title.indexOf(QLatin1Char(']'));
    if (close >= 0) title.remove(close, 1);
    return title;
}

QString ShownAxisTitle(const QString& title) {
    // An empty title stays empty instead of showing "[]".
    return title.isEmpty() ? QString() : QLatin1Char('[') + title + QLatin1Char(']');
}

int FormatDecimals(const QString& format) {
    // Counts the '0' and '#' characters directly after the first '.', stopping at any other
    // character: "#,##0.0" gives 1, "0.00#" gives 3, and a format without '.' gives 0.
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    if (dot < 0) return 0;
    int decimals = 0;
    for (qsizetype i = dot + 1; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('0') && c != QLatin1Char('#')) break;
        ++decimals;
    }
    return decimals;
}

bool OptionalDecimals(const QString& format) {
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    // True only when a '#' stands after the point: "0.0#" gives true, and "#,##0.0" gives false
    // because its '#' characters come before the point.
    return dot >= 0 && format.indexOf(QLatin1Char('#'), dot) > dot;
}

veklib::ColorValue DeviceColor(const ChartSettings& s, int position) {
    const veklib::ColorValue own = s.device_colors[model::PositionIndex(position)];
    // A zero colour counts as none set, and the position takes the colour of its string.
    if (own != 0) return own;
    return s.string_colors[model::StringIndex(model::StringOfPosition(position))];
}

void SwitchEverythingOn(ChartSettings& s) {
    s.show_device.fill(true);
    s.show_string.fill(true);
    s.show_chart.fill(true);
    s.chart1_groups.fill(true);
    s.chart2_groups.fill(true);
    s.chart3_groups.fill(true);
    s.chart4_groups.fill(true);
    s.chart5_groups.fill(true);
}

std::span<bool> ChartGroups(ChartSettings& s, int chart) {
    // An unknown chart number gives an empty span, which GroupSwitch treats as switched off.
    switch (chart) {
    case 1:
        return s.chart1_groups;
    case 2:
        return s.chart2_groups;
    case 3:
        return s.chart3_groups;
    case 4:
        return s.chart4_groups;
    case 5:
        return s.chart5_groups;
    default:
        return {};
    }
}

std::span<const bool> ChartGroups(const ChartSettings& s, int chart) {
    // Reuses the mutable overload and hands its span out read-only.
    return ChartGroups(const_cast<ChartSettings&>(s), chart);
}

bool GroupSwitch(const ChartSettings& s, int chart, int group) {
    const std::span<const bool> groups = ChartGroups(s, chart);
    // A group of -1, or one beyond the chart's switches, counts as off.
    return group >= 0 && size_t(group) < groups.size() && groups[size_t(group)];
}

// A chart number outside 1 to kTrendCharts counts as off.
static bool ChartSwitch(const ChartSettings& s, int chart) {
    return chart >= 1 && chart <= kTrendCharts && s.show_chart[size_t(chart - 1)];
}

bool DeviceSeriesVisible(const ChartSettings& s, ChartKind kind, const DeviceSeriesKind& series,
                         int position) {
    // The pre-run chart uses pre_run_group, whose -1 makes the series invisible through
    // GroupSwitch.
    const int group = kind == ChartKind::Trend ? series.group : series.pre_run_group;
    // All three switches must be on: the position's own switch, its group in the series' chart,
    // and the chart itself.
    return s.show_device[model::PositionIndex(position)] && GroupSwitch(s, series.chart, group) &&
           ChartSwitch(s, series.chart);
}

// Uses the same three switches, with the string's switch in place of the position's.
bool StringSeriesVisible(const ChartSettings& s, const StringSeriesKind& series, int string) {
    return s.show_string[model::StringIndex(string)] &&
           GroupSwitch(s, series.chart, series.group) && ChartSwitch(s, series.chart);
}

bool PlantSeriesVisible(const ChartSettings& s, const PlantSeriesKind& series) {
    // A negative group marks the water temperature, which uses its own switch instead of a group
    // switch.
    const bool group =
        series.group < 0 ? s.show_water_temperature : GroupSwitch(s, series.chart, series.group);
    return group && ChartSwitch(s, series.chart);
}

bool LimitLineVisible(const ChartSettings& s) {
    // Uses group 1 of chart 4, which no device series in the table uses.
    return ChartSwitch(s, 4) && s.chart4_groups[1];
}

TimeRange PreRunTimeRange(double first_time, double controller_time) {
    static constexpr int kHours[] = {1, 2, 3, 6, 9, 12};
    // The end is the first of 1, 2, 3, 6, 9 or 12 hours after first_time that reaches
    // controller_time. With first_time 0 and controller_time 9000 s, 3600 and 7200 are skipped and
    // the range is {0, 10800}. Past twelve hours the range ends at controller_time.
    for (int hours : kHours) {
        const double end = first_time + hours * 3600.0;
        if (end >= controller_time) return {first_time, end};
    }
    return {first_time, controller_time};
}

} // namespace prx::charts
