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
            widths[i] = header->sectionSize(column);
        }
    }
    // The settings follow the grid; the connection ends with the charts.
    QObject::connect(header, &QHeaderView::sectionResized, &charts,
                     [&widths](int column, int, int size) {
                         if (column >= 0 && size_t(column) < widths.size())
                             widths[size_t(column)] = size;
                     });
}

} // namespace prx::app
