#pragma once
// What the parts of StationCharts share: the hand-laid tab of charts and the pens of the
// series. Only StationCharts' own sources include this.

#include "charts/ui/StationPlot.h"
#include "veklib/ColorText.h"

#include <QPen>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWidget>
#include <functional>

namespace prx::charts::ui {

// A tab of charts laid out by hand (one above the other, the last one filling the rest),
// so the layout follows the chart switches exactly.
class ChartTab : public QWidget {
public:
    std::function<void()> on_resize;
    std::function<void()> on_show;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (on_resize) on_resize();
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (on_show) on_show();
    }
};

inline QColor ToQColor(veklib::ColorValue value) {
    return QColor(QRgb(veklib::ColorToRgb(value)));
}

inline QPen SeriesPen(veklib::ColorValue value, int width = 1) {
    QPen pen(ToQColor(value));
    pen.setWidth(width);
    pen.setCosmetic(true);
    return pen;
}

// The default print preview of one chart with its title line.
void ShowPrintPreview(StationPlot* plot, const QString& title);

} // namespace prx::charts::ui
