#pragma once
// The grid of the page "Tabelle": whole rows selected, read-only, sorted by a click on a
// column header, columns movable and resizable and fitted to the grid's width, the order
// key hidden. Its column layout (order and width per field) is kept in the settings file
// and put back at the next start.

#include "table/MeasurementDisplay.h"
#include "table/MeasurementService.h"

#include <QTableView>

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

    // Column order and width per field, as the operator left them.
    GridLayout Layout() const;
    void ApplyLayout(const GridLayout& layout);
    // Scales the visible columns so they fill the grid's width.
    void FitColumnsToWidth();

signals:
    // The operator moved or resized a column.
    void LayoutChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void GoToRow(int row);

    MeasurementTableModel* model_ = nullptr;
    bool fitting_ = false;
    bool replacing_ = false;
    long long remembered_row_ = -1; // kept across a sort
};

} // namespace prx::table::ui
