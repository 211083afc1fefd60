#pragma once
// The measurement table as Qt's views see it: a read-only model over a shared, loaded
// MeasurementTable. Cells are formatted only when the view asks for them (the visible
// ones), so a million records cost the table's own arrays and, once sorted, one row
// number each — never a variant or a string per cell.

#include "table/MeasurementDisplay.h"
#include "table/MeasurementService.h"

#include <QAbstractTableModel>
#include <vector>

namespace prx::table::ui {

class MeasurementTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit MeasurementTableModel(QObject* parent = nullptr);

    // Shows `table` (kept in the current sort order).
    void SetTable(TableSnapshot table);
    const TableSnapshot& Table() const { return table_; }
    // The table row (query order) shown in view row `row`.
    size_t TableRow(int row) const {
        return order_.empty() ? static_cast<size_t>(row) : order_[static_cast<size_t>(row)];
    }
    const std::vector<uint32_t>& SortOrder() const { return order_; }
    int SortColumn() const { return sort_column_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void ApplySort();

    TableSnapshot table_;
    std::vector<uint32_t> order_; // empty: query order
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
};

} // namespace prx::table::ui
