#include "table/ui/MeasurementGrid.h"

#include "table/ui/MeasurementTableModel.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>

namespace prx::table::ui {

namespace {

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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(kMinimumColumnWidth);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    for (int c = 0; c < kGridColumnCount; ++c)
        setColumnHidden(c, GridColumns()[static_cast<size_t>(c)].hidden);

    connect(header, &QHeaderView::sectionMoved, this, [this] { emit LayoutChanged(); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) emit LayoutChanged();
    });
    // Sorting keeps the record the operator stands on.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { remembered_row_ = replacing_ ? -1 : CurrentTableRow(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (remembered_row_ < 0 || !model_->Table() ||
            static_cast<size_t>(remembered_row_) >= model_->Table()->RowCount())
            return;
        const auto& order = model_->SortOrder();
        int row = static_cast<int>(remembered_row_);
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
}

void MeasurementGrid::GoToRow(int row) {
    int column = 0;
    for (int visual = 0; visual < kGridColumnCount; ++visual) {
        const int logical = horizontalHeader()->logicalIndex(visual);
        if (!isColumnHidden(logical)) {
            column = logical;
            break;
        }
    }
    const QModelIndex index = model_->index(row, column);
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
    if (!index.isValid() || !model_->Table()) return -1;
    return static_cast<long long>(model_->TableRow(index.row()));
}

GridLayout MeasurementGrid::Layout() const {
    GridLayout layout;
    const QHeaderView* header = horizontalHeader();
    for (int c = 0; c < kGridColumnCount; ++c) {
        const GridColumn& column = GridColumns()[static_cast<size_t>(c)];
        if (column.hidden) continue;
        layout.push_back({QString::fromLatin1(InfoOf(column.field).name), header->visualIndex(c),
                          header->sectionSize(c)});
    }
    return layout;
}

void MeasurementGrid::ApplyLayout(const GridLayout& layout) {
    QHeaderView* header = horizontalHeader();
    std::vector<GridColumnLayout> ordered(layout.begin(), layout.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    fitting_ = true;
    for (const GridColumnLayout& entry : ordered) {
        for (int c = 0; c < kGridColumnCount; ++c) {
            const GridColumn& column = GridColumns()[static_cast<size_t>(c)];
            if (column.hidden || entry.field != QLatin1String(InfoOf(column.field).name)) continue;
            const int target = std::clamp(entry.position, 0, kGridColumnCount - 1);
            header->moveSection(header->visualIndex(c), target);
            if (entry.width > 0)
                header->resizeSection(c, std::max(entry.width, kMinimumColumnWidth));
        }
    }
    fitting_ = false;
}

void MeasurementGrid::FitColumnsToWidth() {
    QHeaderView* header = horizontalHeader();
    const int available = viewport()->width();
    int total = 0;
    for (int c = 0; c < kGridColumnCount; ++c)
        if (!isColumnHidden(c)) total += header->sectionSize(c);
    if (available <= 0 || total <= 0 || total == available) return;
    fitting_ = true;
    int used = 0;
    int last = -1;
    for (int visual = 0; visual < kGridColumnCount; ++visual) {
        const int c = header->logicalIndex(visual);
        if (isColumnHidden(c)) continue;
        const int width = std::max(
            kMinimumColumnWidth,
            static_cast<int>(static_cast<long long>(header->sectionSize(c)) * available / total));
        header->resizeSection(c, width);
        used += width;
        last = c;
    }
    // Rounding leftovers go to the rightmost column, so the columns end at the edge.
    if (last >= 0 && used != available)
        header->resizeSection(
            last, std::max(kMinimumColumnWidth, header->sectionSize(last) + available - used));
    fitting_ = false;
}

void MeasurementGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitColumnsToWidth();
}

} // namespace prx::table::ui
