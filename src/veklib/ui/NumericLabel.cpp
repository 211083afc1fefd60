#include "veklib/ui/NumericLabel.h"

#include "veklib/TextToolkit.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace prx::veklib::ui {

namespace {

constexpr int kTextGap = 3; // between the texts and the value box

} // namespace

NumericLabel::NumericLabel(const QString& left_text, const QString& unit, int decimals,
                           QWidget* parent)
    : QWidget(parent), left_text_(left_text), unit_(unit), decimals_(decimals),
      value_colour_(Qt::green), value_background_(Qt::black),
      outer_background_(palette().color(QPalette::Window)) {}

// Every status reply sets every label again; only a label whose picture changes is painted,
// so an idle bench costs next to nothing however many displays are shown.
void NumericLabel::SetValue(double value) {
    if (value == value_) return;
    const QString before = ValueText();
    value_ = value;
    // Inside the box only: the rows of a group display overlap by a pixel, and a new value
    // must not drag its neighbour into the repaint.
    if (ValueText() != before) update(ValueRect().adjusted(0, 1, 0, -1));
}

QString NumericLabel::ValueText() const {
    return empty_ ? QString() : FixedText(value_, decimals_);
}

void NumericLabel::SetEmpty(bool empty) {
    if (empty == empty_) return;
    empty_ = empty;
    update(ValueRect());
}

void NumericLabel::SetValueColour(const QColor& colour) {
    if (colour == value_colour_) return;
    value_colour_ = colour;
    if (!empty_) update(ValueRect());
}

void NumericLabel::SetValueBackground(const QColor& colour) {
    if (colour == value_background_) return;
    value_background_ = colour;
    update(ValueRect());
}

void NumericLabel::SetOuterBackground(const QColor& colour) {
    if (colour == outer_background_) return;
    outer_background_ = colour;
    update();
}

QRect NumericLabel::ValueRect() const {
    const QFontMetrics metrics(font());
    const int left = left_text_.isEmpty() ? 0 : metrics.horizontalAdvance(left_text_) + kTextGap;
    const int right = unit_.isEmpty() ? 0 : metrics.horizontalAdvance(unit_) + kTextGap;
    return QRect(left, 0, std::max(0, width() - left - right), height());
}

void NumericLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), outer_background_);
    const QRect value_rect = ValueRect();
    painter.fillRect(value_rect, value_background_);

    // Left text and unit follow the panel's text colour, so a disabled panel greys them.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, value_rect.left() - kTextGap, height()),
                     Qt::AlignRight | Qt::AlignVCenter, left_text_);
    painter.drawText(
        QRect(value_rect.right() + 1 + kTextGap, 0, width() - value_rect.right(), height()),
        Qt::AlignLeft | Qt::AlignVCenter, unit_);

    if (empty_) return;
    painter.setPen(value_colour_);
    painter.drawText(value_rect.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                     ValueText());
}

} // namespace prx::veklib::ui
