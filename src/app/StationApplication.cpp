#include "app/StationApplication.h"

#include "veklib/Log.h"

#include <QMessageBox>
#include <exception>

namespace prx::app {

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportUnhandledError(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

void StationApplication::ReportUnhandledError(const QString& what) {
    veklib::Log(QStringLiteral("Error"), what);
    // A second error while the box is open is logged only, so boxes never pile up.
    static bool showing = false;
    if (showing) return;
    showing = true;
    QMessageBox::critical(nullptr, applicationName(), what);
    showing = false;
}

} // namespace prx::app
