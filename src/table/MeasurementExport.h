#pragma once
// The CSV export of an order's records, in the layout evaluation tools and spreadsheets
// of the test engineers read: a header of 32 names each followed by the separator, then
// one line of 32 values per record in time order, lines ending in CR LF, Windows-1252.
// Field separator and decimal mark are the station's (settings CSV_Trennzeichen_Wert and
// CSV_Kommazeichen_Wert); reals in general form with up to 15 significant digits, times
// as "DD.MM.YYYY hh:mm:ss" (the time left out at exactly midnight), NULL as an empty
// field, event texts as stored — except that a text beginning with "=", "+", "-", "@", a
// tab or a CR gets a leading apostrophe, so a spreadsheet shows it as the text it is
// instead of evaluating it as a formula ("-Strang 2 getauscht" would read #NAME?, a
// "=HYPERLINK(...)" would become a live link); numbers and times are never changed. A
// field holding the separator, a double quote or a line break is written in double quotes
// with inner quotes doubled; every other field as is.
//
// The file is written to a temporary file beside the target, which replaces the target
// only when every line is on disk: a full disk, a refused folder or a cancel never leave
// a half-written export (and an older export of the same name stays as it was).

#include "table/MeasurementTable.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

namespace prx::table {

struct CsvFormat {
    char separator = ';'; // Windows-1252 byte
    char decimal = ',';
};
// The station's list separator and decimal separator.
CsvFormat StationCsvFormat();
// Why `format` cannot give a readable file, naming the settings to change; empty when it
// can. A separator equal to the decimal mark would split every real number in two cells.
QString CsvFormatProblem(const CsvFormat& format);

// "Datenexport ausgeführt.": the export has been written.
inline constexpr const char16_t* kExportDoneText = u"Datenexport ausgeführt.";
// Title of the file dialog.
inline constexpr const char16_t* kExportDialogTitle = u"Daten exportieren";

// The proposed file: `folder`, ToIdentifier(test number) + "_Daten" + `extension` (with
// its leading "."), so the name is safe whatever the operator typed as test number.
QString ProposedExportFile(const QString& folder, const QString& test_number,
                           const QString& extension);

// The header line, CR LF included.
std::string CsvHeaderLine(const CsvFormat& format);
// Appends the line of `row` (CR LF included) to `out`.
void AppendCsvLine(const MeasurementTable& table, size_t row, const CsvFormat& format,
                   std::string& out);
// A real in general form: up to 15 significant digits, no trailing zeros, exponent form
// ("1,5E-7", "1E20") only below 0.0001 and from 1E15 on.
void AppendGeneralFloat(double value, char decimal, std::string& out);
// "DD.MM.YYYY hh:mm:ss", or "DD.MM.YYYY" at exactly midnight.
void AppendDateTime(RawTime t, std::string& out);

enum class ExportStatus { Written, Cancelled, Failed };

struct ExportResult {
    ExportStatus status = ExportStatus::Failed;
    QString error; // Failed: what went wrong, for the operator
    size_t rows = 0;
};

// Called every few thousand records with (records done, records in all); returning false
// cancels the export.
using ExportProgress = std::function<bool(size_t done, size_t total)>;

// A format with a CsvFormatProblem is refused (Failed, the problem as error, no file).
ExportResult WriteMeasurementCsv(const MeasurementTable& table, const QString& path,
                                 const CsvFormat& format, const ExportProgress& progress = {});

} // namespace prx::table
