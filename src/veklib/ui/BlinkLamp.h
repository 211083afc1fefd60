#pragma once
// The status lamp of a device position: a round lamp showing one of two colours. While
// blinking it changes between the low and the high colour every 200 ms; otherwise it
// shows the high colour.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace prx::veklib::ui {

class BlinkLamp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPhaseMs = 200;

    explicit BlinkLamp(QWidget* parent = nullptr);

    void SetColours(const QColor& low, const QColor& high);
    QColor LowColour() const { return low_; }
    QColor HighColour() const { return high_; }

    void SetBlinking(bool blinking);
    bool IsBlinking() const { return blink_timer_.isActive(); }

    // The colour shown at this moment.
    QColor CurrentColour() const { return high_phase_ ? high_ : low_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void TogglePhase();

    QColor low_ = Qt::red;
    QColor high_ = Qt::red;
    bool high_phase_ = true;
    QTimer blink_timer_;
};

} // namespace prx::veklib::ui
