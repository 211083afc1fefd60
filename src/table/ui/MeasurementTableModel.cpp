/*
 * Exposes a shared MeasurementTable to Qt views as a read-only table whose cells are formatted
 * only on request. Sorting keeps a list of table row numbers in view order (order_), and TableRow
 * maps each view row through it. Both SetTable and sort rebuild that list inside a model reset, so
 * the views drop every index they held.
 */
#include "table/ui/MeasurementTableModel.h"

#include "veklib/TextToolkit.h"

namespace prx::table::ui {

MeasurementTableModel::MeasurementTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void MeasurementTableModel::SetTable(TableSnapshot table) {
    beginResetModel();
    table_ = std::move(table);
    // The current sort column and direction are applied to the new rows.
    ApplySort();
    endResetModel();
}

void MeasurementTableModel::ApplySort() {
    order_.clear();
    // With no table, or with column -1 from the initial unsorted state, order_ stays empty and
    // view rows are table rows.
    if (!table_ || sort_column_ < 0 || sort_column_ >= kGridColumnCount) return;
    order_ = SortedRows(*table_, GridColumns()[static_cast<size_t>(sort_column_)].field,
                        sort_order_ == Qt::DescendingOrder);
}

int MeasurementTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return static_cast<int>(table_->RowCount());
}

int MeasurementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kGridColumnCount;
}

QVariant MeasurementTableModel::data(const QModelIndex& index, int role) const {
    if (!table_ || !index.isValid()) return {};
    const GridColumn& column = GridColumns()[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // The cell's value is taken from the table row that this view row shows.
        return DisplayText(*table_, TableRow(index.row()), column, veklib::DecimalSeparator());
    case Qt::TextAlignmentRole:
        // Numeric columns are aligned right and the others left.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (IsNumeric(column) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant MeasurementTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    // Vertical headers and out-of-range sections get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= kGridColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return GridCaption(GridColumns()[static_cast<size_t>(section)]);
    return {};
}

Qt::ItemFlags MeasurementTableModel::flags(const QModelIndex& index) const {
    // Records are evidence of the test: the table shows them, nobody edits them here.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void MeasurementTableModel::sort(int column, Qt::SortOrder order) {
    // A repeated request causes no reset and leaves the current row in place. This includes the
    // view's initial column -1 ascending call.
    if (column == sort_column_ && order == sort_order_) return;
    beginResetModel();
    sort_column_ = column;
    sort_order_ = order;
    ApplySort();
    endResetModel();
}

} // namespace prx::table::ui
