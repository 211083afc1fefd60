#include "app/PageScreenshots.h"

#include "app/TFoMainErfassung.h"
#include "veklib/TextToolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>

namespace prx::app {

QString PageScreenshotName(int index, const QString& title) {
    return QStringLiteral("%1_%2.png")
        .arg(index + 1, 2, 10, QLatin1Char('0'))
        .arg(veklib::ToIdentifier(title));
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
    pages->setCurrentIndex(shown);
    return written;
}

} // namespace prx::app
