#pragma once
// How long tool tips stay on screen, for every widget of the program: the range hints of the
// input fields tell the operator what a field accepts, and a reader needs longer than the
// toolkit's default for them. Set once from the settings (`Hintdauer`); a widget that chose
// its own time keeps it.

#include <QObject>

namespace prx::veklib::ui {

class HintDuration : public QObject {
    Q_OBJECT
public:
    // The settings value that leaves the toolkit's own display time (the time older stations
    // used when nothing else was set).
    static constexpr int kToolkitDefaultMs = 2500;

    // Watches the whole application from now until it is destroyed.
    explicit HintDuration(int setting_ms, QObject* parent = nullptr);
    ~HintDuration() override;

    // The display time a widget gets for the setting: -1 (the toolkit decides) for 2500 and
    // for values that are no time at all.
    static int WidgetDurationMs(int setting_ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int duration_ms_;
};

} // namespace prx::veklib::ui
