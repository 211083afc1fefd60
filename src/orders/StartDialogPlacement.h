#pragma once
// Where the start confirmation appears. On plants where the station runs unattended
// beside other programs ("Automatik" in section Startdialog) it always takes the middle
// third of the work area, so it is seen at once; otherwise it keeps the bounds stored for
// it, or its own size centred on the screen. Its two buttons sit apart from the centre so
// that "Ja" is not hit by a hurried click.

#include "veklib/Settings.h"

#include <QRect>
#include <QSize>

namespace prx::store {

inline constexpr QSize kStartDialogClientSize{1164, 625};
inline constexpr int kStartDialogBorder = 3;
inline constexpr QSize kStartDialogButtonSize{200, 75};
inline constexpr int kYesLeftOfCentre = 300; // "Ja": left edge this far left of the centre
inline constexpr int kNoRightOfCentre = 100; // "Nein": left edge this far right of it

// The middle third of the work area, as wide as the work area.
QRect AutomaticStartDialogBounds(const QRect& work_area);
// The stored bounds, or, when none are stored (an empty rectangle), the dialog's own
// size centred on `screen`.
QRect FixedStartDialogBounds(const QRect& stored, const QRect& screen);
// Left edges of "Ja" and "Nein" in a client area `client_width` wide.
int YesButtonLeft(int client_width);
int NoButtonLeft(int client_width);

// Stored form bounds (left, top, right, bottom) as a rectangle.
QRect RectFromIni(const veklib::IniRect& bounds);

} // namespace prx::store
