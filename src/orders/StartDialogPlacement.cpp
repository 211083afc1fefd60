/*
 * Computes the start confirmation's bounds and button positions from the work area, the screen and
 * the stored bounds.
 */
#include "orders/StartDialogPlacement.h"

namespace prx::store {

QRect AutomaticStartDialogBounds(const QRect& work_area) {
    // A work area 1040 pixels high gives 346: the dialog starts 346 below its top and is 346 high.
    const int third = work_area.height() / 3;
    return QRect(work_area.x(), work_area.y() + third, work_area.width(), third);
}

QRect FixedStartDialogBounds(const QRect& stored, const QRect& screen) {
    if (!stored.isEmpty()) return stored;
    const QSize outer =
        kStartDialogClientSize + QSize(2 * kStartDialogBorder, 2 * kStartDialogBorder);
    QRect bounds(QPoint(0, 0), outer);
    bounds.moveCenter(screen.center());
    return bounds;
}

int YesButtonLeft(int client_width) {
    // In the 1164-wide client area, "Ja" starts at 282 and "Nein" at 682.
    return client_width / 2 - kYesLeftOfCentre;
}
int NoButtonLeft(int client_width) {
    return client_width / 2 + kNoRightOfCentre;
}

QRect RectFromIni(const veklib::IniRect& bounds) {
    return QRect(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
}

} // namespace prx::store
