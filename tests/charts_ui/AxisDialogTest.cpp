// The axis dialog on real charts: filling from an axis, the fields and sliders following
// each other, the skipped first run, the computed increment, a burst of edits applied
// once, the part of the chart height, and a bottom axis carrying its tab along. Also the
// two-handle slider under the mouse and the keyboard.

#include "../bench/StationHome.h"
#include "charts/AxisDialogRules.h"
#include "charts/ChartSettings.h"
#include "charts/ui/ColorPicker.h"
#include "charts/ui/RangeSlider.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "charts/ui/TFoSetupAx.h"
#include "common/TestSupport.h"
#include "model/TChartDaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::charts::ui {
namespace {

// The fixture starts a station home whose ini names 127.0.0.1. It builds the charts, switches
// everything on and sets chart 2's left axis to a manual range of 10 to 100 with an increment of 0
// and the title "mV". It applies these settings before creating the dialog and its Applied spy, so
// the plot already carries these values when a test opens the dialog.
class AxisDialog : public testing::Test {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\n"));
        ASSERT_TRUE(home_.Start());
        charts_ = std::make_unique<StationCharts>(data_, order_);
        // The plots get a real size, which the part-of-height test measures in pixels.
        charts_->TrendPage()->resize(1200, 900);
        SwitchEverythingOn(charts_->Settings());
        AxisSettings& a = Chart2Left();
        a.automatic = false;
        a.low = 10;
        a.high = 100;
        // An increment of 0 lets the charts compute one;
        // AnIncrementOfZeroShowsAndKeepsTheComputedOne checks what the dialog does with it.
        a.ticks = 0;
        a.title = QStringLiteral("mV");
        charts_->ApplyChartSettings();
        dialog_ = std::make_unique<TFoSetupAx>(*charts_);
        applied_ = std::make_unique<QSignalSpy>(dialog_.get(), &TFoSetupAx::Applied);
    }

    // Index 2 of Settings().axes is the entry these tests compare with Trend(2)'s left axis.
    AxisSettings& Chart2Left() { return charts_->Settings().axes[2]; }
    void Open(QCPAxis* axis, StationPlot* plot, std::function<void()> changed = {}) {
        // The dialog opens at 50, 60, which the first test checks. `changed` is handed on and
        // called when an edit is applied; the bottom-axis test uses it to sync its tab.
        dialog_->ShowAxisSetup(std::move(changed), plot, axis, 50, 60);
    }
    // The run that opening starts has passed (it is skipped).
    void WaitOpened() {
        // Once the timer is neither pending nor set to skip, the next edit starts a run that
        // really applies.
        ASSERT_TRUE(test::WaitFor([&] {
            return !dialog_->ChangeTimer().Pending() && !dialog_->ChangeTimer().SkipsNext();
        }));
    }
    template <class T>
    T* Find(const char* name) {
        T* child = dialog_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QDoubleSpinBox* Number(const char* name) { return Find<QDoubleSpinBox>(name); }
    RangeSlider* Slider(const char* name) { return Find<RangeSlider>(name); }

    test::StationHome home_;
    model::TChartDaten data_;
    model::TVersuchskopfDaten order_;
    std::unique_ptr<StationCharts> charts_;
    std::unique_ptr<TFoSetupAx> dialog_;
    std::unique_ptr<QSignalSpy> applied_;
};

// The value-field limits of -10000 to 50000 and the slider range of 0 to 200 are what
// ValueFieldLimits and ValueSliderFor give for 10 and 100.
TEST_F(AxisDialog, OpensFilledForTheAxisWithoutACloseBox) {
    StationPlot* plot = charts_->Trend(2);
    Open(plot->Left(), plot);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->isModal());
    EXPECT_FALSE(dialog_->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog_->pos(), QPoint(50, 60));
    // The title is shown in brackets, so "mV" becomes "[mV]" both here and in EdTitle.
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("[mV]"));
    EXPECT_DOUBLE_EQ(Number("EdNull")->value(), 10);
    EXPECT_DOUBLE_EQ(Number("EdHigh")->value(), 100);
    EXPECT_EQ(Number("EdNull")->minimum(), -10000);
    EXPECT_EQ(Number("EdNull")->maximum(), 50000);
    EXPECT_EQ(Find<QLineEdit>("EdTitle")->text(), QStringLiteral("[mV]"));
    EXPECT_FALSE(Find<QCheckBox>("Checkauto")->isChecked());
    RangeSlider* values = Slider("EDSkalenwerte");
    EXPECT_EQ(values->Minimum(), 0);
    EXPECT_EQ(values->Maximum(), 200);
    EXPECT_EQ(values->Lower(), 10);
    EXPECT_EQ(values->Upper(), 100);
    EXPECT_EQ(Find<QSpinBox>("EDPosO")->minimum(), 0);
    EXPECT_EQ(Find<QSpinBox>("EDPosO")->maximum(), 10);
    EXPECT_EQ(Find<QSpinBox>("EDPosU")->minimum(), 90);
    EXPECT_EQ(Find<QSpinBox>("EDPosU")->maximum(), 100);
    EXPECT_EQ(Slider("EDSkalenPos")->Lower(), 0);
    EXPECT_EQ(Slider("EDSkalenPos")->Upper(), 100);

    // "   zurück" closes it; whatever was applied stays.
    QTest::mouseClick(Find<QPushButton>("BitBtn2"), Qt::LeftButton);
    EXPECT_FALSE(dialog_->isVisible());
}

