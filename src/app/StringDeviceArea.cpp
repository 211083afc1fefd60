#include "app/StringDeviceArea.h"

#include "veklib/ui/TGroupanzeige4b.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollBar>

namespace prx::app {

namespace {

constexpr int kSpacing = 4;
constexpr int kMargin = 0;
// A display shows every row in full only at its design width.
constexpr int kDisplayWidth = veklib::ui::TGroupanzeige4b::kMaximumWidth;

} // namespace

StringDeviceArea::StringDeviceArea(const Displays& displays, QWidget* parent)
    : QScrollArea(parent), displays_(displays) {
    holder_ = new QWidget;
    grid_ = new QGridLayout(holder_);
    grid_->setSpacing(kSpacing);
    grid_->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    Arrange(1);
    setWidget(holder_);
    // One column always fits: never narrower than one whole display and a scroll bar.
    setMinimumWidth(kDisplayWidth + 2 * kMargin + verticalScrollBar()->sizeHint().width() +
                    2 * frameWidth());
}

int StringDeviceArea::ColumnsFor(int outer_width, int scroll_bar_width, int frame_width) {
    // The scroll bar's room is always kept, so its coming and going never flips the columns.
    const int inner = outer_width - 2 * frame_width - scroll_bar_width - 2 * kMargin;
    return inner >= 2 * kDisplayWidth + kSpacing ? 2 : 1;
}

void StringDeviceArea::resizeEvent(QResizeEvent* event) {
    Arrange(
        ColumnsFor(event->size().width(), verticalScrollBar()->sizeHint().width(), frameWidth()));
    QScrollArea::resizeEvent(event);
}

void StringDeviceArea::Arrange(int columns) {
    if (columns == columns_) return;
    columns_ = columns;
    const int rows = kDevicesPerString / columns;
    for (int i = 0; i < kDevicesPerString; ++i) {
        grid_->removeWidget(displays_[static_cast<size_t>(i)]);
        // Down the first column, then down the second: positions stay in reading order.
        grid_->addWidget(displays_[static_cast<size_t>(i)], i % rows, i / rows);
    }
}

} // namespace prx::app
