#pragma once
// What the measurement table shows: its columns in the operator's familiar order with
// their captions and display formats (",0.0 A" is one decimal and the unit A, with the
// station's decimal separator and no thousands separator), the order key hidden; the
// order the rows take when the operator sorts by a column; and the column layout the
// grid keeps in section `Gridmessungen` of the settings file.

#include "table/MeasurementTable.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace prx::table {

struct GridColumn {
    MeasurementField field;
    const char16_t* caption; // nullptr: the field name
    int decimals;            // reals only
    const char16_t* unit;    // reals only
    bool hidden = false;
};
inline constexpr int kGridColumnCount = 28;
const std::array<GridColumn, kGridColumnCount>& GridColumns();

QString GridCaption(const GridColumn& column);
// The cell text; empty for NULL.
QString DisplayText(const MeasurementTable& table, size_t row, const GridColumn& column,
                    QChar decimal);
// Reals and integers stand right-aligned.
bool IsNumeric(const GridColumn& column);

// The rows of `table` ordered by `field` (NULLs first, then ascending), or the reverse
// for descending; rows with equal values keep their time order.
std::vector<uint32_t> SortedRows(const MeasurementTable& table, MeasurementField field,
                                 bool descending);

// Position (0 = leftmost) and width of each column, by field name.
struct GridColumnLayout {
    QString field;
    int position = 0;
    int width = 0;
    friend bool operator==(const GridColumnLayout&, const GridColumnLayout&) = default;
};
using GridLayout = std::vector<GridColumnLayout>;

inline constexpr const char* kGridLayoutSection = "Gridmessungen";

// Stored as one key per field, "position,width" ("ZYKLUSNR=2,60"): readable and easy to
// mend by hand. Unknown fields and malformed lines are skipped.
GridLayout ReadGridLayout();
void WriteGridLayout(const GridLayout& layout);

} // namespace prx::table