// The axis was set up with an increment of 0, so the field must show the charts' computed step
// instead.
TEST_F(AxisDialog, AnIncrementOfZeroShowsAndKeepsTheComputedOne) {
    StationPlot* plot = charts_->Trend(2);
    const double computed = charts_->ComputedIncrement(plot->Left());
    ASSERT_GT(computed, 0);
    Open(plot->Left(), plot);
    EXPECT_DOUBLE_EQ(Number("EDInc")->value(), computed);
    // Opening writes the computed step back into the settings.
    EXPECT_DOUBLE_EQ(Chart2Left().ticks, computed);
    // Kept on the axis: the labels keep that step when the range changes.
    Number("EdHigh")->setValue(1000);
    WaitOpened();
    Number("EdHigh")->setValue(1010);
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() == 1; }));
    EXPECT_DOUBLE_EQ(Chart2Left().ticks, computed);
}

// Automatic is ticked first to show that typing a value or moving the slider unticks it.
TEST_F(AxisDialog, AMinimumBelowTheSliderWidensItAndTheFieldsFollowTheSlider) {
    StationPlot* plot = charts_->Trend(2);
    Open(plot->Left(), plot);
    RangeSlider* values = Slider("EDSkalenwerte");
    QCheckBox* automatic = Find<QCheckBox>("Checkauto");
    automatic->setChecked(true);

    Number("EdNull")->setValue(-50);
    EXPECT_EQ(values->Minimum(), -50);
    EXPECT_EQ(values->Lower(), -50);
    EXPECT_EQ(values->Upper(), 100);
    EXPECT_FALSE(automatic->isChecked());
    // The slider counts whole units, so 450.6 is rounded to 451 for both its maximum and its upper
    // handle.
    Number("EdHigh")->setValue(450.6);
    EXPECT_EQ(values->Maximum(), 451);
    EXPECT_EQ(values->Upper(), 451);

    automatic->setChecked(true);
    // Moving the handles writes both fields back.
    values->SetHandles(20, 300);
    EXPECT_DOUBLE_EQ(Number("EdNull")->value(), 20);
    EXPECT_DOUBLE_EQ(Number("EdHigh")->value(), 300);
    EXPECT_FALSE(automatic->isChecked());

    // The position pair: 100 − end and 100 − start.
    Slider("EDSkalenPos")->SetHandles(8, 95);
    // The lower handle of 8 gives EDPosU 100 − 8 = 92, and the upper handle of 95 gives EDPosO 100
    // − 95 = 5.
    EXPECT_EQ(Find<QSpinBox>("EDPosU")->value(), 92);
    EXPECT_EQ(Find<QSpinBox>("EDPosO")->value(), 5);
    // EDPosO 3 moves only the upper handle, to 97; the lower handle keeps 8.
    Find<QSpinBox>("EDPosO")->setValue(3);
    EXPECT_EQ(Slider("EDSkalenPos")->Upper(), 97);
    EXPECT_EQ(Slider("EDSkalenPos")->Lower(), 8);
}

