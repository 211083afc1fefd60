/*
 * Sizes and places the main window from the screen's work area minus the window frame, and wraps
 * pages in frameless scroll areas.
 */
#include "app/WindowFit.h"

#include <QScrollArea>
#include <algorithm>

namespace prx::app {

namespace {

// The window as it was laid out for the station's screens.
constexpr QSize kDesignSize(1280, 960);

} // namespace

QSize InitialWindowSize(const QRect& work_area, const QMargins& frame) {
    const QSize room(work_area.width() - frame.left() - frame.right(),
                     work_area.height() - frame.top() - frame.bottom());
    // Example: a 1366 × 768 work area with frame margins 8, 31, 8, 8 leaves 1350 × 737, so the
    // result is 1280 × 737. expandedTo keeps at least 1 × 1 when the frame is larger than the
    // area.
    return kDesignSize.boundedTo(room).expandedTo(QSize(1, 1));
}

QRect FirstActivationGeometry(const QRect& work_area, const QMargins& frame,
                              const QSize& client_size) {
    const int width = std::max(1, work_area.width() - frame.left() - frame.right());
    // The client height stays as it is unless it exceeds the room below the frame. It is never
    // less than 1.
    const int height = std::clamp(client_size.height(), 1,
                                  std::max(1, work_area.height() - frame.top() - frame.bottom()));
    return QRect(work_area.left() + frame.left(), work_area.top() + frame.top(), width, height);
}

QScrollArea* ScrollablePage(QWidget* page) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("_Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page stretches to the viewport while there is room and scrolls once it needs more than
    // that.
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

} // namespace prx::app
