#pragma once
// The axis dialog: range, increment, automatic scaling, number format, title, colour and
// the part of the chart height of the one axis the operator clicked. It opens beside the
// click and stays open while the operator works with the charts; each burst of edits is
// applied to the axis half a second after the last one. There is no cancel: what was
// applied stays. The window is created once, is not modal and has no close box.

#include "charts/AxisDialogRules.h"
#include "charts/ChartSettings.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QCheckBox;
class QCPAxis;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace prx::charts::ui {

class ColorPicker;
class RangeSlider;
class StationCharts;
class StationPlot;

class TFoSetupAx : public QDialog {
    Q_OBJECT
public:
    TFoSetupAx(StationCharts& charts, QWidget* parent = nullptr);

    // Fills the dialog for `axis` of `plot`, places it at (left, top) on the screen and
    // shows it; returns at once. `changed` runs after each applied edit (may be empty).
    // Asked again while open, it is filled for the new axis.
    void ShowAxisSetup(std::function<void()> changed, StationPlot* plot, QCPAxis* axis, int left,
                       int top);

    StationPlot* Plot() const;
    QCPAxis* Axis() const { return axis_; }
    const DelayedApply& ChangeTimer() const { return *change_timer_; }

signals:
    // The edits reached the axis (after the change callback).
    void Applied();

private:
    void BuildControls();
    void Fill(const AxisSettings& values);
    void ShowValueSlider(const SliderState& state);
    void ShowPositionSlider(const SliderState& state);

    void OnValueSliderMoved();
    void OnValueFieldChanged();
    void OnPositionSliderMoved();
    void OnPositionFieldChanged();
    void OnApplyDue();

    StationCharts& charts_;
    QDoubleSpinBox* minimum_ = nullptr;      // EdNull
    QDoubleSpinBox* maximum_ = nullptr;      // EdHigh
    RangeSlider* value_slider_ = nullptr;    // EDSkalenwerte
    QDoubleSpinBox* increment_ = nullptr;    // EDInc
    QCheckBox* automatic_ = nullptr;         // Checkauto
    QLineEdit* format_ = nullptr;            // EdForm
    QLineEdit* title_ = nullptr;             // EdTitle
    ColorPicker* colour_ = nullptr;          // EDColor
    QSpinBox* start_ = nullptr;              // EDPosO
    QSpinBox* end_ = nullptr;                // EDPosU
    RangeSlider* position_slider_ = nullptr; // EDSkalenPos
    DelayedApply* change_timer_ = nullptr;   // changeTimer

    QPointer<StationPlot> plot_;
    QCPAxis* axis_ = nullptr;
    std::function<void()> changed_;
    // Keep the field and slider of a pair from answering each other's changes.
    bool value_guard_ = false;
    bool position_guard_ = false;
};

} // namespace prx::charts::ui
