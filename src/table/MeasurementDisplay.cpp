/*
 * Formatting and ordering helpers for the measurement grid. kColumns fixes each column's field,
 * caption, decimals, unit and hidden flag. DisplayText turns one cell of a MeasurementTable into
 * text according to the field's kind. SortedRows gives row indices stably sorted by one field.
 * ReadGridLayout and WriteGridLayout keep the column positions and widths as
 * "FIELD=position,width" lines in the grid layout section of the settings.
 */
#include "table/MeasurementDisplay.h"

#include "table/MeasurementExport.h"
#include "veklib/Settings.h"
#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cstring>

namespace prx::table {

namespace {

using F = MeasurementField;

// A column with the text "(hidden)" in the station's layout; a column without caption
// shows its field name.
constexpr std::array<GridColumn, kGridColumnCount> kColumns = {{
    {F::Auftragkey, nullptr, 0, nullptr, true},
    {F::Zeitpunkt, u"Zeit", 0, nullptr},
    {F::Zyklusnr, u"Zyklus", 0, nullptr},
    {F::Ereignis, u"E", 0, nullptr},
    {F::Ereignistext, u"Ereignis", 0, nullptr},
    {F::Strang, u"Strang", 0, nullptr},
    {F::Bauteilnr, u"Element", 0, nullptr},
    {F::Summenstrom, u"I Strang", 1, u"A"},
    {F::Wassertemperatur, u"T Strang", 1, u"°C"},
    {F::RthA, nullptr, 3, u"K/W"},
    {F::RthB, nullptr, 3, u"K/W"},
    {F::Vorlauftemperatur, u"T.Vorl", 1, u"°C"},
    {F::Ruecklauftemperatur, u"T.Rück", 1, u"°C"},
    {F::DurchflussBauteil, u"V Kühl", 1, u"l/min"},
    {F::DurchflussStrang, u"V DUT", 1, u"l/min"},
    {F::TempMaxA, u"T max A", 1, u"°C"},
    {F::TempMinA, u"T min A", 1, u"°C"},
    {F::TempMaxB, nullptr, 1, u"°C"},
    {F::TempMinB, nullptr, 1, u"°C"},
    {F::TvmAnfang, u"tVM Anf", 1, u"°C"},
    {F::TvmEnde, u"tVM End", 1, u"°C"},
    {F::DeltaTvm, u"D tVM", 1, u"°C"},
    {F::VfAnfang, u"VF Anf", 0, u"mV"},
    {F::VfEnde, u"VF End", 0, u"mV"},
    {F::VmAnfang, u"VM Anf", 0, u"mV"},
    {F::VmEnde, u"VM End", 0, u"mV"},
    {F::Ig, nullptr, 1, u"µA"},
    {F::Vg, nullptr, 0, u"mV"},
}};

// Texts compare without regard to letter case, byte by byte in Windows-1252.
int CompareText(std::string_view a, std::string_view b) {
    // Only the ASCII letters a–z are folded to upper case; every other byte compares by its
    // unsigned value. When one text is a prefix of the other, the shorter one sorts first.
    // Example: "abc" against "ABD" compares C (67) with D (68) and gives -1.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        const int la = (ca >= 'a' && ca <= 'z') ? ca - 32 : ca;
        const int lb = (cb >= 'a' && cb <= 'z') ? cb - 32 : cb;
        if (la != lb) return la < lb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

// Hands out the same static table on every call.
const std::array<GridColumn, kGridColumnCount>& GridColumns() {
    return kColumns;
}

QString GridCaption(const GridColumn& column) {
    // Without a caption, the field's name is read as Latin-1.
    return column.caption != nullptr ? QString::fromUtf16(column.caption)
                                     : QString::fromLatin1(InfoOf(column.field).name);
}

// Int16, Int32 and Double fields count as numeric; Text and Time do not.
bool IsNumeric(const GridColumn& column) {
    const FieldKind kind = InfoOf(column.field).kind;
    return kind != FieldKind::Text && kind != FieldKind::Time;
}

QString DisplayText(const MeasurementTable& table, size_t row, const GridColumn& column,
                    QChar decimal) {
    // A NULL cell shows empty text, whatever the field's kind.
    if (table.IsNull(row, column.field)) return {};
    switch (InfoOf(column.field).kind) {
    case FieldKind::Time: {
        std::string text;
        AppendDateTime(table.Time(row), text);
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    case FieldKind::Int16:
    case FieldKind::Int32:
        // Int16 and Int32 fields are both read through table.Int.
        return QString::number(table.Int(row, column.field));
    case FieldKind::Double: {
        QString text = QString::number(table.Double(row, column.field), 'f', column.decimals);
        // A tiny negative value rounds to zero and reads as zero, not "-0,0".
        if (text.startsWith(u'-') && std::all_of(text.begin() + 1, text.end(),
                                                 [](QChar c) { return c == u'0' || c == u'.'; }))
            text.remove(0, 1);
        // QString::number with 'f' always writes '.' before the decimals, at index size - decimals
        // - 1, and that character is replaced by the caller's separator. Example: 12.345 with one
        // decimal gives "12.3"; index 4 - 1 - 1 = 2 becomes ',', and the unit then makes it "12,3
        // °C".
        if (column.decimals > 0) text[text.size() - column.decimals - 1] = decimal;
        if (column.unit != nullptr) text += u' ' + QString::fromUtf16(column.unit);
        return text;
    }
    case FieldKind::Text:
        return table.TextString(row);
    }
    return {};
}

std::vector<uint32_t> SortedRows(const MeasurementTable& table, MeasurementField field,
                                 bool descending) {
    // Rows start in table order, so the stable sort keeps rows with equal keys in that order.
    std::vector<uint32_t> rows(table.RowCount());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint32_t>(i);
    const FieldKind kind = InfoOf(field).kind;
    // -1, 0, 1 like strcmp; NULL before every value.
    const auto compare = [&](uint32_t a, uint32_t b) -> int {
        const bool na = table.IsNull(a, field);
        const bool nb = table.IsNull(b, field);
        // NULL counts as lower than every value: ascending puts NULL rows first, descending puts
        // them last.
        if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
        switch (kind) {
        case FieldKind::Time: {
            // Times compare by their Key().
            const uint64_t ka = table.Time(a).Key(), kb = table.Time(b).Key();
            return ka == kb ? 0 : (ka < kb ? -1 : 1);
        }
        case FieldKind::Int16:
        case FieldKind::Int32: {
            const int64_t va = table.Int(a, field), vb = table.Int(b, field);
            return va == vb ? 0 : (va < vb ? -1 : 1);
        }
        case FieldKind::Double: {
            const double va = table.Double(a, field), vb = table.Double(b, field);
            return va == vb ? 0 : (va < vb ? -1 : 1);
        }
        case FieldKind::Text:
            return CompareText(table.Text(a), table.Text(b));
        }
        return 0;
    };
    // Descending sorts by compare > 0 instead of reversing the ascending result, so equal rows
    // keep their table order in both directions.
    if (descending)
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return compare(a, b) > 0; });
    else
        std::stable_sort(rows.begin(), rows.end(),
                         [&](uint32_t a, uint32_t b) { return compare(a, b) < 0; });
    return rows;
}

// A line is used only when its name before '=' (trimmed, upper-cased) is a known field and it
// holds exactly two comma-separated integers, both 0 or more; any other line is skipped. Example:
// "zyklusnr = 3, 80" gives {"ZYKLUSNR", 3, 80}.
GridLayout ReadGridLayout() {
    GridLayout layout;
    const QString section = QString::fromLatin1(kGridLayoutSection);
    veklib::OpenSettings();
    for (const QString& line : veklib::SettingsSectionLines(section)) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without '=' and lines that start with it (an empty name).
        if (eq <= 0) continue;
        const QString field = line.left(eq).trimmed().toUpper();
        if (FieldIndexOf(field) < 0) continue;
        const QStringList parts = line.mid(eq + 1).split(u',');
        if (parts.size() != 2) continue;
        bool ok_position = false, ok_width = false;
        const int position = parts[0].trimmed().toInt(&ok_position);
        const int width = parts[1].trimmed().toInt(&ok_width);
        if (!ok_position || !ok_width || position < 0 || width < 0) continue;
        layout.push_back({field, position, width});
    }
    return layout;
}

void WriteGridLayout(const GridLayout& layout) {
    const QString section = QString::fromLatin1(kGridLayoutSection);
    // Only the given columns are written, one key each; nothing here removes other keys in the
    // section.
    for (const GridColumnLayout& c : layout)
        veklib::WriteIniString(section, c.field,
                               QString::number(c.position) + u',' + QString::number(c.width));
}

} // namespace prx::table
