// The chart settings in a real settings file: defaults of a new station, the round trip,
// the forms keys are written in, titles with brackets, colours, and the visibility rules.

#include "charts/ChartSettings.h"
#include "../bench/StationHome.h"
#include "veklib/Settings.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace prx::charts {
namespace {

class ChartSettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // Every test starts the station home on a settings file with a [PRX412] section and an IP
        // address.
        home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\n") + extra_);
        ASSERT_TRUE(home_.Start());
    }
    void Restart(const QString& ini) {
        // Cached settings are dropped first, so the next load reads the newly written file.
        veklib::DiscardSettings();
        home_.WriteIni(ini);
    }

    test::StationHome home_;
    QString extra_;
};

TEST_F(ChartSettingsFile, NewStationShowsNoChartButEveryPositionAndLoadSaveChangesNothing) {
    ChartSettings s;
    // A new station's defaults: no chart or group switched on, every position shown.
    LoadChartSettings(s);
    for (bool on : s.show_chart)
        EXPECT_FALSE(on);
    for (bool on : s.chart1_groups)
        EXPECT_FALSE(on);
    for (bool on : s.show_string)
        EXPECT_FALSE(on);
    for (bool on : s.show_device)
        EXPECT_TRUE(on);
    EXPECT_TRUE(s.use_stairs);
    EXPECT_EQ(s.axes[0].start, 5.2);
    EXPECT_EQ(s.axes[6].format, QStringLiteral("#,##0.0"));
    EXPECT_EQ(s.trend_panel, 16777088);

    // The first start wrote every key in the form a save writes it.
    const QString after_load = home_.ReadIni();
    // The first load already wrote the keys, numbers with a decimal comma and two decimals.
    EXPECT_TRUE(after_load.contains(QStringLiteral("Axis_01IStart=5,20")));
    EXPECT_TRUE(after_load.contains(QStringLiteral("Axis_07Title=%")));
    EXPECT_TRUE(after_load.contains(QStringLiteral("Farbe_Pruefling_36=") +
                                    veklib::ColorToText(DefaultDeviceColor(36))));
    SaveChartSettings(s);
    // Comparing as std::string gives a readable difference on failure; saving the loaded defaults
    // must not change a byte.
    EXPECT_EQ(home_.ReadIni().toStdString(), after_load.toStdString());

    // A second load and save cycle gives the same file and equal settings.
    ChartSettings again;
    LoadChartSettings(again);
    SaveChartSettings(again);
    EXPECT_EQ(home_.ReadIni(), after_load);
    EXPECT_EQ(again, s);
}

TEST_F(ChartSettingsFile, EveryValueSurvivesSaveAndLoad) {
    ChartSettings s;
    s.use_stairs = false;
    s.string_colors = {veklib::RgbColor(255, 0, 0), veklib::RgbColor(0, 128, 0), 0x123456};
    s.device_colors[4] = veklib::RgbColor(0, 0, 255);
    s.show_device[7] = false;
    s.show_string[2] = true;
    s.show_chart[3] = true;
    s.chart2_groups[4] = true;
    s.chart5_groups[0] = true;
    s.total_current_color = 255;
    s.pre_run_wall = 0x00FF00;
    s.axes[3] = AxisSettings{-12.25,
                             17.5,
                             2.5,
                             false,
                             QStringLiteral("#,##0.00"),
                             QStringLiteral("V"),
                             veklib::RgbColor(0, 0, 255),
                             10,
                             90};
    s.trend_margins = {1, 2, 3, 4};
    s.column_widths = {80, 120};
    SaveChartSettings(s);

    ChartSettings read;
    // Starting widths are zeroed, so a match must come from the file.
    read.column_widths = {0, 0};
    LoadChartSettings(read);
    EXPECT_EQ(read, s);
    // The external water temperature switch lives only for the run.
    s.show_water_temperature = true;
    SaveChartSettings(s);
    ChartSettings fresh;
    fresh.column_widths = {0, 0};
    LoadChartSettings(fresh);
    EXPECT_FALSE(fresh.show_water_temperature);
}

