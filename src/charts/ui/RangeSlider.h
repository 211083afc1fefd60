#pragma once
// A vertical slider with two handles on one scale (the lower one never above the upper
// one), for a range of values such as an axis' minimum and maximum. The top end is the
// maximum. Mouse: press near a handle to drag it; a press elsewhere moves the nearer
// handle there. Keyboard: Left/Right choose the handle, Up/Down move it by one step,
// Page Up/Page Down by a page, Home/End to the ends.

#include <QWidget>

namespace prx::charts::ui {

class RangeSlider : public QWidget {
    Q_OBJECT
public:
    enum class Handle { Lower, Upper };

    explicit RangeSlider(QWidget* parent = nullptr);

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Lower() const { return lower_; }
    int Upper() const { return upper_; }
    Handle ActiveHandle() const { return active_; }

    // The handles are kept inside the range.
    void SetRange(int minimum, int maximum);
    // Both handles at once; `lower` above `upper` is turned round.
    void SetHandles(int lower, int upper);
    void SetPageStep(int step) { page_step_ = std::max(1, step); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Any change of a handle, by the operator or by SetHandles/SetRange.
    void HandlesChanged(int lower, int upper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int HandleY(int value) const;
    int ValueAt(int y) const;
    QRect HandleRect(int value) const;
    void MoveActive(int value);
    void Set(int minimum, int maximum, int lower, int upper);

    int minimum_ = 0;
    int maximum_ = 100;
    int lower_ = 0;
    int upper_ = 100;
    int page_step_ = 10;
    Handle active_ = Handle::Lower;
    bool dragging_ = false;
};

} // namespace prx::charts::ui
