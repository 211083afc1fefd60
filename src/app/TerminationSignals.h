#pragma once
// SIGTERM and SIGINT as a Qt signal on the main thread: a desktop session or a service
// manager stops the station that way, and the station then closes exactly as when the
// operator closes its window (database closed, link closed, settings written). The
// signal handler itself only writes one byte to a pipe.

#include <QObject>

class QSocketNotifier;

namespace prx::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False where the platform offers no such signals or the pipe could not be made.
    bool IsActive() const { return notifier_ != nullptr; }

signals:
    // The number of the signal received.
    void TerminationRequested(int signal_number);

private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace prx::app
