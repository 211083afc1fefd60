/*
 * Draws and drives a vertical two-handle slider whose top end is the maximum. Every change of
 * range or handles, whether from the setters, the mouse or the keys, goes through Set. Set orders
 * and clamps the values, repaints, and emits HandlesChanged only when a handle value actually
 * changed. HandleY and ValueAt convert between values and pixel rows in opposite directions.
 * MoveActive moves the handle named by active_ without letting it pass the other.
 */
#include "charts/ui/RangeSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace prx::charts::ui {

namespace {
constexpr int kHandleHeight = 10;
constexpr int kHandleWidth = 20;
constexpr int kGrooveWidth = 4;
} // namespace

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize RangeSlider::sizeHint() const {
    return {kHandleWidth + 8, 160};
}

QSize RangeSlider::minimumSizeHint() const {
    return {kHandleWidth + 8, 4 * kHandleHeight};
}

void RangeSlider::SetRange(int minimum, int maximum) {
    Set(minimum, maximum, lower_, upper_);
}

void RangeSlider::SetHandles(int lower, int upper) {
    Set(minimum_, maximum_, lower, upper);
}

void RangeSlider::Set(int minimum, int maximum, int lower, int upper) {
    // Reversed pairs are turned round before clamping, so Set(100, 0, 80, 20) stores minimum 0,
    // maximum 100, lower 20 and upper 80.
    if (maximum < minimum) std::swap(minimum, maximum);
    if (upper < lower) std::swap(lower, upper);
    lower = std::clamp(lower, minimum, maximum);
    upper = std::clamp(upper, minimum, maximum);
    // Compared after clamping, so a range change that leaves both handles where they were emits
    // nothing.
    const bool handles_moved = lower != lower_ || upper != upper_;
    minimum_ = minimum;
    maximum_ = maximum;
    lower_ = lower;
    upper_ = upper;
    update();
    if (handles_moved) emit HandlesChanged(lower_, upper_);
}

// ---- geometry: the maximum at the top ----

int RangeSlider::HandleY(int value) const {
    // Returns the top row of the handle for a value; span is the travel of the handle's top edge.
    // Example: height 110 gives span 100, and with range 0–100 the value 25 lies at y = 75.
    // Differences are taken in qint64 so extreme int ranges do not overflow.
    const int span = std::max(1, height() - kHandleHeight);
    // An empty range puts both handles at the bottom.
    if (maximum_ == minimum_) return span;
    const double share = double(qint64(value) - minimum_) / double(qint64(maximum_) - minimum_);
    return int(std::lround((1.0 - share) * span));
}

int RangeSlider::ValueAt(int y) const {
    const int span = std::max(1, height() - kHandleHeight);
    // Inverse of HandleY, measured at the handle centre and clamped to the track. At height 110, y
    // = 80 gives (80 − 5) / 100 = 0.75 down from the top, so the value is 25 for range 0–100.
    const double share = 1.0 - std::clamp(double(y - kHandleHeight / 2) / span, 0.0, 1.0);
    return int(std::llround(minimum_ + share * (double(qint64(maximum_) - minimum_))));
}

QRect RangeSlider::HandleRect(int value) const {
    return QRect((width() - kHandleWidth) / 2, HandleY(value), kHandleWidth, kHandleHeight);
}

void RangeSlider::MoveActive(int value) {
    // The lower handle stops at the upper one and the upper at the lower, so lower ≤ upper holds
    // after every move.
    if (active_ == Handle::Lower)
        Set(minimum_, maximum_, std::min(value, upper_), upper_);
    else
        Set(minimum_, maximum_, lower_, std::max(value, lower_));
}

// ---- drawing ----

void RangeSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    const int x = (width() - kGrooveWidth) / 2;
    const int top = kHandleHeight / 2;
    const int bottom = height() - kHandleHeight / 2;
    painter.fillRect(QRect(x, top, kGrooveWidth, bottom - top), pal.color(QPalette::Mid));
    const int y_upper = HandleY(upper_) + kHandleHeight / 2;
    const int y_lower = HandleY(lower_) + kHandleHeight / 2;
    // Highlights the part of the groove between the two handle centres.
    painter.fillRect(QRect(x, y_upper, kGrooveWidth, y_lower - y_upper),
                     pal.color(QPalette::Highlight));
    for (Handle h : {Handle::Lower, Handle::Upper}) {
        const QRect r = HandleRect(h == Handle::Lower ? lower_ : upper_);
        painter.setPen(pal.color(QPalette::Shadow));
        painter.setBrush(pal.color(QPalette::Button));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        // The focus frame is drawn only on the handle the keyboard moves.
        if (hasFocus() && h == active_) {
            painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(1, 1, -2, -2));
        }
    }
}

// ---- mouse ----

void RangeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The upper handle is tested first, so a press where the two handle rectangles overlap takes
    // the upper one.
    if (HandleRect(upper_).contains(pos)) {
        active_ = Handle::Upper;
    } else if (HandleRect(lower_).contains(pos)) {
        active_ = Handle::Lower;
    } else {
        // Elsewhere: the nearer handle jumps there (above both: the upper one).
        const int value = ValueAt(pos.y());
        // The upper handle takes the press when it is at least as near and the value is not below
        // lower_. A press below the lower handle therefore moves the lower one.
        active_ = std::abs(value - upper_) <= std::abs(value - lower_) && value >= lower_
                      ? Handle::Upper
                      : Handle::Lower;
        MoveActive(value);
    }
    dragging_ = true;
    update();
    event->accept();
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    MoveActive(ValueAt(event->position().toPoint().y()));
    event->accept();
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* event) {
    // Any button release ends a drag.
    dragging_ = false;
    event->accept();
}

// ---- keyboard ----

void RangeSlider::keyPressEvent(QKeyEvent* event) {
    // Value of the handle chosen before this key; Left and Right only change which handle is
    // chosen.
    const int value = active_ == Handle::Lower ? lower_ : upper_;
    switch (event->key()) {
    case Qt::Key_Left:
        active_ = Handle::Lower;
        update();
        break;
    case Qt::Key_Right:
        active_ = Handle::Upper;
        update();
        break;
    case Qt::Key_Up:
        MoveActive(value < maximum_ ? value + 1 : value);
        break;
    case Qt::Key_Down:
        MoveActive(value > minimum_ ? value - 1 : value);
        break;
    case Qt::Key_PageUp:
        // Page steps are summed in qint64 and clamped to the range, so value + page_step_ cannot
        // overflow int.
        MoveActive(int(std::min<qint64>(qint64(value) + page_step_, maximum_)));
        break;
    case Qt::Key_PageDown:
        MoveActive(int(std::max<qint64>(qint64(value) - page_step_, minimum_)));
        break;
    case Qt::Key_Home:
        MoveActive(minimum_);
        break;
    case Qt::Key_End:
        MoveActive(maximum_);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace prx::charts::ui
