#pragma once
// One line of a test's calibration list and of its calibration file: position, temperature
// and voltage separated by ";", e.g. "5;112,5;612". The list is the lasting form of all
// curves of a test: the curves are rebuilt from it whenever the test is loaded.

#include <QString>
#include <QStringView>
#include <optional>

namespace prx::charts {

struct CalibrationPoint {
    int position = 0;       // 1..36
    double temperature = 0; // °C
    double voltage = 0;     // mV
    friend bool operator==(const CalibrationPoint&, const CalibrationPoint&) = default;
};

// The line as the station writes it: the position as an integer, the temperature with one
// decimal and the voltage in whole mV, both with the decimal comma. The file format fixes
// the comma, so the line reads back whatever separator the other CSV files of the station
// are set to use.
QString CalibrationLine(const CalibrationPoint& point);

// Reads a line written by the station or by hand (a spreadsheet's export): fields
// separated by ";", blanks around a field ignored, numbers with a decimal comma or a
// decimal point; fields after the third are ignored. No point when the position is not
// an integer from 1 to 36 or a number is missing or not a plain decimal number (so a
// header line or a line of another format is recognised, not read as zeros).
std::optional<CalibrationPoint> ParseCalibrationLine(QStringView line);

} // namespace prx::charts
