// The rules behind the chart setup and axis dialogs: what each check list item switches,
// how strings and devices follow each other, what "Abbrechen" puts back, the ranges of
// the axis dialog's sliders, the part of the chart height an axis takes, where the dialog
// opens and the delay that applies a burst of edits once.

#include "charts/ChartSetupRules.h"
#include "charts/AxisDialogRules.h"
#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::charts {
namespace {

TEST(ChartLists, EveryCurveItemSwitchesTheCurvesItNames) {
    struct Case {
        int chart;
        const char16_t* text;
        int group;
    };
    // The heat-sink and temperature groups: 0 maximum, 1 minimum, 2 heat-sink maximum,
    // 3 heat-sink minimum, 4 flow, 5 return.
    const Case cases[] = {
        {1, u"   - Temp A/B min", 1}, {1, u"   - Temp A/B max", 0},
        {1, u"   - Temp KK min", 3},  {1, u"   - Temp KK max", 2},
        {1, u"   - Temp Vorlauf", 4}, {1, u"   - Temp Rücklauf", 5},
        {2, u"   - Vf Anfang", 0},    {2, u"   - Vg", 4},
        {3, u"   - Delta tVm", 2},    {4, u"   - Vf_OT", 1},
        {4, u"   - Rth", 2},          {5, u"   - Durchfluss Strang", 2},
    };
    for (const Case& c : cases) {
        ChartSettings s;
        std::vector<bool> ticks(ChartListItems(c.chart).size(), false);
        ticks[0] = true;
        int row = -1;
        for (size_t i = 0; i < ChartListItems(c.chart).size(); ++i)
            if (QString::fromUtf16(ChartListItems(c.chart)[i].text) == QString::fromUtf16(c.text))
                row = int(i);
        ASSERT_GE(row, 0) << QString::fromUtf16(c.text).toStdString();
        ticks[size_t(row)] = true;
        TakeChartListTicks(ticks, c.chart, s);
        for (int g = 0; g < 6; ++g)
            EXPECT_EQ(GroupSwitch(s, c.chart, g), g == c.group)
                << QString::fromUtf16(c.text).toStdString() << " group " << g;
        EXPECT_TRUE(s.show_chart[size_t(c.chart - 1)]);
        // Filled back, the list shows the same ticks.
        EXPECT_EQ(ChartListTicks(s, c.chart), ticks);
    }
}

TEST(ChartLists, ItemTextsAreTheStationsOwn) {
    auto texts = [](int chart) {
        QStringList out;
        for (const ChartListItem& item : ChartListItems(chart))
            out << QString::fromUtf16(item.text);
        return out;
    };
    EXPECT_EQ(texts(1).first(), QStringLiteral("Temp"));
    EXPECT_EQ(texts(1).last(), QStringLiteral("   - Temp Extern"));
    EXPECT_EQ(texts(2), (QStringList{"Vf-Vm-Ig", "   - Vf Anfang", "   - Vf Ende", "   - Vm Anfang",
                                     "   - Vm Ende", "   - Vg"}));
    EXPECT_EQ(texts(3).first(), QStringLiteral("tV "));
    EXPECT_EQ(texts(4), (QStringList{"VF% - Rth", "   - Vf%", "   - Vf_OT", "   - Rth", ""}));
    EXPECT_EQ(texts(5), (QStringList{"Strang", "   - Strom", "   - Durchfluss Bt",
                                     "   - Durchfluss Strang"}));
}

TEST(ChartLists, AGroupStaysTickedOnlyWhileOneOfItsCurvesIs) {
    ChartSettings s;
    std::vector<bool> ticks = {true, false, false, false, false, false};
    TakeChartListTicks(ticks, 2, s);
    EXPECT_FALSE(ticks[0]);
    EXPECT_FALSE(s.show_chart[1]);
    // A curve ticked again leaves the group as the operator left it.
    ticks[3] = true;
    TakeChartListTicks(ticks, 2, s);
    EXPECT_FALSE(ticks[0]);
    EXPECT_FALSE(s.show_chart[1]);
    EXPECT_TRUE(s.chart2_groups[2]);

    // The external water temperature counts as a curve of chart 1; the empty item of
    // chart 4 does not count.
    std::vector<bool> chart1 = {true, false, false, false, false, false, false, true};
    TakeChartListTicks(chart1, 1, s);
    EXPECT_TRUE(chart1[0]);
    EXPECT_TRUE(s.show_water_temperature);
    std::vector<bool> chart4 = {true, false, false, false, true};
    TakeChartListTicks(chart4, 4, s);
    EXPECT_FALSE(chart4[0]);
}

TEST(StringsAndDevices, AStringCarriesItsDevicesAndADeviceTicksItsString) {
    model::PerPosition<bool> devices{};
    StringTickChanged(devices, 2, true);
    for (int p = 1; p <= 36; ++p)
        EXPECT_EQ(devices[size_t(p - 1)], p >= 13 && p <= 24) << p;
    StringTickChanged(devices, 2, false);
    for (bool on : devices)
        EXPECT_FALSE(on);

    model::PerString<bool> strings{};
    devices[13] = true; // device 14
    DeviceTickChanged(devices, strings);
    EXPECT_EQ(strings, (model::PerString<bool>{false, true, false}));
    // Unticking the device leaves the string ticked.
    devices[13] = false;
    DeviceTickChanged(devices, strings);
    EXPECT_TRUE(strings[1]);
}

TEST(SetupValues, CancelPutsBackTheDialogsValuesAndNothingElse) {
    ChartSettings start;
    ChartSettings now = start;
    now.device_colors[4] = 255;
    now.trend_panel = 0x123456;
    now.show_chart[2] = true;
    now.trend_margins.left = 7;
    now.show_water_temperature = true;
    now.axes[3].high = 999; // the axis dialog's, not this dialog's
    CopySetupValues(start, now);
    EXPECT_EQ(now.axes[3].high, 999);
    now.axes[3] = start.axes[3];
    EXPECT_EQ(now, start);
}

TEST(AxisDialog, SlidersFollowTheFieldsAndWiden) {
    EXPECT_EQ(ValueSliderFor(10, 100), (SliderState{0, 200, 10, 100}));
    EXPECT_EQ(ValueSliderFor(0.4, 2.6), (SliderState{0, 5, 0, 3}));
    // Negative ranges still hold both handles.
    EXPECT_EQ(ValueSliderFor(-20, -5), (SliderState{-20, -5, -20, -5}));
    // A minimum of −50 typed into a slider starting at 0 widens it.
    EXPECT_EQ(ValueSliderFollows({0, 200, 10, 100}, -50, 100), (SliderState{-50, 200, -50, 100}));
    EXPECT_EQ(ValueSliderFollows({0, 200, 10, 100}, 10, 350), (SliderState{0, 350, 10, 350}));
    // Seconds of a time axis beyond what a slider counts are held at its end.
    EXPECT_EQ(ValueSliderFor(1.7e9, 1.8e9).maximum, std::numeric_limits<int>::max());

    EXPECT_EQ(PositionSliderFor(5.2, 95.5), (SliderState{0, 100, 5, 95}));
    const AxisPortion p = PortionFromSlider(10, 97);
    EXPECT_EQ(p.start, 3);
    EXPECT_EQ(p.end, 90);

    EXPECT_EQ(IncrementShown(0, 25), 25);
    EXPECT_EQ(IncrementShown(10, 25), 10);

    const FieldLimits plain = ValueFieldLimits(0, 100);
    EXPECT_EQ(plain.minimum, -10000);
    EXPECT_EQ(plain.maximum, 50000);
    const FieldLimits cycles = ValueFieldLimits(120000, 2500000.5);
    EXPECT_EQ(cycles.minimum, -10000);
    EXPECT_EQ(cycles.maximum, 2500001);
}

TEST(AxisDialog, AnAxisFillsItsPartOfTheChartHeight) {
    const AxisPortion portion{10, 60};
    const ValueSpan whole = WholeHeightSpan({0, 100}, portion);
    // 100 units fill half the height: the whole height spans 200, 20 of them above.
    EXPECT_DOUBLE_EQ(whole.upper, 120);
    EXPECT_DOUBLE_EQ(whole.lower, -80);
    const ValueSpan part = PartSpan(whole, portion);
    EXPECT_DOUBLE_EQ(part.lower, 0);
    EXPECT_DOUBLE_EQ(part.upper, 100);
    // The whole height, and a part that makes no sense, change nothing.
    for (AxisPortion any : {AxisPortion{0, 100}, AxisPortion{50, 50}, AxisPortion{-5, 120}}) {
        const ValueSpan same = WholeHeightSpan({3, 7}, any);
        EXPECT_DOUBLE_EQ(same.lower, 3);
        EXPECT_DOUBLE_EQ(same.upper, 7);
    }
}

TEST(AxisDialog, OpensBesideTheClickAndStaysOnTheScreen) {
    const QSize dialog(300, 400);
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(AxisDialogPosition({100, 200}, dialog, false, screen), QPoint(120, 200));
    EXPECT_EQ(AxisDialogPosition({1000, 200}, dialog, true, screen), QPoint(690, 200));
    // Near the bottom it moves up until 20 pixels are left below it.
    EXPECT_EQ(AxisDialogPosition({100, 900}, dialog, false, screen), QPoint(120, 660));
    // Taller than the screen: its top stays on the screen; so do its sides.
    EXPECT_EQ(AxisDialogPosition({100, 300}, QSize(300, 2000), false, screen), QPoint(120, 0));
    EXPECT_EQ(AxisDialogPosition({200, 300}, dialog, true, screen), QPoint(0, 300));
    EXPECT_EQ(AxisDialogPosition({1800, 300}, dialog, false, screen), QPoint(1620, 300));
}

TEST(AxisDialog, ABurstOfEditsIsAppliedOnceHalfASecondAfterTheLast) {
    DelayedApply delay;
    QSignalSpy applied(&delay, &DelayedApply::ApplyDue);
    // Opening counts as the first run, which is skipped.
    delay.Opened();
    delay.Restart();
    ASSERT_TRUE(test::WaitFor([&] { return !delay.Pending(); }));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(delay.SkipsNext());

    // Ten edits 100 ms apart: nothing is applied while they come.
    QElapsedTimer since_last_edit;
    for (int i = 0; i < 10; ++i) {
        if (i > 0 && since_last_edit.elapsed() >= DelayedApply::kDelayMs - 50)
            GTEST_SKIP() << "the machine stalled between two edits";
        delay.Restart();
        since_last_edit.start();
        QTest::qWait(100);
        EXPECT_EQ(applied.count(), 0) << "edit " << i;
    }
    qint64 applied_after = -1;
    QObject::connect(&delay, &DelayedApply::ApplyDue,
                     [&] { applied_after = since_last_edit.elapsed(); });
    ASSERT_TRUE(test::WaitFor([&] { return applied.count() > 0; }));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_GE(applied_after, DelayedApply::kDelayMs);
    // And nothing more comes after it.
    QTest::qWait(2 * DelayedApply::kDelayMs);
    EXPECT_EQ(applied.count(), 1);
}

} // namespace
} // namespace prx::charts
