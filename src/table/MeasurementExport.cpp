/*
 * Writes the measurement table as CSV in the fixed column order of kExportColumns. CsvHeaderLine
 * and AppendCsvLine walk that array, format each value by its field kind (AppendDateTime,
 * AppendInt, AppendGeneralFloat, or the text with its apostrophe guard), and then let
 * QuoteFieldIfNeeded rework only the bytes just appended. WriteMeasurementCsv rejects a
 * conflicting format before touching the disk. It then collects lines in one buffer that is
 * written out at about 1 MiB and asks the progress callback every 4096 rows. Every early exit goes
 * through cancelWriting, and only commit puts the file in place.
 */
#include "table/MeasurementExport.h"

#include "veklib/Codepage.h"
#include "veklib/TextToolkit.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace prx::table {

namespace {

using F = MeasurementField;

// `field` holds a MeasurementField cast to int, so that -1 can mark the one column that stays
// empty on every line.
struct ExportColumn {
    const char* header;
    int field; // -1: always empty
};

// The evaluation tools expect exactly these columns: the string current twice (5 and 30),
// the string flow under "TEMP Strang", column 25 empty, and "TEMP Rckl" without umlaut.
constexpr std::array<ExportColumn, 32> kExportColumns = {{
    {"ZEITPUNKT", static_cast<int>(F::Zeitpunkt)},
    {"ZYKLUSNR", static_cast<int>(F::Zyklusnr)},
    {"EREIGNISTEXT", static_cast<int>(F::Ereignistext)},
    {"BAUTEILNR", static_cast<int>(F::Bauteilnr)},
    {"STROM", static_cast<int>(F::Summenstrom)},
    {"VF ANFANG", static_cast<int>(F::VfAnfang)},
    {"VF ENDE", static_cast<int>(F::VfEnde)},
    {"VM ANFANG", static_cast<int>(F::VmAnfang)},
    {"VM ENDE", static_cast<int>(F::VmEnde)},
    {"tVM ANFANG", static_cast<int>(F::TvmAnfang)},
    {"tVM ENDE", static_cast<int>(F::TvmEnde)},
    {"DtVM", static_cast<int>(F::DeltaTvm)},
    {"Rth_A", static_cast<int>(F::RthA)},
    {"Rth_B", static_cast<int>(F::RthB)},
    {"TEMPA MAX", static_cast<int>(F::TempMaxA)},
    {"TEMPA MIN", static_cast<int>(F::TempMinA)},
    {"TEMPB MAX", static_cast<int>(F::TempMaxB)},
    {"TEMPB MIN", static_cast<int>(F::TempMinB)},
    {"TEMPKK MAX", static_cast<int>(F::TempMaxkk)},
    {"TEMPKK MIN", static_cast<int>(F::TempMinkk)},
    {"Durchfluss", static_cast<int>(F::DurchflussBauteil)},
    {"IGate", static_cast<int>(F::Ig)},
    {"VGate", static_cast<int>(F::Vg)},
    {"FUNKTION", static_cast<int>(F::Funktion)},
    {"", -1},
    {"STRANG", static_cast<int>(F::Strang)},
    {"TEMP Vorl", static_cast<int>(F::Vorlauftemperatur)},
    {"TEMP Rckl", static_cast<int>(F::Ruecklauftemperatur)},
    {"TEMP Strang", static_cast<int>(F::DurchflussStrang)},
    {"Strom", static_cast<int>(F::Summenstrom)},
    {"Spannung", static_cast<int>(F::Spannung)},
    {"Wassertemp.", static_cast<int>(F::Wassertemperatur)},
}};

// A station separator that does not convert to exactly one Windows-1252 byte is replaced by
// `fallback`, so a CsvFormat always holds single bytes.
char ToByte(QChar c, char fallback) {
    const QByteArray bytes = veklib::ToWin1252(QString(c));
    return bytes.size() == 1 ? bytes[0] : fallback;
}

// Expects 0..99, as days, months, hours, minutes, seconds and half-years are: 7 gives "07".
void AppendTwoDigits(int v, std::string& out) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

// 24 bytes hold any int64_t in decimal (at most 19 digits and a sign), so to_chars cannot run out
// of room here.
void AppendInt(int64_t v, std::string& out) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, static_cast<size_t>(r.ptr - buffer));
}

