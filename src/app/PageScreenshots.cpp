/*
 * Saves screenshots of the main window's pages as PNG files. SavePageScreenshots switches to each
 * tab in turn, lets it paint, and grabs the whole window under a name from PageScreenshotName. It
 * then adds the trend page with two charts switched on, and finally returns to the tab that was
 * showing before.
 */
#include "app/PageScreenshots.h"

#include "app/TFoMainErfassung.h"
#include "charts/ChartSettings.h"
#include "charts/ui/StationCharts.h"
#include "veklib/TextToolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

namespace prx::app {

// The index counts from zero and is written one higher, padded to at least two digits: index 0
// gives "01_", index 11 gives "12_", index 99 gives "100_".
QString PageScreenshotName(int index, const QString& title) {
    return QStringLiteral("%1_%2.png")
        .arg(index + 1, 2, 10, QLatin1Char('0'))
        .arg(veklib::ToIdentifier(title));
}

QString SaveTwoTrendChartsScreenshot(TFoMainErfassung& window, const QString& folder) {
    charts::ui::StationCharts& charts = window.Charts();
    charts::ChartSettings& settings = charts.Settings();
    const auto switched_on = settings.show_chart;
    settings.show_chart = {true, false, false, true, false};
    charts.ApplyChartSettings();
    window.Pages()->setCurrentIndex(static_cast<int>(Page::Trend));
    QCoreApplication::processEvents();
    const QString path = QDir(folder).filePath(PageScreenshotName(
        static_cast<int>(Page::Trend), QStringLiteral("Werteverlauf_zwei_Grafiken")));
    const bool saved = window.grab().save(path);
    // The operator's chart switches come back whether or not the grab could be saved.
    settings.show_chart = switched_on;
    charts.ApplyChartSettings();
    return saved ? path : QString();
}

QStringList SavePageScreenshots(TFoMainErfassung& window, const QString& folder) {
    QDir().mkpath(folder);
    QTabWidget* pages = window.Pages();
    const int shown = pages->currentIndex();
    QStringList written;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Let the page lay itself out and paint before it is photographed.
        QCoreApplication::processEvents();
        const QString path = QDir(folder).filePath(PageScreenshotName(i, pages->tabText(i)));
        if (window.grab().save(path)) written << path;
    }
    const QString trend = SaveTwoTrendChartsScreenshot(window, folder);
    if (!trend.isEmpty()) written << trend;
    pages->setCurrentIndex(shown);
    return written;
}

} // namespace prx::app
