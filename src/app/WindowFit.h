#pragma once
// The main window on the operator's screen: it fits work areas from 1366 × 768 upwards.
// A page that needs more room than the screen gives scrolls inside its tab; the window
// itself never grows past the work area.

#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace prx::app {

// The size the window is created with: its design size, within the work area.
QSize InitialWindowSize(const QRect& work_area, const QMargins& frame);

// First activation: the frame at the top left corner of the work area, as wide as the work
// area, its height kept unless the work area is lower. Returns the client geometry.
QRect FirstActivationGeometry(const QRect& work_area, const QMargins& frame,
                              const QSize& client_size);

// `page` inside a scroll area that shows it whole when there is room and scrolls it when
// there is not; the scroll area takes the page's object name with "_Scroll" after it.
QScrollArea* ScrollablePage(QWidget* page);

} // namespace prx::app
