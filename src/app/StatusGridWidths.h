#pragma once
// The column widths of the status grid `StatusAnzeige` as the operator left them: read at
// start-up (a column without a stored width keeps sharing the grid's width), kept in the
// chart settings whenever a column changes its width, so every save of the chart settings
// writes the widths the grid shows.

class QTableWidget;

namespace prx::charts::ui {
class StationCharts;
}

namespace prx::app {

void KeepStatusGridWidths(QTableWidget& grid, charts::ui::StationCharts& charts);

} // namespace prx::app
