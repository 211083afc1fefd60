#pragma once
// The station's application object. An error that escapes an event handler is shown in
// the standard error box and the station goes on: one failed click or timer tick must
// not take the running test's supervision down with it.

#include <QApplication>

namespace prx::app {

class StationApplication : public QApplication {
    Q_OBJECT
public:
    StationApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box for an error no handler caught; also written to the log.
    static void ReportUnhandledError(const QString& what);
};

} // namespace prx::app
