/*
 * Shows a loaded measurement table read-only in a sortable grid and sizes its columns to their
 * captions and values. SetTable passes the rows to MeasurementTableModel, and the grid then
 * re-measures the columns. The model's reset signals keep the current record across a sort but not
 * across a new load; replacing_ is the flag that tells the two apart. Columns the operator
 * resized, or that ApplyLayout restored, are marked in operator_sized_ so measuring skips them.
 * fitting_ stops the grid's own resizes from counting as the operator's.
 */
#include "table/ui/MeasurementGrid.h"

#include "table/ui/MeasurementTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

namespace prx::table::ui {

namespace {

// Used as the header's minimum and as the floor for both measured and stored widths.
constexpr int kMinimumColumnWidth = 24;

} // namespace

MeasurementGrid::MeasurementGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("GridMessungen"));
    model_ = new MeasurementTableModel(this);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // A million rows of one height: the view computes positions instead of measuring rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height from the cell font plus 6 pixels of padding.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(kMinimumColumnWidth);
    header->setSortIndicatorShown(true);
    // No sorted column at start. Enabling sorting then asks the model for column -1 ascending,
    // which matches its starting state, so rows stay in query order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    for (int c = 0; c < kGridColumnCount; ++c)
        setColumnHidden(c, GridColumns()[static_cast<size_t>(c)].hidden);

    connect(header, &QHeaderView::sectionMoved, this, [this] { emit LayoutChanged(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        // Resizes made by SizeColumnsToValues or ApplyLayout are neither marked nor reported.
        if (fitting_) return;
        // Sized by the operator: kept as he left it, also at the next start.
        if (column >= 0 && column < kGridColumnCount)
            operator_sized_[static_cast<size_t>(column)] = true;
        emit LayoutChanged();
    });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SizeColumnsToValues();
    // Sorting keeps the record the operator stands on.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { remembered_row_ = replacing_ ? -1 : CurrentTableRow(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A row that is missing or beyond the table leaves the current index as the reset left it.
        if (remembered_row_ < 0 || !model_->Table() ||
            static_cast<size_t>(remembered_row_) >= model_->Table()->RowCount())
            return;
        const auto& order = model_->SortOrder();
        int row = static_cast<int>(remembered_row_);
        // Maps the table row to its view row through the sort order by a linear search. For
        // example, with order {2,0,1}, table row 0 is view row 1.
        if (!order.empty())
            row = static_cast<int>(
                std::find(order.begin(), order.end(), static_cast<uint32_t>(remembered_row_)) -
                order.begin());
        GoToRow(row);
    });
}

void MeasurementGrid::SetTable(TableSnapshot table) {
    // The rows of another load: the caller decides where the current row goes.
    replacing_ = true;
    model_->SetTable(std::move(table));
    replacing_ = false;
    SizeColumnsToValues();
}

int MeasurementGrid::ValueWidth(int column) const {
    const QFontMetrics cell_font = fontMetrics();
    const QFontMetrics caption_font = horizontalHeader()->fontMetrics();
    const QString caption = model_->headerData(column, Qt::Horizontal).toString();
    // Room for the sort arrow beside the caption, and the cells' own margins.
    constexpr int kCaptionExtra = 24;
    constexpr int kCellExtra = 12;
    int width = caption_font.horizontalAdvance(caption) + kCaptionExtra;
    const int rows = model_->rowCount();
    const auto measure = [&](int row) {
        const QString text = model_->index(row, column).data(Qt::DisplayRole).toString();
        width = std::max(width, cell_font.horizontalAdvance(text) + kCellExtra);
    };
    // Measures the first rows, then the last rows without measuring any row twice. With 150 rows
    // this covers 0..99 and then 100..149; with a million rows it covers 0..99 and 999900..999999.
    for (int row = 0; row < std::min(rows, kSampleRows); ++row)
        measure(row);
    for (int row = std::max(kSampleRows, rows - kSampleRows); row < rows; ++row)
        measure(row);
    return width;
}

void MeasurementGrid::SizeColumnsToValues() {
    QHeaderView* header = horizontalHeader();
    fitting_ = true;
    for (int c = 0; c < kGridColumnCount; ++c) {
        if (isColumnHidden(c) || operator_sized_[static_cast<size_t>(c)]) continue;
        // Never narrower than before: a column does not jump back and forth between loads.
        const int width = std::max(ValueWidth(c), kMinimumColumnWidth);
        // Only widens, except for an empty table, where each column falls back to its caption
        // width.
        if (width > header->sectionSize(c) || model_->rowCount() == 0)
            header->resizeSection(c, width);
    }
    fitting_ = false;
}

void MeasurementGrid::GoToRow(int row) {
    // Uses the leftmost shown column in visual order, so moved or hidden columns do not put the
    // current cell off to the side.
    int column = 0;
    for (int visual = 0; visual < kGridColumnCount; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            column = logical;
            break;
        }
    }
    const QModelIndex index = model_->index(row, column);
    // An empty table gives row -1 (for example from GoToLast), which is invalid, so nothing is
    // selected.
    if (!index.isValid()) return;
    setCurrentIndex(index);
    scrollTo(index);
}

void MeasurementGrid::GoToLast() {
    GoToRow(model_->rowCount() - 1);
}

void MeasurementGrid::GoToFirst() {
    GoToRow(0);
}

long long MeasurementGrid::CurrentTableRow() const {
    const QModelIndex index = currentIndex();
    // -1 when there is no current cell or no table.
    if (!index.isValid() || !model_->Table()) return -1;
    return static_cast<long long>(model_->TableRow(index.row()));
}

GridLayout MeasurementGrid::Layout() const {
    GridLayout layout;
    const QHeaderView* header = horizontalHeader();
    for (int c = 0; c < kGridColumnCount; ++c) {
        const GridColumn& column = GridColumns()[static_cast<size_t>(c)];
        // Hidden columns are not stored. A width of 0 marks a column that is measured again at the
        // next start.
        if (column.hidden) continue;
        layout.push_back({QString::fromLatin1(InfoOf(column.field).name), header->visualIndex(c),
                          operator_sized_[static_cast<size_t>(c)] ? header->sectionSize(c) : 0});
    }
    return layout;
}

void MeasurementGrid::ApplyLayout(const GridLayout& layout) {
    QHeaderView* header = horizontalHeader();
    std::vector<GridColumnLayout> ordered(layout.begin(), layout.end());
    // Entries are applied in ascending stored position. A stored field name that no shown column
    // has matches nothing and is skipped.
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    fitting_ = true;
    for (const GridColumnLayout& entry : ordered) {
        for (int c = 0; c < kGridColumnCount; ++c) {
            const GridColumn& column = GridColumns()[static_cast<size_t>(c)];
            if (column.hidden || entry.field != QLatin1String(InfoOf(column.field).name)) continue;
            // Keeps a stored position within the grid's column range.
            const int target = std::clamp(entry.position, 0, kGridColumnCount - 1);
            header->moveSection(header->visualIndex(c), target);
            if (entry.width > 0) {
                // Marking the column lets the stored width win over later measuring.
                header->resizeSection(c, std::max(entry.width, kMinimumColumnWidth));
                operator_sized_[static_cast<size_t>(c)] = true;
            }
        }
    }
    fitting_ = false;
}

} // namespace prx::table::ui
