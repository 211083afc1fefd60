#pragma once
// Photographs of every page of the main window, for the demo run and the documentation:
// one PNG per page, the page's number and title in the file name.

#include <QString>
#include <QStringList>

namespace prx::app {

class TFoMainErfassung;

// "03_Kalibrierdaten.png" for the third page; umlauts and blanks spelled out.
QString PageScreenshotName(int index, const QString& title);

// Shows each page in turn and saves it into `folder`; returns the files written.
QStringList SavePageScreenshots(TFoMainErfassung& window, const QString& folder);

} // namespace prx::app
