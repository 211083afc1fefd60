#pragma once
// The calibration file of a test: its calibration list, one line per point, in the data
// folder under a name formed from the test number. Windows-1252 text with CRLF line ends,
// as existing stations write it, so files move between stations unchanged.

#include <QString>
#include <QStringList>
#include <optional>

namespace prx::charts {

// data folder + "/" + ToIdentifier(test number) + "_Eichdaten.csv". Empty when the test
// number gives no name (empty, blanks only, or no letter or digit at all): such tests
// would otherwise all share one file "_Eichdaten.csv" and overwrite each other's data.
QString CalibrationFilePath(const QString& data_folder, const QString& test_number);

// The lines of a calibration or import file, without line ends; blank lines are dropped.
// CRLF, LF and CR line ends are all accepted, and a UTF-8 byte-order mark that a
// spreadsheet put in front is skipped. None when the file cannot be read.
std::optional<QStringList> ReadCalibrationLines(const QString& path);

// Replaces the file with the lines (the old content stays when writing fails).
bool WriteCalibrationLines(const QString& path, const QStringList& lines);

} // namespace prx::charts
