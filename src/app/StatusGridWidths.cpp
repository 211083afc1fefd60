#include "app/StatusGridWidths.h"

#include "charts/ChartSettings.h"
#include "charts/ui/StationCharts.h"

#include <QHeaderView>
#include <QTableWidget>

namespace prx::app {

void KeepStatusGridWidths(QTableWidget& grid, charts::ui::StationCharts& charts) {
    QHeaderView* header = grid.horizontalHeader();
    std::vector<int>& widths = charts.Settings().column_widths;
    widths.assign(size_t(grid.columnCount()), 0);
    charts::LoadColumnWidths(widths);
    for (int column = 0; column < grid.columnCount(); ++column) {
        const size_t i = size_t(column);
        if (widths[i] > 0) {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, widths[i]);
        } else {
            widths[i] = 0; // shares the grid's width, whatever the window's size
        }
    }
    // The settings follow the widths set for a column; a column that shares the grid's
    // width changes with the window and keeps no width of its own, or the next start
    // would freeze it.
    QObject::connect(header, &QHeaderView::sectionResized, &charts,
                     [&widths, header](int column, int, int size) {
                         if (column < 0 || size_t(column) >= widths.size()) return;
                         if (header->sectionResizeMode(column) == QHeaderView::Interactive)
                             widths[size_t(column)] = size;
                     });
}

} // namespace prx::app
