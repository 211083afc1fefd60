// The station program: the common library's start-up, then the main window, then the
// library's orderly end.

#include "veklib/LibraryStartup.h"
#include "veklib/LibraryValues.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/ui/TFoMsg.h"
#include "veklib/ui/WidgetDialogs.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// Without any display the station still starts (for a look at its log, or a service run),
// on the offscreen platform; its start-up messages then go to standard error.
bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Demo and documentation runs (scripts/run without a display) ask the station to photograph
// its window and end after a while; an operator's station never sees these variables.
void ArrangeScreenshotRun(QWidget& window) {
    const QString dir = qEnvironmentVariable("PRX_SCREENSHOT_DIR");
    const int exit_after_ms = qEnvironmentVariableIntValue("PRX_EXIT_AFTER_MS");
    if (dir.isEmpty() || exit_after_ms <= 0) return;
    QTimer::singleShot(exit_after_ms, &window, [&window, dir] {
        const QString path = QDir(dir).filePath(QStringLiteral("main_window.png"));
        window.grab().save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
        QApplication::quit();
    });
}

} // namespace

int main(int argc, char** argv) {
    const bool has_display = HasDisplay();
    if (!has_display) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    prx::veklib::ui::WidgetDialogs widget_dialogs;
    if (has_display) prx::veklib::SetDialogs(&widget_dialogs);

    prx::veklib::StartupOptions options = prx::veklib::StartupOptionsFromApplication();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        options.work_area = screen->availableGeometry().size();
    const prx::veklib::StartupResult startup = prx::veklib::LibraryStartup(options);
    if (!startup.proceed) {
        prx::veklib::SetDialogs(nullptr);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("PRX412"));
    prx::veklib::ui::LoadMessageWindowSettings();

    QLabel window(QStringLiteral("PRX412"));
    window.setObjectName(QStringLiteral("TFoMainErfassung"));
    window.resize(1280, 900);
    window.show();
    ArrangeScreenshotRun(window);

    const int result = app.exec();
    prx::veklib::SetClosing(true);
    prx::veklib::LibraryShutdown();
    prx::veklib::SetDialogs(nullptr);
    return result;
}
