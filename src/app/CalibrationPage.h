#pragma once
// The page "Kalibrierdaten": the values of the next calibration run (start, step and end
// temperature, tau, cycle duration, single devices), the buttons that start a run and
// import a calibration file, and the place of the calibration chart `Eichkurven`.

#include "link/CommandBuilders.h"

#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace prx::store::ui {
class NumericEdit;
}

namespace prx::app {

class CalibrationPage : public QWidget {
    Q_OBJECT
public:
    // Single devices stand at most this temperature.
    static constexpr double kSingleLimit = 150;

    // `initial` are the values of the last run; each field's `Eingaben` keys may replace
    // them.
    explicit CalibrationPage(const link::CalibrationRunValues& initial, QWidget* parent = nullptr);

    link::CalibrationRunValues Values() const;
    // After a run was started: the values as sent ("SINGLE verwenden" may be unticked).
    void ShowSent(const link::CalibrationRunValues& sent);

    store::ui::NumericEdit* StartField() const { return start_; }
    store::ui::NumericEdit* EndField() const { return end_; }
    QCheckBox* SingleBox() const { return single_; }
    QPushButton* StartButton() const { return start_button_; }
    QPushButton* ImportButton() const { return import_button_; }
    // Where the calibration chart goes.
    QVBoxLayout* ChartArea() const { return chart_area_; }

private:
    // Single devices cannot go above kSingleLimit: the box is unticked and locked then.
    void CheckTemperatures();

    store::ui::NumericEdit* start_ = nullptr;
    store::ui::NumericEdit* step_ = nullptr;
    store::ui::NumericEdit* end_ = nullptr;
    store::ui::NumericEdit* tau_ = nullptr;
    store::ui::NumericEdit* cycle_ = nullptr;
    QCheckBox* single_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* import_button_ = nullptr;
    QVBoxLayout* chart_area_ = nullptr;
};

} // namespace prx::app