TEST_F(ChartSettingsFile, StoredFormsAreReadAsOlderStationsWroteThem) {
    // Older forms: a bracketed title, colour names, a plain number, the key "low" and "ja" for
    // true.
    Restart(QStringLiteral("[CHARTSETTINGS]\r\nAxis_03Title=[mV]\r\nAxis_04Title=mA\r\n"
                           "Farbe_Strang_2=clRed\r\nFarbe_Pruefling_13=clBlack\r\n"
                           "Farbe_Pruefling_14=clLime\r\nFarbe_ISum=255\r\n"
                           "Axis_01low=-5,5\r\nAnzeigen_Chart_3=ja\r\n"));
    ChartSettings s;
    LoadChartSettings(s);
    // The brackets are stripped on load, and ShownAxisTitle puts them back for display, also
    // around a title stored without them.
    EXPECT_EQ(s.axes[2].title, QStringLiteral("mV"));
    EXPECT_EQ(ShownAxisTitle(s.axes[2].title), QStringLiteral("[mV]"));
    EXPECT_EQ(ShownAxisTitle(s.axes[3].title), QStringLiteral("[mA]"));
    // Position 13 belongs to string 2; its clBlack means it takes the string colour clRed.
    EXPECT_EQ(DeviceColor(s, 13), veklib::RgbColor(255, 0, 0));
    EXPECT_EQ(DeviceColor(s, 14), veklib::RgbColor(0, 255, 0));
    EXPECT_EQ(DeviceColor(s, 1), 0); // string 1 left black
    EXPECT_EQ(s.total_current_color, 255);
    EXPECT_EQ(s.axes[0].low, -5.5);
    EXPECT_TRUE(s.show_chart[2]);
    SaveChartSettings(s);
    // Saving writes the new forms: the title without brackets and two decimals.
    EXPECT_TRUE(home_.ReadIni().contains(QStringLiteral("Axis_03Title=mV\r\n")));
    EXPECT_TRUE(home_.ReadIni().contains(QStringLiteral("Axis_01low=-5,50\r\n")));
}

