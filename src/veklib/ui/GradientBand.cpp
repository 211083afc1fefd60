/*
 * Paints a vertical two-colour gradient as kSteps flat horizontal bands with a centred caption;
 * each setter stores its value and calls update() so the band is repainted with the new colours or
 * text.
 */
#include "veklib/ui/GradientBand.h"

#include <QPainter>

namespace prx::veklib::ui {

GradientBand::GradientBand(QWidget* parent) : QWidget(parent) {}

void GradientBand::SetColours(const QColor& start, const QColor& end) {
    start_ = start;
    end_ = end;
    update();
}

void GradientBand::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

QColor GradientBand::StepColour(int step) const {
    // Integer interpolation per channel: step 0 gives the start colour, step kSteps - 1 gives the
    // end colour, and red 255 → 0 at step 7 gives 255 + (-1785 / 14) = 128.
    const auto mix = [step](int from, int to) { return from + (to - from) * step / (kSteps - 1); };
    return QColor(mix(start_.red(), end_.red()), mix(start_.green(), end_.green()),
                  mix(start_.blue(), end_.blue()));
}

void GradientBand::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const int h = height();
    for (int step = 0; step < kSteps; ++step) {
        // Both edges come from the same formula, so the bands tile the height without gaps: at h =
        // 100, band 0 covers 0–6 and band 1 covers 6–13.
        const int top = h * step / kSteps;
        const int bottom = h * (step + 1) / kSteps;
        painter.fillRect(QRect(0, top, width(), bottom - top), StepColour(step));
    }
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter, caption_);
}

} // namespace prx::veklib::ui
