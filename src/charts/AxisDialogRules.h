#pragma once
// The rules of the axis dialog apart from its widgets: the ranges of its fields and
// sliders, how the sliders follow the fields and back, the increment it shows, the part
// of the chart height an axis takes, and the delay that applies a burst of edits once.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

namespace prx::charts {

// The value fields take −10000 … 50000; an axis beyond (a time axis counts seconds, a
// long test millions of cycles) widens them, so opening the dialog never cuts its range.
struct FieldLimits {
    double minimum = -10000;
    double maximum = 50000;
};
FieldLimits ValueFieldLimits(double axis_minimum, double axis_maximum);

// A two-handle slider: its range and its handles, integers.
struct SliderState {
    int minimum = 0;
    int maximum = 0;
    int lower = 0;
    int upper = 0;
    friend bool operator==(const SliderState&, const SliderState&) = default;
};

// Rounded to the nearest integer, held inside what a slider can count.
int SliderValue(double value);

// The value slider of an axis from `minimum` to `maximum`: range 0 … 2 × maximum, handles
// on minimum and maximum; the range always holds both handles.
SliderState ValueSliderFor(double minimum, double maximum);
// The value fields were typed: the handles follow them; a value beyond the slider's range
// widens it.
SliderState ValueSliderFollows(SliderState slider, double low, double high);

// The position slider (0 … 100, measured from the bottom): first handle 100 − end,
// second handle 100 − start. Start and end are percent of the chart height from the top.
SliderState PositionSliderFor(double start, double end);
struct AxisPortion {
    double start = 0; // percent from the top
    double end = 100;
};
AxisPortion PortionFromSlider(int first, int second);
// A part too thin, turned over or beyond the chart counts as the whole height.
AxisPortion UsablePortion(AxisPortion portion);

// The increment shown: the axis' own, or the one the chart computed when it has none.
double IncrementShown(double axis_increment, double computed_increment);

// An axis that takes only part of the chart height (start to end percent from the top):
// the whole height must span a wider range so that [lower, upper] fills the part.
struct ValueSpan {
    double lower = 0;
    double upper = 0;
};
ValueSpan WholeHeightSpan(ValueSpan part, AxisPortion portion);
// The reverse: what the part shows when the whole height spans `whole`.
ValueSpan PartSpan(ValueSpan whole, AxisPortion portion);

// Where the axis dialog opens for a click at `click` (screen coordinates): beside the
// click, towards the chart (left of an axis on the right side), and moved up until its
// bottom stays 20 pixels above the bottom of `area`; it never leaves `area` at the top,
// left or right.
QPoint AxisDialogPosition(QPoint click, QSize dialog, bool right_side, const QRect& area);

// Edits arrive in bursts (a slider dragged, a number typed); they are applied once,
// kDelayMs after the last one. The first run after the dialog opened is skipped: filling
// the fields is not an edit of the operator.
class DelayedApply : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;
    explicit DelayedApply(QObject* parent = nullptr);

    // The dialog was filled for an axis: the next run is skipped.
    void Opened();
    // An edit: the delay starts again.
    void Restart();
    bool Pending() const { return timer_.isActive(); }
    bool SkipsNext() const { return skip_first_; }

signals:
    // The edits are due to be applied.
    void ApplyDue();

private:
    void OnTimeout();

    QTimer timer_;
    bool skip_first_ = false;
};

} // namespace prx::charts
