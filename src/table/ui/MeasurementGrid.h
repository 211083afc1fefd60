#pragma once
// The grid of the page "Tabelle": whole rows selected, read-only, sorted by a click on a
// column header, columns movable and resizable, the order key hidden. Each column is as
// wide as its caption and its values (measured on a sample of rows) so every value can be
// read whole; what does not fit the width is reached by scrolling sideways. Its column
// layout (order per field, and the width of every column the operator sized himself) is
// kept in the settings file and put back at the next start; a stored width wins over the
// measured one.

#include "table/MeasurementDisplay.h"
#include "table/MeasurementService.h"

#include <QTableView>
#include <array>

namespace prx::table::ui {

class MeasurementTableModel;

class MeasurementGrid : public QTableView {
    Q_OBJECT
public:
    explicit MeasurementGrid(QWidget* parent = nullptr);

    MeasurementTableModel* TableModel() const { return model_; }
    void SetTable(TableSnapshot table);

    // The current row moves to the last / first record as shown.
    void GoToLast();
    void GoToFirst();
    // The table row (query order) of the current record; -1 without one.
    long long CurrentTableRow() const;

    // Column order per field, and the width of each column the operator sized (0 for a
    // column sized to its values).
    GridLayout Layout() const;
    void ApplyLayout(const GridLayout& layout);
    // Widens every column the operator has not sized to its caption and the values of a
    // sample of rows (the first and last kSampleRows).
    void SizeColumnsToValues();
    static constexpr int kSampleRows = 100;

signals:
    // The operator moved or resized a column.
    void LayoutChanged();

private:
    void GoToRow(int row);
    int ValueWidth(int column) const;

    MeasurementTableModel* model_ = nullptr;
    std::array<bool, kGridColumnCount> operator_sized_{};
    bool fitting_ = false;
    bool replacing_ = false;
    long long remembered_row_ = -1; // kept across a sort
};

} // namespace prx::table::ui
