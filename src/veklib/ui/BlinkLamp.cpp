/*
 * Paints a round lamp in the colour of the current phase, and flips the phase on each tick of a
 * timer that runs only while the lamp is blinking.
 */
#include "veklib/ui/BlinkLamp.h"

#include <QPainter>

namespace prx::veklib::ui {

BlinkLamp::BlinkLamp(QWidget* parent) : QWidget(parent) {
    blink_timer_.setInterval(kPhaseMs);
    connect(&blink_timer_, &QTimer::timeout, this, &BlinkLamp::TogglePhase);
}

void BlinkLamp::SetColours(const QColor& low, const QColor& high) {
    if (low == low_ && high == high_) return;
    low_ = low;
    high_ = high;
    update();
}

void BlinkLamp::SetBlinking(bool blinking) {
    if (blinking == IsBlinking()) return;
    if (blinking) {
        blink_timer_.start();
    } else {
        blink_timer_.stop();
        // Stopping resets the phase, so a stopped lamp shows the high colour whichever phase it
        // was in.
        high_phase_ = true;
    }
    update();
}

void BlinkLamp::TogglePhase() {
    high_phase_ = !high_phase_;
    update();
}

void BlinkLamp::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by 1.5 so the one-pixel outline stays inside the widget.
    const QRectF lamp = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(QColor(64, 64, 64), 1.0));
    painter.setBrush(CurrentColour());
    painter.drawEllipse(lamp);
}

} // namespace prx::veklib::ui