// The title edit lands in the skipped opening run, so the label stays "[mV]". The later format
// edit applies the new title and the "#,##0.0" format together, which shows one decimal.
TEST_F(AxisDialog, AnEditInTheFirstHalfSecondWaitsForTheNextEdit) {
    StationPlot* plot = charts_->Trend(2);
    Open(plot->Left(), plot);
    Find<QLineEdit>("EdTitle")->setText(QStringLiteral("Volt"));
    WaitOpened();
    EXPECT_EQ(applied_->count(), 0);
    EXPECT_EQ(plot->Left()->label(), QStringLiteral("[mV]"));

    Find<QLineEdit>("EdForm")->setText(QStringLiteral("#,##0.0"));
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() == 1; }));
    EXPECT_EQ(plot->Left()->label(), QStringLiteral("[Volt]"));
    EXPECT_EQ(Chart2Left().title, QStringLiteral("Volt"));
    EXPECT_EQ(plot->Left()->numberPrecision(), 1);
    // The pre-run twin shows the same axis.
    EXPECT_EQ(charts_->PreRun(2)->Left()->label(), QStringLiteral("[Volt]"));
}

// Eight edits arrive 100 ms apart; the run is skipped if the machine stalls near the delay. The
// last value, 100 + 10·8 = 180, must reach the settings, the plot and its pre-run twin in a single
// apply.
TEST_F(AxisDialog, ABurstOfEditsIsAppliedOnceHalfASecondAfterTheLast) {
    StationPlot* plot = charts_->Trend(2);
    Open(plot->Left(), plot);
    WaitOpened();
    QElapsedTimer since_last_edit;
    qint64 applied_after = -1;
    QObject::connect(dialog_.get(), &TFoSetupAx::Applied,
                     [&] { applied_after = since_last_edit.elapsed(); });
    for (int i = 1; i <= 8; ++i) {
        if (i > 1 && since_last_edit.elapsed() >= DelayedApply::kDelayMs - 50)
            GTEST_SKIP() << "the machine stalled between two edits";
        Number("EdHigh")->setValue(100 + 10 * i);
        since_last_edit.start();
        QTest::qWait(100);
        EXPECT_EQ(applied_->count(), 0) << "edit " << i;
    }
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() > 0; }));
    EXPECT_GE(applied_after, DelayedApply::kDelayMs);
    QTest::qWait(2 * DelayedApply::kDelayMs);
    EXPECT_EQ(applied_->count(), 1);
    EXPECT_DOUBLE_EQ(Chart2Left().high, 180);
    EXPECT_FALSE(Chart2Left().automatic);
    EXPECT_DOUBLE_EQ(plot->Left()->range().upper, 180);
    EXPECT_DOUBLE_EQ(charts_->PreRun(2)->Left()->range().upper, 180);
}

TEST_F(AxisDialog, AnAxisTakesItsPartOfTheChartHeight) {
    StationPlot* plot = charts_->Trend(2);
    Open(plot->Left(), plot);
    WaitOpened();
    // EDPosO sets the portion start and EDPosU its end, both in percent from the top of the frame.
    Find<QSpinBox>("EDPosO")->setValue(10);
    Find<QSpinBox>("EDPosU")->setValue(90);
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() == 1; }));
    EXPECT_DOUBLE_EQ(Chart2Left().start, 10);
    EXPECT_DOUBLE_EQ(Chart2Left().end, 90);
    // The axis shows 10 … 100 in the part from 10 % to 90 % of the frame's height.
    EXPECT_EQ(plot->Left()->range(), QCPRange(10, 100));
    plot->replot();
    const QRect frame = plot->Frame()->rect();
    const QRect part = plot->Left()->axisRect()->rect();
    // A tolerance of one pixel allows for rounding the percentages to pixels.
    EXPECT_NEAR(part.top(), frame.top() + 0.1 * frame.height(), 1);
    EXPECT_NEAR(part.top() + part.height(), frame.top() + 0.9 * frame.height(), 1);
    EXPECT_EQ(part.left(), frame.left());
    EXPECT_EQ(part.right(), frame.right());
    // Labels stay within the part.
    for (double tick : plot->Left()->tickVector()) {
        EXPECT_GE(tick, 10 - 1e-9);
        EXPECT_LE(tick, 100 + 1e-9);
    }
    // Opened again, the dialog shows the part's values, not the whole height's.
    Open(plot->Left(), plot);
    // Reopening reads the part's values back, not the span of the whole height.
    EXPECT_NEAR(Number("EdNull")->value(), 10, 0.005);
    EXPECT_NEAR(Number("EdHigh")->value(), 100, 0.005);
}

