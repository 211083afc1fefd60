#pragma once
// The column widths of the status grid `StatusAnzeige` as the operator set them: read at
// start-up (a column without a stored width, or with 0, shares the grid's width and follows
// the window), kept in the chart settings whenever a column with a width of its own changes
// it, so every save of the chart settings writes those widths and 0 for the others.

class QTableWidget;

namespace prx::charts::ui {
class StationCharts;
}

namespace prx::app {

void KeepStatusGridWidths(QTableWidget& grid, charts::ui::StationCharts& charts);

} // namespace prx::app
