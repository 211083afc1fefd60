/*
 * Holds the rules of the axis dialog as plain functions: input field limits, slider ranges, and
 * conversions between a value span and a portion of the plot height. Position sliders work in
 * percent from 0 to 100 and store each end mirrored as 100 minus the value. DelayedApply is a
 * single-shot timer that each change restarts; ApplyDue is emitted only after kDelayMs without a
 * change, and the first timeout after Opened is swallowed.
 */
#include "charts/AxisDialogRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace prx::charts {

FieldLimits ValueFieldLimits(double axis_minimum, double axis_maximum) {
    FieldLimits limits;
    // Non-finite ends are skipped. Each finite end can only widen the limits: -2.3 and 7.1 give at
    // most -3 and at least 8.
    for (double v : {axis_minimum, axis_maximum}) {
        if (!std::isfinite(v)) continue;
        limits.minimum = std::min(limits.minimum, std::floor(v));
        limits.maximum = std::max(limits.maximum, std::ceil(v));
    }
    return limits;
}

int SliderValue(double value) {
    // NaN and infinities give 0. Other values are rounded and clamped to the int range before the
    // cast, so the conversion cannot overflow.
    if (!std::isfinite(value)) return 0;
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    return int(std::clamp(std::round(value), kLow, kHigh));
}

SliderState ValueSliderFor(double minimum, double maximum) {
    SliderState s;
    s.lower = SliderValue(minimum);
    s.upper = SliderValue(maximum);
    s.minimum = std::min(0, std::min(s.lower, s.upper));
    // Example: minimum 10 and maximum 50 give lower 10, upper 50, slider range 0 to 100.
    s.maximum = std::max({SliderValue(2 * maximum), s.lower, s.upper});
    return s;
}

SliderState ValueSliderFollows(SliderState s, double low, double high) {
    s.lower = SliderValue(low);
    s.upper = SliderValue(high);
    s.minimum = std::min({s.minimum, s.lower, s.upper});
    s.maximum = std::max({s.maximum, s.lower, s.upper});
    return s;
}

SliderState PositionSliderFor(double start, double end) {
    SliderState s;
    s.minimum = 0;
    s.maximum = 100;
    // Example: start 20 and end 70 give lower 30 and upper 80. PortionFromSlider(30, 80) turns
    // these back into 20 to 70.
    s.lower = std::clamp(SliderValue(100 - end), 0, 100);
    s.upper = std::clamp(SliderValue(100 - start), 0, 100);
    return s;
}

AxisPortion PortionFromSlider(int first, int second) {
    return AxisPortion{double(100 - second), double(100 - first)};
}

double IncrementShown(double axis_increment, double computed_increment) {
    return axis_increment > 0 ? axis_increment : computed_increment;
}

AxisPortion UsablePortion(AxisPortion p) {
    // A portion must lie within 0 to 100 and be at least one percent wide; otherwise the
    // default-built portion is used.
    const bool ok = p.start >= 0 && p.end <= 100 && p.end - p.start >= 1;
    return ok ? p : AxisPortion{};
}

ValueSpan WholeHeightSpan(ValueSpan part, AxisPortion portion) {
    const AxisPortion p = UsablePortion(portion);
    // Example: part 0 to 50 on portion 20 to 70 gives whole = 100, upper = 70, span -30 to 70.
    // PartSpan turns that back into 0 to 50.
    const double whole = (part.upper - part.lower) * 100.0 / (p.end - p.start);
    const double upper = part.upper + p.start / 100.0 * whole;
    return ValueSpan{upper - whole, upper};
}

ValueSpan PartSpan(ValueSpan whole, AxisPortion portion) {
    const AxisPortion p = UsablePortion(portion);
    const double height = whole.upper - whole.lower;
    const double upper = whole.upper - p.start / 100.0 * height;
    return ValueSpan{upper - (p.end - p.start) / 100.0 * height, upper};
}

QPoint AxisDialogPosition(QPoint click, QSize dialog, bool right_side, const QRect& area) {
    // The dialog sits left of the click when right_side is set, otherwise right of it, and x is
    // then kept inside the area. y is kept 20 pixels above the area's bottom but never above its
    // top.
    int x = right_side ? click.x() - dialog.width() - 10 : click.x() + 20;
    x = std::max(area.left(), std::min(x, area.right() + 1 - dialog.width()));
    int y = click.y();
    const int bottom = area.bottom() + 1 - 20;
    if (y + dialog.height() > bottom) y = bottom - dialog.height();
    return QPoint(x, std::max(y, area.top()));
}

DelayedApply::DelayedApply(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // Never earlier than the delay, as a coarse timer may be.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kDelayMs);
    connect(&timer_, &QTimer::timeout, this, &DelayedApply::OnTimeout);
}

// Marks the next timeout to be swallowed instead of emitting ApplyDue.
void DelayedApply::Opened() {
    skip_first_ = true;
}

void DelayedApply::Restart() {
    // Stopping first makes the full interval count again from now.
    timer_.stop();
    timer_.start();
}

void DelayedApply::OnTimeout() {
    timer_.stop();
    if (skip_first_) {
        skip_first_ = false;
        return;
    }
    emit ApplyDue();
}

} // namespace prx::charts
