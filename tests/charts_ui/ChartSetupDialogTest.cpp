// "Auswahl Grafiken und Prüflinge" as the operator uses it: the chart lists and their
// groups, strings and devices following each other, one redraw per edit, "OK" keeping
// and "Abbrechen" restoring every value, colours chosen from the list or "Andere...".

#include "charts/ChartSettings.h"
#include "charts/ui/ColorPicker.h"
#include "charts/ui/TFoSetupCharts.h"
#include "common/TestSupport.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace prx::charts::ui {
namespace {

// Fixture holding one TFoSetupCharts dialog, the ChartSettings it edits and a count of redraw
// callbacks; each test drives the dialog from inside Run and then checks both the widgets and
// values_.
class ChartSetupDialog : public testing::Test {
protected:
    template <class T>
    T* Find(const char* name) {
        // A missing child records a failure but still returns null, so callers that use the
        // pointer assert on it first, as the spin box and picker loops do.
        T* child = dialog_.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QListWidget* List(const char* name) { return Find<QListWidget>(name); }
    static bool Ticked(QListWidget* list, int row) {
        // Rows are zero-based and item(row) must exist; there is no bounds check here.
        return list->item(row)->checkState() == Qt::Checked;
    }
    static void Tick(QListWidget* list, int row, bool on) {
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    // Runs the dialog with `script` acting inside it; the script must close it.
    void Run(const std::function<void()>& script) {
        // The script is queued on a zero-delay timer so it runs after ShowChartSetup has shown the
        // dialog, not before.
        QTimer::singleShot(0, &dialog_, [this, script] {
            script();
            // A script that failed half-way leaves no dialog open behind it.
            dialog_.CloseWith(TFoSetupCharts::Result::Cancel);
        });
        // The callback is the dialog's redraw hook; each call bumps previews_, which Edit counts.
        dialog_.ShowChartSetup([this] { ++previews_; }, values_);
    }
    // One edit and the single redraw it causes.
    void Edit(const std::function<void()>& edit) {
        // Edit waits until at least one redraw arrives, then waits 20 ms more so that a second,
        // late redraw would break the exact count below. The ASSERT leaves only Edit, not the
        // enclosing script.
        const int before = previews_;
        edit();
        ASSERT_TRUE(test::WaitFor([&] { return previews_ > before; }));
        QTest::qWait(20);
        EXPECT_EQ(previews_, before + 1);
    }

    TFoSetupCharts dialog_;
    ChartSettings values_;
    // Counts across every Run of a test, since the dialog and fixture live for the whole test.
    int previews_ = 0;
};

TEST_F(ChartSetupDialog, HasNoCloseBoxAndShowsTheStationsTexts) {
    // Without a close box, the dialog is closed through its buttons or CloseWith.
    EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dialog_.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(dialog_.isModal());
    EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("Auswahl Grafiken und Prüflinge"));
    EXPECT_EQ(Find<QPushButton>("BitBtn2")->text(), QStringLiteral("OK"));
    EXPECT_EQ(Find<QPushButton>("BitBtn1")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(Find<QCheckBox>("BTAll")->text(), QStringLiteral("Alle"));
    // The device list has 36 rows, and row 12 shows "13": row indices are zero-based while device
    // numbers start at 1.
    EXPECT_EQ(List("BTAuswahl")->count(), 36);
    EXPECT_EQ(List("BTAuswahl")->item(12)->text(), QStringLiteral("13"));
    EXPECT_EQ(List("Chart2")->item(0)->text(), QStringLiteral("Vf-Vm-Ig"));
    for (const char* name : {"EDVLeft", "EDVTop", "EDVRight", "EDVBottom", "EDSLeft", "EDSTop",
                             "EDSRight", "EDSBottom"}) {
        QSpinBox* spin = Find<QSpinBox>(name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), 0);
        EXPECT_EQ(spin->maximum(), 20);
    }
    // The loop checks that every colour picker ends in "Andere..." and lists named colours such as
    // "Red".
    for (const char* name :
         {"EdCol_S1", "EdCol_S3", "EdCol_01", "EdCol_36", "EdCol_ISUm", "EdCol_Tempex", "EDCol_V",
          "EDCol_VB", "EDCol_W", "EDCol_WB", "EDCol_E", "EDCOL_EB"}) {
        ColorPicker* picker = Find<ColorPicker>(name);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->itemText(picker->count() - 1), QStringLiteral("Andere..."));
        EXPECT_GE(picker->findText(QStringLiteral("Red")), 0);
    }
}

TEST_F(ChartSetupDialog, UntickingEveryCurveUnticksTheGroupAndTickingOneDoesNotTickItAgain) {
    // Row 0 of Chart2 is the group entry "Vf-Vm-Ig" and rows 1 to 5 are its curves. Row r
    // corresponds to chart2_groups[r - 1], so ticking row 3 sets index 2.
    values_.show_chart[1] = true;
    values_.chart2_groups.fill(true);
    Run([this] {
        QListWidget* chart2 = List("Chart2");
        ASSERT_TRUE(Ticked(chart2, 0));
        for (int row = 1; row <= 5; ++row)
            Edit([&] { Tick(chart2, row, false); });
        EXPECT_FALSE(Ticked(chart2, 0));
        EXPECT_FALSE(values_.show_chart[1]);
        Edit([&] { Tick(chart2, 3, true); });
        EXPECT_FALSE(Ticked(chart2, 0));
        EXPECT_FALSE(values_.show_chart[1]);
        EXPECT_TRUE(values_.chart2_groups[2]);
        QTest::mouseClick(Find<QPushButton>("BitBtn2"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog_.LastResult(), TFoSetupCharts::Result::Ok);
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_FALSE(values_.show_chart[1]);
    // Only index 2 is left set, by the tick of row 3 after every curve was cleared.
    EXPECT_EQ(values_.chart2_groups, (std::array<bool, 5>{false, false, true, false, false}));
}

TEST_F(ChartSetupDialog, AStringCarriesItsDevicesAndADeviceTicksItsString) {
    values_.show_device.fill(false);
    Run([this] {
        QListWidget* strings = List("Strangauswahl");
        QListWidget* devices = List("BTAuswahl");
        // String row 1 is the second string. Its devices are 13 to 24, which are rows 12 to 23,
        // twelve per string.
        Edit([&] { Tick(strings, 1, true); });
        for (int p = 1; p <= 36; ++p)
            EXPECT_EQ(Ticked(devices, p - 1), p >= 13 && p <= 24) << p;
        EXPECT_TRUE(values_.show_device[12]);
        Edit([&] { Tick(strings, 1, false); });
        for (int p = 1; p <= 36; ++p)
            EXPECT_FALSE(Ticked(devices, p - 1)) << p;
        EXPECT_FALSE(values_.show_string[1]);

        // Row 13 is device 14, inside string 2's range. Ticking it ticks that string but not the
        // neighbouring devices 13 and 15.
        Edit([&] { Tick(devices, 13, true); }); // device 14
        EXPECT_TRUE(Ticked(strings, 1));
        EXPECT_FALSE(Ticked(devices, 12));
        EXPECT_FALSE(Ticked(devices, 14));
        EXPECT_TRUE(values_.show_string[1]);
        // Unticking it leaves the string ticked.
        Edit([&] { Tick(devices, 13, false); });
        EXPECT_TRUE(Ticked(strings, 1));

        // "Alle" ticks 39 items and redraws once.
        Edit([&] { Find<QCheckBox>("BTAll")->setChecked(true); });
        for (int p = 0; p < 36; ++p)
            EXPECT_TRUE(Ticked(devices, p));
        for (int s = 0; s < 3; ++s)
            EXPECT_TRUE(Ticked(strings, s));
        Edit([&] { Find<QCheckBox>("BTAll")->setChecked(false); });
        for (bool on : values_.show_device)
            EXPECT_FALSE(on);
        for (bool on : values_.show_string)
            EXPECT_FALSE(on);
        dialog_.CloseWith(TFoSetupCharts::Result::Ok);
    });
}

TEST_F(ChartSetupDialog, CancelPutsBackEveryValueChangedDuringThePreview) {
    values_.show_chart[0] = true;
    values_.chart1_groups[0] = true;
    // Index 4 is device 5, shown by EdCol_05. The copy in start is compared whole after Cancel,
    // using ChartSettings equality.
    values_.device_colors[4] = veklib::RgbColor(0, 128, 0);
    const ChartSettings start = values_;
    Run([this] {
        ColorPicker* device5 = Find<ColorPicker>("EdCol_05");
        EXPECT_EQ(device5->currentText(), QStringLiteral("Green"));
        Edit([&] { emit device5->activated(device5->findText(QStringLiteral("Red"))); });
        EXPECT_EQ(values_.device_colors[4], veklib::RgbColor(255, 0, 0));

        // "Andere..." asks for any colour; the colour is shown as an entry of its own.
        ColorPicker* panel = Find<ColorPicker>("EDCol_WB");
        // The callback set here answers the "Andere..." question, so the picked colour is 0x123456
        // whatever colour is passed in.
        panel->SetOtherColorQuestion(
            [](veklib::ColorValue) { return veklib::ColorValue(0x123456); });
        Edit([&] { emit panel->activated(panel->findText(ColorPicker::kOtherText)); });
        EXPECT_EQ(values_.trend_panel, 0x123456);
        EXPECT_EQ(panel->Color(), 0x123456);
        EXPECT_EQ(panel->currentText(), veklib::ColorToText(0x123456));

        Edit([&] { Find<QSpinBox>("EDSLeft")->setValue(12); });
        EXPECT_EQ(values_.trend_margins.left, 12);
        // Row 7 of Chart1 maps to show_water_temperature, not to a group entry.
        Edit([&] { Tick(List("Chart1"), 7, true); }); // "   - Temp Extern"
        EXPECT_TRUE(values_.show_water_temperature);
        Edit([&] { Find<QCheckBox>("BTAll")->setChecked(true); });
        QTest::mouseClick(Find<QPushButton>("BitBtn1"), Qt::LeftButton);
    });
    EXPECT_EQ(dialog_.LastResult(), TFoSetupCharts::Result::Cancel);
    EXPECT_EQ(values_, start);

    // Opened again, it shows the restored values.
    Run([this] {
        EXPECT_EQ(Find<ColorPicker>("EdCol_05")->currentText(), QStringLiteral("Green"));
        EXPECT_EQ(Find<QSpinBox>("EDSLeft")->value(), 0);
        EXPECT_FALSE(Ticked(List("Chart1"), 7));
        dialog_.CloseWith(TFoSetupCharts::Result::Ok);
    });
}

TEST_F(ChartSetupDialog, ClosingAsOkKeepsAnEditNotYetRedrawn) {
    Run([this] {
        // The edit and the close in one go, before the event loop could redraw.
        Find<QSpinBox>("EDVBottom")->setValue(9);
        dialog_.CloseWith(TFoSetupCharts::Result::Ok);
    });
    EXPECT_EQ(values_.pre_run_margins.bottom, 9);
}

} // namespace
} // namespace prx::charts::ui