// A field that holds the separator, a double quote or a line break is put in double quotes
// with its inner quotes doubled, the form every spreadsheet reads back as one cell. Every
// other field stays exactly as the evaluation tools have always read it.
void QuoteFieldIfNeeded(std::string& out, size_t start, char separator) {
    // The field is everything from `start` to the end of `out`. The first pass counts the quotes
    // so the quoted copy can be reserved at its exact size: with ';' as separator, ab"c becomes
    // "ab""c".
    bool needs_quotes = false;
    size_t quotes = 0;
    for (size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '"') {
            ++quotes;
            needs_quotes = true;
        } else if (c == separator || c == '\r' || c == '\n') {
            needs_quotes = true;
        }
    }
    if (!needs_quotes) return;
    std::string quoted;
    quoted.reserve(out.size() - start + quotes + 2);
    quoted.push_back('"');
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '"') quoted.push_back('"');
        quoted.push_back(out[i]);
    }
    quoted.push_back('"');
    // Replaces the unquoted tail in place, which keeps whatever came before `start` untouched.
    out.replace(start, std::string::npos, quoted);
}

// A spreadsheet evaluates a cell beginning with one of these as a formula.
bool LooksLikeAFormula(std::string_view text) {
    // A leading tab or CR is treated like the sign characters, since a spreadsheet can strip it
    // and then see a formula behind it.
    if (text.empty()) return false;
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

// The buffer is written once it reaches 1 MiB, and progress is asked every 4096 rows.
constexpr size_t kFlushBytes = size_t{1} << 20;
constexpr size_t kProgressRows = 4096;

} // namespace

// The only conflict checked is equal separator and decimal bytes. The message decodes the byte
// back from Windows-1252 so that it shows the character as the operator set it.
QString CsvFormatProblem(const CsvFormat& format) {
    if (format.separator != format.decimal) return {};
    return QStringLiteral(
               "Der Export ist nicht möglich: das Trennzeichen (CSV_Trennzeichen_Wert) und "
               "das Dezimalzeichen (CSV_Kommazeichen_Wert) im Abschnitt [Programm] der "
               "Einstellungen sind beide \"%1\", so würde jede Zahl in zwei Spalten "
               "zerfallen. Bitte eine der beiden Einstellungen ändern.")
        .arg(veklib::FromWin1252(QByteArray(1, format.separator)));
}

// Falls back to ';' and ',' when the station's characters have no single-byte form.
CsvFormat StationCsvFormat() {
    return {ToByte(veklib::ListSeparator(), ';'), ToByte(veklib::DecimalSeparator(), ',')};
}

QString ProposedExportFile(const QString& folder, const QString& test_number,
                           const QString& extension) {
    return QDir(folder).filePath(veklib::ToIdentifier(test_number) + QStringLiteral("_Daten") +
                                 extension);
}

// `start` is taken before each name, so quoting sees only that name. Every name, the last one too,
// is followed by the separator, and the empty name of column 25 yields just a separator.
std::string CsvHeaderLine(const CsvFormat& format) {
    std::string line;
    for (const ExportColumn& c : kExportColumns) {
        const size_t start = line.size();
        line += c.header;
        QuoteFieldIfNeeded(line, start, format.separator);
        line.push_back(format.separator);
    }
    line += "\r\n";
    return line;
}

// The zero test comes first, so -0 is written as "0" and never as "-0".
void AppendGeneralFloat(double value, char decimal, std::string& out) {
    if (value == 0) { // also -0
        out.push_back('0');
        return;
    }
    // to_chars would write lower-case "nan" or "inf", so these cases are spelled out here.
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
        return;
    }
    char buffer[40];
    // General form with precision 15 picks scientific notation when the exponent is below -4 or at
    // least 15. So 0.00015 stays "0,00015", while 1.5e-07 and 1e+20 come out in exponent form.
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    for (const char* p = buffer; p != r.ptr; ++p) {
        if (*p == '.') {
            out.push_back(decimal);
        } else if (*p == 'e') {
            // The exponent as the station's tools write it: "E", a minus sign only when
            // negative, no leading zeros.
            out.push_back('E');
            // Worked for "1.5e-07": 'E' is written, '-' is copied, the sign is skipped, and the
            // leading '0' is dropped, giving "1,5E-7". The p + 1 test keeps at least one exponent
            // digit.
            ++p;
            if (*p == '-') out.push_back('-');
            if (*p == '-' || *p == '+') ++p;
            while (p + 1 != r.ptr && *p == '0')
                ++p;
            out.append(p, static_cast<size_t>(r.ptr - p));
            return;
        } else {
            out.push_back(*p);
        }
    }
}