// WCAG contrast of two colours: 1 (equal) up to 21 (black on white).
double Contrast(veklib::ColorValue a, veklib::ColorValue b) {
    // Relative luminance of an sRGB colour: each channel is linearised and weighted, red from bits
    // 16 to 23, green from 8 to 15, blue from 0 to 7.
    auto luminance = [](veklib::ColorValue c) {
        const std::uint32_t rgb = veklib::ColorToRgb(c);
        auto channel = [](std::uint32_t v) {
            const double x = double(v & 0xFF) / 255;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 added to both sides is what makes black on white give 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Euclidean distance in RGB over 0 to 255 per channel; black to white is about 441.7.
double Distance(veklib::ColorValue a, veklib::ColorValue b) {
    const std::uint32_t x = veklib::ColorToRgb(a);
    const std::uint32_t y = veklib::ColorToRgb(b);
    double sum = 0;
    for (int shift : {0, 8, 16}) {
        const double d = double((x >> shift) & 0xFF) - double((y >> shift) & 0xFF);
        sum += d * d;
    }
    return std::sqrt(sum);
}

// CIE76 colour difference: the distance of two colours in CIELAB (D65), about 2.3 where
// a reader just notices a difference.
double DeltaE(veklib::ColorValue a, veklib::ColorValue b) {
    // sRGB is linearised, taken to XYZ scaled by the D65 white, then to L*, a*, b*.
    auto lab = [](veklib::ColorValue c) {
        const std::uint32_t rgb = veklib::ColorToRgb(c);
        auto linear = [](std::uint32_t v) {
            const double x = double(v & 0xFF) / 255;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        const double r = linear(rgb >> 16), g = linear(rgb >> 8), bl = linear(rgb);
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // Below 0.008856 a straight line replaces the cube root, keeping f continuous near black.
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a);
    const auto q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

// A chart may show all 36 positions at once: any two default colours are far apart.
TEST(DefaultColours, AnyTwoPositionsOfOneChartAreToldApartAtAGlance) {
    double smallest = 1000;
    // Every unordered pair of positions, 630 of them, is compared.
    for (int p = 1; p <= model::kPositionCount; ++p)
        for (int q = p + 1; q <= model::kPositionCount; ++q)
            smallest = std::min(smallest, DeltaE(DefaultDeviceColor(p), DefaultDeviceColor(q)));
    // The closest default pair must still be 30 apart, far above the 2.3 of a just noticeable
    // difference.
    EXPECT_GE(smallest, 30.0);
    // The pair the operators could not tell apart before: pure blue and a blue a hair redder.
    EXPECT_LT(DeltaE(veklib::RgbColor(0, 0, 255), veklib::RgbColor(42, 0, 255)), 3.0);
}

TEST_F(ChartSettingsFile, ANewStationGetsColoursAnOperatorCanTellApart) {
    ChartSettings s;
    LoadChartSettings(s);
    // plain is default-constructed, so the backgrounds are the built-in ones, not values from the
    // file.
    const ChartSettings plain;
    const veklib::ColorValue backgrounds[] = {plain.trend_wall, plain.trend_panel,
                                              plain.pre_run_wall, plain.pre_run_panel,
                                              plain.calibration_wall};
    // Each string colour must be its default, at least 100 from the other string colours, and at
    // least 3:1 against every background.
    for (int st = 1; st <= model::kStringCount; ++st) {
        const veklib::ColorValue string_colour = s.string_colors[model::StringIndex(st)];
        EXPECT_EQ(string_colour, DefaultStringColor(st));
        for (int other = st + 1; other <= model::kStringCount; ++other)
            EXPECT_GT(Distance(string_colour, s.string_colors[model::StringIndex(other)]), 100);
        for (veklib::ColorValue background : backgrounds)
            EXPECT_GE(Contrast(string_colour, background), 3.0) << st;
        // String st owns positions 12·(st−1)+1 to 12·st; string 2, for example, owns 13 to 24.
        for (int p = 12 * (st - 1) + 1; p <= 12 * st; ++p) {
            const veklib::ColorValue colour = DeviceColor(s, p);
            // A new station stores each position's colour explicitly, so the stored value already
            // equals the shown one.
            EXPECT_EQ(s.device_colors[model::PositionIndex(p)], colour) << p;
            for (veklib::ColorValue background : backgrounds)
                EXPECT_GE(Contrast(colour, background), 3.0) << p;
            for (int q = p + 1; q <= 12 * st; ++q)
                EXPECT_GT(Distance(colour, DeviceColor(s, q)), 50) << p << ' ' << q;
        }
    }
    EXPECT_NE(s.total_current_color, 0);
    // Written at once: the next start reads the same colours from the file.
    const QString ini = home_.ReadIni();
    // The defaults are written on the first load, and a second load reads them back without
    // changing the file.
    EXPECT_TRUE(ini.contains(QStringLiteral("Farbe_Strang_2=") +
                             veklib::ColorToText(DefaultStringColor(2))));
    ChartSettings again;
    LoadChartSettings(again);
    EXPECT_EQ(again.device_colors, s.device_colors);
    EXPECT_EQ(home_.ReadIni(), ini);
}

TEST_F(ChartSettingsFile, AFileWithColourKeysKeepsItsColoursAndBlackMeansTheString) {
    Restart(QStringLiteral("[CHARTSETTINGS]\r\nFarbe_Strang_1=clRed\r\n"
                           "Farbe_Pruefling_02=clBlue\r\n"));
    ChartSettings s;
    LoadChartSettings(s);
    // Colour keys present in the file keep their colours.
    EXPECT_EQ(DeviceColor(s, 1), veklib::RgbColor(255, 0, 0));
    EXPECT_EQ(DeviceColor(s, 2), veklib::RgbColor(0, 0, 255));
    EXPECT_EQ(s.string_colors[1], 0); // as before: a missing key is black
    EXPECT_EQ(s.total_current_color, 0);
    // With colour keys in the file, no defaults are filled in: position 3's default is not
    // written.
    EXPECT_FALSE(home_.ReadIni().contains(QStringLiteral("Farbe_Pruefling_03=") +
                                          veklib::ColorToText(DefaultDeviceColor(3))));
}

TEST(ChartTitles, OnePairOfBracketsGoes) {
    // Only one bracket pair goes, and a lone closing bracket is dropped too ("K/KW]" gives
    // "K/KW").
    const std::pair<const char*, const char*> cases[] = {
        {"[mV]", "mV"}, {"mV", "mV"}, {"[[mV]]", "[mV]"}, {"", ""}, {"K/KW]", "K/KW"}};
    for (const auto& [stored, held] : cases)
        EXPECT_EQ(StripOneBracketPair(QString::fromUtf8(stored)), QString::fromUtf8(held))
            << stored;
    EXPECT_EQ(ShownAxisTitle(QString()), QString());
    // FormatDecimals counts the places after the point; OptionalDecimals is true only when those
    // places are '#'.
    EXPECT_EQ(FormatDecimals(QStringLiteral("#,##0")), 0);
    EXPECT_EQ(FormatDecimals(QStringLiteral("#,##0.0")), 1);
    EXPECT_EQ(FormatDecimals(QStringLiteral("#,##0.###")), 3);
    EXPECT_TRUE(OptionalDecimals(QStringLiteral("#,##0.###")));
    EXPECT_FALSE(OptionalDecimals(QStringLiteral("#,##0.00")));
    EXPECT_FALSE(OptionalDecimals(QStringLiteral("#,##0")));
}

// change is applied after everything is switched on; series indexes kDeviceSeries.
struct VisibilityCase {
    const char* name;
    void (*change)(ChartSettings&);
    ChartKind kind;
    size_t series; // index in kDeviceSeries
    int position;
    bool shown;
};

TEST(ChartVisibility, APositionSeriesNeedsPositionGroupAndChart) {
    const VisibilityCase cases[] = {
        {"all on", [](ChartSettings&) {}, ChartKind::Trend, 0, 1, true},
        {"position off", [](ChartSettings& s) { s.show_device[0] = false; }, ChartKind::Trend, 0, 1,
         false},
        {"other position off", [](ChartSettings& s) { s.show_device[1] = false; }, ChartKind::Trend,
         0, 1, true},
        {"chart off", [](ChartSettings& s) { s.show_chart[0] = false; }, ChartKind::PreRun, 0, 1,
         false},
        {"group off", [](ChartSettings& s) { s.chart1_groups[0] = false; }, ChartKind::Trend, 2, 1,
         false},
        {"heat sink max trend follows group 2",
         [](ChartSettings& s) { s.chart1_groups[2] = false; }, ChartKind::Trend, 4, 1, false},
        {"heat sink max pre-run follows group 0",
         [](ChartSettings& s) { s.chart1_groups[2] = false; }, ChartKind::PreRun, 4, 1, true},
        {"heat sink min pre-run off with group 1",
         [](ChartSettings& s) { s.chart1_groups[1] = false; }, ChartKind::PreRun, 5, 1, false},
        {"gate voltage off", [](ChartSettings& s) { s.chart2_groups[4] = false; }, ChartKind::Trend,
         10, 5, false},
        {"both Rth with group 2", [](ChartSettings& s) { s.chart4_groups[2] = false; },
         ChartKind::Trend, 16, 5, false},
        {"device flow", [](ChartSettings& s) { s.chart5_groups[1] = false; }, ChartKind::Trend, 17,
         36, false},
    };
    for (const VisibilityCase& c : cases) {
        ChartSettings s;
        // Each case starts with every switch on, so its one change alone decides the result.
        SwitchEverythingOn(s);
        c.change(s);
        EXPECT_EQ(DeviceSeriesVisible(s, c.kind, kDeviceSeries[c.series], c.position), c.shown)
            << c.name;
    }
}

TEST(ChartVisibility, StringPlantAndLimitLineSwitches) {
    ChartSettings s;
    SwitchEverythingOn(s);
    EXPECT_TRUE(StringSeriesVisible(s, kStringSeries[0], 2));
    s.show_string[1] = false;
    EXPECT_FALSE(StringSeriesVisible(s, kStringSeries[0], 2));
    // chart1 group 5 hides kStringSeries[1] but not kStringSeries[2].
    s.chart1_groups[5] = false;
    EXPECT_FALSE(StringSeriesVisible(s, kStringSeries[1], 1));
    EXPECT_TRUE(StringSeriesVisible(s, kStringSeries[2], 1));

    EXPECT_FALSE(PlantSeriesVisible(s, kPlantSeries[0])); // water: its own switch, off
    s.show_water_temperature = true;
    EXPECT_TRUE(PlantSeriesVisible(s, kPlantSeries[0]));
    s.show_chart[0] = false;
    EXPECT_FALSE(PlantSeriesVisible(s, kPlantSeries[0]));
    // The second plant series ignores show_chart[0] and follows chart5 group 0.
    EXPECT_TRUE(PlantSeriesVisible(s, kPlantSeries[1]));
    s.chart5_groups[0] = false;
    EXPECT_FALSE(PlantSeriesVisible(s, kPlantSeries[1]));

    // The limit line needs both chart4 group 1 and chart 3.
    EXPECT_TRUE(LimitLineVisible(s));
    s.chart4_groups[1] = false;
    EXPECT_FALSE(LimitLineVisible(s));
    s.chart4_groups[1] = true;
    s.show_chart[3] = false;
    EXPECT_FALSE(LimitLineVisible(s));
    // A calibration curve needs only its position.
    s.show_device[3] = false;
    EXPECT_FALSE(CalibrationCurveVisible(s, 4));
    EXPECT_TRUE(CalibrationCurveVisible(s, 5));
}

TEST(PreRunTime, RangeEndsAtTheNextStepThatReachesTheControllerTime) {
    // t0 is in seconds, and each case gives elapsed and expected end in hours, scaled by 3600.
    const double t0 = 1'700'000'000;
    const std::pair<double, double> cases[] = {
        {0, 1}, {0.5, 1}, {1, 1}, {1.01, 2}, {2.5, 3}, {5, 6}, {8.9, 9}, {11, 12}, {12, 12},
    };
    for (const auto& [elapsed_h, end_h] : cases) {
        // The end is the first step at or above the elapsed time and never below one hour: 5 h
        // ends at 6 h, 11 h at 12 h, while 1 h and 12 h end on themselves.
        const TimeRange r = PreRunTimeRange(t0, t0 + elapsed_h * 3600);
        EXPECT_EQ(r.lower, t0);
        EXPECT_EQ(r.upper, t0 + end_h * 3600) << elapsed_h;
    }
    // Past 12 h the range ends exactly at the controller time.
    EXPECT_EQ(PreRunTimeRange(t0, t0 + 13 * 3600).upper, t0 + 13 * 3600);
}

} // namespace
} // namespace prx::charts
