#pragma once
// Photographs of every page of the main window, for the demo run and the documentation:
// one PNG per page, the page's number and title in the file name.

#include <QString>
#include <QStringList>

namespace prx::app {

class TFoMainErfassung;

// "03_Kalibrierdaten.png" for the third page; umlauts and blanks spelled out.
QString PageScreenshotName(int index, const QString& title);

// The trend page with only `Chart_1` (temperatures) and `Chart_4` (VF rise with a decimal)
// switched on, whose labels differ in width, as "05_WERTEVERLAUF_ZWEI_GRAFIKEN.png"; the
// operator's switches are put back afterwards. Returns the file written, or empty.
QString SaveTwoTrendChartsScreenshot(TFoMainErfassung& window, const QString& folder);

// Shows each page in turn and saves it into `folder`, then the two-chart trend page;
// returns the files written.
QStringList SavePageScreenshots(TFoMainErfassung& window, const QString& folder);

} // namespace prx::app
