// The station program: the common library's start-up, then the station's windows and data
// module in their order, the event loop until the main window closes, and the library's
// orderly end.

#include "app/PageScreenshots.h"
#include "app/StationApplication.h"
#include "app/StationProgram.h"
#include "app/TFoMainErfassung.h"
#include "app/TablePage.h"
#include "app/TerminationSignals.h"
#include "veklib/LibraryStartup.h"
#include "veklib/LibraryValues.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/ui/WidgetDialogs.h"

#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Without any display the station still starts (for a look at its log, or a service run),
// on the offscreen platform; its start-up messages then go to standard error.
bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Demo and documentation runs (scripts/run without a display) ask the station to photograph
// every page and end after a while; an operator's station never sees these variables.
void ArrangeScreenshotRun(prx::app::TFoMainErfassung& window) {
    const QString dir = qEnvironmentVariable("PRX_SCREENSHOT_DIR");
    const int exit_after_ms = qEnvironmentVariableIntValue("PRX_EXIT_AFTER_MS");
    if (dir.isEmpty() || exit_after_ms <= 0) return;
    QTimer::singleShot(exit_after_ms, &window, [&window, dir] {
        auto shoot = [&window, dir, done = std::make_shared<bool>(false)] {
            if (std::exchange(*done, true)) return;
            for (const QString& path : prx::app::SavePageScreenshots(window, dir))
                std::printf("screenshot: %s\n", qPrintable(path));
            std::fflush(stdout);
            window.close();
        };
        // The table reads its records on a worker: its photograph waits until they are
        // on hand (or a while at most).
        prx::app::TablePage* table = window.Table();
        if (table == nullptr) return shoot();
        QObject::connect(table, &prx::app::TablePage::TableShown, &window, shoot);
        QObject::connect(table, &prx::app::TablePage::LoadFailed, &window, shoot);
        QTimer::singleShot(15000, &window, shoot);
        table->Refresh();
    });
}

// Benchmarks measure the time to the first shown window with every group display.
void ReportFirstShow(prx::app::TFoMainErfassung& window) {
    if (qEnvironmentVariableIsEmpty("PRX_REPORT_FIRST_SHOW")) return;
    QTimer::singleShot(0, &window, [&window] {
        std::printf("first-show %d\n", window.isVisible() ? 1 : 0);
        std::fflush(stdout);
        window.close();
    });
}

// Measurements of the whole program look at one page from the start: PRX_SHOW_PAGE names
// it by its place in the tab row (1 = "V Parameter"), as the function keys do.
void ShowRequestedPage(prx::app::TFoMainErfassung& window) {
    bool ok = false;
    const int page = qEnvironmentVariableIntValue("PRX_SHOW_PAGE", &ok);
    if (ok && page >= 1 && page <= window.Pages()->count())
        window.Pages()->setCurrentIndex(page - 1);
}

} // namespace

int main(int argc, char** argv) {
    // Before any other thread starts: SIGTERM and SIGINT reach the station only as an
    // orderly close on the main thread.
    prx::app::TerminationSignals::PrepareProcess();
    const bool has_display = HasDisplay();
    if (!has_display) qputenv("QT_QPA_PLATFORM", "offscreen");
    prx::app::StationApplication app(argc, argv);

    // A run that ends by itself (the demo's screenshots) has nobody to close a message box:
    // its start-up messages go to standard error, as without a display.
    const bool unattended = qEnvironmentVariableIntValue("PRX_EXIT_AFTER_MS") > 0;
    prx::veklib::ui::WidgetDialogs widget_dialogs;
    if (has_display && !unattended) prx::veklib::SetDialogs(&widget_dialogs);

    prx::veklib::StartupOptions options = prx::veklib::StartupOptionsFromApplication();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        options.work_area = screen->availableGeometry().size();
    const prx::veklib::StartupResult startup = prx::veklib::LibraryStartup(options);
    if (!startup.proceed) {
        prx::veklib::SetDialogs(nullptr);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("PRX412"));

    int result = 1;
    {
        prx::app::StationProgram program;
        if (program.Create()) {
            prx::app::TFoMainErfassung& window = program.Window();
            // Stopped by the session or a service manager: the same orderly close as the
            // operator's.
            prx::app::TerminationSignals termination;
            QObject::connect(&termination, &prx::app::TerminationSignals::TerminationRequested,
                             &window, &QWidget::close);
            // The message window may still be open; the station ends with its main window.
            QObject::connect(&window, &prx::app::TFoMainErfassung::Closed, &app,
                             &QApplication::quit, Qt::QueuedConnection);
            window.show();
            ShowRequestedPage(window);
            ArrangeScreenshotRun(window);
            ReportFirstShow(window);
            result = app.exec();
        }
    }
    prx::veklib::SetClosing(true);
    prx::veklib::LibraryShutdown();
    prx::veklib::SetDialogs(nullptr);
    return result;
}
