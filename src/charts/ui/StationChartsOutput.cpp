// Printouts, clipboard copies and the small chart editor of one chart.
#include "charts/ui/StationCharts.h"

#include "charts/AxisDialogRules.h"
#include "charts/ui/ChartEditor.h"
#include "charts/ui/StationChartsParts.h"
#include "charts/ui/StationPlot.h"

#include <QApplication>
#include <QClipboard>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace prx::charts::ui {

// Each paint request draws the plot vectorized and scales it so the widget's width fills the
// page's width, with height scaled by the same factor so the proportions stay; for example a page
// 4800 device pixels wide and a plot 800 pixels wide give a scale of 6. The preview runs modally
// until the operator closes it.
void ShowPrintPreview(StationPlot* plot, const QString& title) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, plot->window());
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, plot, [plot](QPrinter* target) {
        QCPPainter painter(target);
        // QCPPainter modes are flags, so this second call adds no-caching to vectorized mode
        // rather than replacing it.
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        const QRectF page = target->pageRect(QPrinter::DevicePixel);
        const double scale = page.width() / plot->width();
        painter.scale(scale, scale);
        plot->toPainter(&painter, plot->width(), plot->height());
    });
    dialog.exec();
}

// ---- output ----

void StationCharts::OutputChart(StationPlot* plot, Output mode) {
    if (plot == nullptr) return;
    const QString number = order_.versuchsnr;
    const QString preview_title = QStringLiteral("Druckvorschau ") + number;
    // The printout's line comes below a title the operator typed in the chart editor; that
    // title stays when the printout is done.
    const QString own_title = plot->TitleLine();
    // An own title "A" and the line "B" give "A", a line break, then "B"; with no own title only
    // the line is printed.
    auto with_own_title = [&own_title](const QString& line) {
        return own_title.isEmpty() ? line : own_title + QLatin1Char('\n') + line;
    };
    // The calibration chart is output as it stands: no other chart is hidden and its geometry is
    // not changed.
    if (plot == calibration_chart_) {
        plot->SetTitleLine(with_own_title(QStringLiteral("Eichkurve ") + number));
        plot->replot();
        if (mode == Output::Copy)
            QApplication::clipboard()->setPixmap(plot->toPixmap());
        else
            preview_(plot, preview_title);
        plot->SetTitleLine(own_title);
        // The own title is put back before the queued replot, so the screen never keeps the
        // printout line.
        plot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    // When there is no tab chart for this plot, nothing is output.
    const std::vector<StationPlot*> tab = TabCharts(plot);
    if (tab.empty()) return;
    in_output_ = true;
    const QRect normal = plot->geometry();
    // Only the chosen chart stays visible, and it then takes the whole page, so the output shows
    // it at full size.
    for (StationPlot* other : tab)
        other->setVisible(other == plot);
    if (QWidget* page = plot->parentWidget()) plot->setGeometry(page->rect());
    plot->SetTitleLine(
        with_own_title(IsPreRunChart(plot) ? QStringLiteral("Vorlauf ") + number : number));
    // The bottom axis text is forced on for the output and put back to its former state
    // afterwards.
    const bool shown = plot->BottomAxisTextShown();
    plot->ShowBottomAxisText(true);
    plot->replot();
    if (mode == Output::Copy)
        QApplication::clipboard()->setPixmap(plot->toPixmap());
    else
        preview_(plot, preview_title);
    plot->SetTitleLine(own_title);
    plot->ShowBottomAxisText(shown);
    plot->setGeometry(normal);
    in_output_ = false;
    // The loop above does not show the tab's other charts again; only ApplyChartSettings runs
    // after the restore.
    ApplyChartSettings();
}

void StationCharts::EditChart(StationPlot* plot) {
    if (plot == nullptr) return;
    ChartEditor editor(plot, plot->window());
    if (editor.exec() != QDialog::Accepted) return;
    // The axis titles the operator typed become the settings of that axis, so the next
    // apply keeps them.
    for (int c = 1; c <= kTrendCharts; ++c) {
        // Only a trend or pre-run chart numbered c stores its titles; AxisNumber is 1-based, hence
        // the minus one.
        if (plot != Trend(c) && plot != PreRun(c)) continue;
        settings_.axes[size_t(AxisNumber(c, AxisSide::Left) - 1)].title =
            StripOneBracketPair(editor.LeftTitle());
        settings_.axes[size_t(AxisNumber(c, AxisSide::Right) - 1)].title =
            StripOneBracketPair(editor.RightTitle());
    }
    editor.ApplyTo(plot);
    // SyncBottomAxes acts only with a current chart and a horizontal current axis, so both are set
    // to this plot first.
    current_chart_ = plot;
    current_axis_ = plot->Bottom();
    SyncBottomAxes();
    plot->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace prx::charts::ui
