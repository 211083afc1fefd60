// The station program: the common library's start-up, then the station's windows and data
// module in their order, the event loop until the main window closes, and the library's
// orderly end.

#include "app/DemoRun.h"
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

#include <QElapsedTimer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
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
// every page and end; an operator's station never sees these variables. PRX_EXIT_AFTER_MS
// is the longest wait; with PRX_DEMO_READY the photographs are taken as soon as the test
// shows its story (ShowsTheStory). PRX_DEMO_LINGER_MS keeps the station running after them,
// for photographs of its lab view.
void ArrangeScreenshotRun(prx::app::TFoMainErfassung& window) {
    const QString dir = qEnvironmentVariable("PRX_SCREENSHOT_DIR");
    const int exit_after_ms = qEnvironmentVariableIntValue("PRX_EXIT_AFTER_MS");
    if (dir.isEmpty() || exit_after_ms <= 0) return;
    const bool wait_for_story = qEnvironmentVariableIntValue("PRX_DEMO_READY") > 0;
    const int linger_ms = qEnvironmentVariableIntValue("PRX_DEMO_LINGER_MS");
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto taken = std::make_shared<bool>(false);
    auto take = [&window, dir, linger_ms, started, taken] {
        if (std::exchange(*taken, true)) return;
        const prx::app::DemoState state = prx::app::ReadDemoState(window);
        std::printf("%s\n", qPrintable(prx::app::DescribeDemo(state, started->elapsed() / 1000.0)));
        std::printf("demo-ready\n");
        std::fflush(stdout);
        auto shoot = [&window, dir, linger_ms, state, done = std::make_shared<bool>(false)] {
            if (std::exchange(*done, true)) return;
            const QStringList paths = prx::app::SavePageScreenshots(window, dir);
            for (int i = 0; i < paths.size(); ++i) {
                const QString what = prx::app::DescribePage(window, i, state);
                std::printf("screenshot: %s%s\n", qPrintable(paths[i]),
                            what.isEmpty() ? "" : qPrintable(QStringLiteral(" — ") + what));
            }
            std::fflush(stdout);
            QTimer::singleShot(std::max(linger_ms, 0), &window, &QWidget::close);
        };
        // The table reads its records on a worker: its photograph waits until they are
        // on hand (or a while at most).
        prx::app::TablePage* table = window.Table();
        if (table == nullptr) return shoot();
        QObject::connect(table, &prx::app::TablePage::TableShown, &window, shoot);
        QObject::connect(table, &prx::app::TablePage::LoadFailed, &window, shoot);
        QTimer::singleShot(15000, &window, shoot);
        table->Refresh();
    };
    QTimer::singleShot(exit_after_ms, &window, take);
    if (!wait_for_story) return;
    auto* check = new QTimer(&window);
    QObject::connect(check, &QTimer::timeout, &window, [&window, check, take, taken] {
        if (*taken) return check->stop();
        const prx::app::DemoState state = prx::app::ReadDemoState(window);
        // A few records behind a bench that goes on recording counts as caught up.
        const bool caught_up = state.controller_records - state.records <= 12;
        if (caught_up && prx::app::ShowsTheStory(state)) take();
    });
    check->start(1000);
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
