/*
 * Paints the display rules' 0xRRGGBB colours onto a widget's palette and reads them back. The
 * background goes into both Window and Base, the text colour into both WindowText and Text, so
 * plain widgets and input fields look alike. SetColours sets the background first, then the text.
 * Each setter returns early when the palette already holds the colour, so repeated status replies
 * leave the palette untouched.
 */
#include "app/WidgetColours.h"

#include <QPalette>
#include <QWidget>

namespace prx::app {

void SetBackground(QWidget& widget, bench::Rgb background) {
    // The display sets its colours on every status reply; an unchanged colour costs nothing.
    if (widget.autoFillBackground() && BackgroundOf(widget) == (background & 0xFFFFFFu) &&
        widget.palette().color(QPalette::Base) == widget.palette().color(QPalette::Window))
        return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, ToColor(background));
    palette.setColor(QPalette::Base, ToColor(background));
    widget.setPalette(palette);
    // Without auto-fill the Window colour is not painted behind the widget, and the early return
    // above would never apply.
    widget.setAutoFillBackground(true);
}

void SetColours(QWidget& widget, bench::Rgb background, bench::Rgb text) {
    SetBackground(widget, background);
    if (TextColourOf(widget) == (text & 0xFFFFFFu) &&
        widget.palette().color(QPalette::Text) == widget.palette().color(QPalette::WindowText))
        return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, ToColor(text));
    palette.setColor(QPalette::Text, ToColor(text));
    widget.setPalette(palette);
}

bench::Rgb BackgroundOf(const QWidget& widget) {
    // The mask drops the alpha byte, so an opaque red 0xFFFF0000 reads back as 0xFF0000 and
    // compares equal to kRed.
    return widget.palette().color(QPalette::Window).rgb() & 0xFFFFFFu;
}

bench::Rgb TextColourOf(const QWidget& widget) {
    return widget.palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
}

} // namespace prx::app