// A database date counts days from day 0 of the table's date base, whose Julian day is 2400001.
// Ticks are tenths of milliseconds, so 450000000 ticks are 45000 s, written as "12:30:00", with
// fractions of a second dropped.
void AppendDateTime(RawTime t, std::string& out) {
    const QDate date = QDate::fromJulianDay(static_cast<qint64>(t.date) + 2400001);
    AppendTwoDigits(date.day(), out);
    out.push_back('.');
    AppendTwoDigits(date.month(), out);
    out.push_back('.');
    const int year = date.year();
    // Years outside 0..9999 do not fit four two-digit halves and are written with their own width
    // and sign.
    if (year >= 0 && year <= 9999) {
        AppendTwoDigits(year / 100, out);
        AppendTwoDigits(year % 100, out);
    } else {
        AppendInt(year, out);
    }
    if (t.ticks == 0) return;
    const uint32_t seconds = t.ticks / 10000;
    out.push_back(' ');
    AppendTwoDigits(static_cast<int>(seconds / 3600), out);
    out.push_back(':');
    AppendTwoDigits(static_cast<int>(seconds / 60 % 60), out);
    out.push_back(':');
    AppendTwoDigits(static_cast<int>(seconds % 60), out);
}

// The separator goes before every column but the first, so each line has 31 separators. A NULL
// value and the empty column both leave an empty field between them.
void AppendCsvLine(const MeasurementTable& table, size_t row, const CsvFormat& format,
                   std::string& out) {
    bool first = true;
    for (const ExportColumn& c : kExportColumns) {
        if (!first) out.push_back(format.separator);
        first = false;
        if (c.field < 0) continue;
        const auto field = static_cast<MeasurementField>(c.field);
        if (table.IsNull(row, field)) continue;
        // `start` is taken after the separator, so quoting never wraps the separator itself.
        const size_t start = out.size();
        switch (InfoOf(field).kind) {
        case FieldKind::Time:
            AppendDateTime(table.Time(row), out);
            break;
        case FieldKind::Int16:
        case FieldKind::Int32:
            AppendInt(table.Int(row, field), out);
            break;
        case FieldKind::Double:
            AppendGeneralFloat(table.Double(row, field), format.decimal, out);
            break;
        case FieldKind::Text: {
            const std::string_view text = table.Text(row);
            // The apostrophe becomes part of the field, so a text that also needs quoting is
            // quoted with the apostrophe inside the quotes.
            if (LooksLikeAFormula(text)) out.push_back('\'');
            out += text;
            break;
        }
        }
        QuoteFieldIfNeeded(out, start, format.separator);
    }
    out += "\r\n";
}

// `result` starts as Failed, so the format refusal returns Failed with the problem text and
// without ever creating a file.
ExportResult WriteMeasurementCsv(const MeasurementTable& table, const QString& path,
                                 const CsvFormat& format, const ExportProgress& progress) {
    ExportResult result;
    if (const QString problem = CsvFormatProblem(format); !problem.isEmpty()) {
        result.error = problem;
        return result;
    }
    const size_t total = table.RowCount();
    QSaveFile file(path);
    const auto failed = [&](const QString& reason) {
        file.cancelWriting();
        result.status = ExportStatus::Failed;
        result.error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(path), reason);
        return result;
    };
    // A folder of that name is reported in the operator's words before QSaveFile tries to open it.
    if (QFileInfo(path).isDir()) return failed(QStringLiteral("ein Ordner dieses Namens besteht"));
    if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());

    std::string buffer = CsvHeaderLine(format);
    // The extra 4096 bytes leave room for the line appended while the buffer sits just below the
    // flush threshold.
    buffer.reserve(kFlushBytes + 4096);
    const auto flush = [&] {
        const qint64 written = file.write(buffer.data(), static_cast<qint64>(buffer.size()));
        // A short write counts as failure, and the buffer is kept so the error path does not write
        // a partial line again.
        if (written != static_cast<qint64>(buffer.size())) return false;
        buffer.clear();
        return true;
    };
    for (size_t row = 0; row < total; ++row) {
        // Progress is also asked at row 0, so a cancel set before the export began stops it before
        // any row is written.
        if (row % kProgressRows == 0 && progress && !progress(row, total)) {
            file.cancelWriting();
            result.status = ExportStatus::Cancelled;
            return result;
        }
        AppendCsvLine(table, row, format, buffer);
        if (buffer.size() >= kFlushBytes && !flush()) return failed(file.errorString());
    }
    if (!flush()) return failed(file.errorString());
    // The final call comes after all data are written but before commit, so a cancel at 100 %
    // still leaves no file.
    if (progress && !progress(total, total)) {
        file.cancelWriting();
        result.status = ExportStatus::Cancelled;
        return result;
    }
    // Commit replaces the target with the temporary file. `rows` is set only on this path.
    if (!file.commit()) return failed(file.errorString());
    result.status = ExportStatus::Written;
    result.rows = total;
    return result;
}

} // namespace prx::table
