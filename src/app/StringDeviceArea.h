#pragma once
// The twelve device displays of one load string, in a scroll area that scrolls only up and
// down: two columns of six when the string's panel is wide enough for two displays side by
// side, one column otherwise. The columns change only when the width asks for it, so a
// status refresh never lays the displays out again.

#include <QScrollArea>
#include <array>

class QGridLayout;

namespace prx::veklib::ui {
class TGroupanzeige4b;
}

namespace prx::app {

inline constexpr int kDevicesPerString = 12;

class StringDeviceArea : public QScrollArea {
    Q_OBJECT
public:
    using Displays = std::array<veklib::ui::TGroupanzeige4b*, kDevicesPerString>;

    // Takes the displays of one string, in position order.
    explicit StringDeviceArea(const Displays& displays, QWidget* parent = nullptr);

    int Columns() const { return columns_; }
    // The columns that fit into a scroll area of this outer width.
    static int ColumnsFor(int outer_width, int scroll_bar_width, int frame_width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange(int columns);

    Displays displays_;
    QWidget* holder_ = nullptr;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
};

} // namespace prx::app