// Fifty samples with cycles 0, 10, …, 490 give the automatic bottom axis of chart 5 a data range
// to follow.
TEST_F(AxisDialog, ABottomAxisCarriesTheOtherChartsOfItsTab) {
    for (int i = 0; i < 50; ++i) {
        model::TDeviceValues v;
        v.vf_ende = 1.5;
        model::AppendDeviceValues(data_.kanaele[0], 4, 0, i * 10, 1.7e9 + i, v);
    }
    charts_->DrawTrendCharts();
    StationPlot* plot = charts_->Trend(5);
    charts_->SetCurrentChart(plot);
    charts_->SetCurrentAxis(plot->Bottom());
    int syncs = 0;
    // The callback counts calls and spreads the bottom axis to the other charts of the tab.
    Open(plot->Bottom(), plot, [&] {
        ++syncs;
        charts_->SyncBottomAxes();
    });
    EXPECT_TRUE(Find<QCheckBox>("Checkauto")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("EdTitle")->text(), QStringLiteral("[Zyklus]"));
    WaitOpened();
    Number("EdNull")->setValue(100);
    Number("EdHigh")->setValue(200);
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() == 1; }));
    EXPECT_EQ(syncs, 1);
    // All five trend charts must take the edited 100 to 200 range through that one sync.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(charts_->Trend(c)->Bottom()->range(), QCPRange(100, 200)) << c;

    // Automatic again: the tab follows its cycles.
    Find<QCheckBox>("Checkauto")->setChecked(true);
    // Ticking automatic is applied like any other edit, and the tab returns to the range of the
    // cycles, 0 to 490.
    ASSERT_TRUE(test::WaitFor([&] { return applied_->count() == 2; }));
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(charts_->Trend(c)->Bottom()->range(), QCPRange(0, 490)) << c;
}

// The keys are checked in order. Up and PageUp move the lower handle by 1 and then by the page
// step of 10. Right selects the upper handle, which Down lowers by 1. Home drives it down only to
// the lower handle, and End takes it to the maximum. Right changes no value, so six keys give five
// changes.
TEST(RangeSliderInput, KeyboardAndMouseMoveOneHandleNeverPastTheOther) {
    RangeSlider slider;
    slider.resize(30, 210);
    slider.SetRange(0, 100);
    slider.SetHandles(20, 80);
    QSignalSpy changes(&slider, &RangeSlider::HandlesChanged);

    QTest::keyClick(&slider, Qt::Key_Up);
    EXPECT_EQ(slider.Lower(), 21);
    slider.SetPageStep(10);
    QTest::keyClick(&slider, Qt::Key_PageUp);
    EXPECT_EQ(slider.Lower(), 31);
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Down);
    EXPECT_EQ(slider.Upper(), 79);
    QTest::keyClick(&slider, Qt::Key_Home); // the upper handle goes down to the lower one
    EXPECT_EQ(slider.Upper(), 31);
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.Upper(), 100);
    EXPECT_EQ(changes.count(), 5);

    // Dragging the lower handle from its place upwards past the upper one stops there.
    slider.SetHandles(0, 50);
    // The press at y 205 is near the bottom, where the lower handle at 0 sits. The move event is
    // built by hand so that it carries the held left button.
    const QPoint lower(15, 210 - 5);
    QTest::mousePress(&slider, Qt::LeftButton, {}, lower);
    QMouseEvent move(QEvent::MouseMove, QPointF(15, 5), slider.mapToGlobal(QPointF(15, 5)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &move);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(15, 5));
    EXPECT_EQ(slider.Lower(), 50);
    EXPECT_EQ(slider.Upper(), 50);

    // A press above both handles moves the upper one there.
    slider.SetHandles(10, 20);
    // On this 210-pixel height, y 105 is about the middle of 0 to 100, so the upper handle jumps
    // to 50 and the lower one stays at 10.
    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(15, 5 + 100));
    EXPECT_EQ(slider.Lower(), 10);
    EXPECT_EQ(slider.Upper(), 50);
}

} // namespace
} // namespace prx::charts::ui
