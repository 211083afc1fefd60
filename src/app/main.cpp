#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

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
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("PRX412"));
    window.resize(800, 600);
    window.show();
    ArrangeScreenshotRun(window);
    return app.exec();
}
