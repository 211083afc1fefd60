#pragma once
// Painting the colours the display rules decide onto widgets.

#include "bench/Colours.h"

#include <QColor>

class QWidget;

namespace prx::app {

inline QColor ToColor(bench::Rgb rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// The widget's background (and, when given, its text colour); it fills its background.
void SetBackground(QWidget& widget, bench::Rgb background);
void SetColours(QWidget& widget, bench::Rgb background, bench::Rgb text);

// The widget's background colour as last set.
bench::Rgb BackgroundOf(const QWidget& widget);
bench::Rgb TextColourOf(const QWidget& widget);

} // namespace prx::app
