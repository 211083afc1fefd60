#pragma once
// SIGTERM and SIGINT as a Qt signal on the main thread: a desktop session or a service
// manager stops the station that way, and the station then closes exactly as when the
// operator closes its window (database closed, link closed, settings written).
//
// No thread of the station ever runs a handler for them: they are blocked in every thread
// from the start of the program, and one small thread takes them with sigwait() and writes
// one byte to a pipe that the main thread watches. A signal taken by the main thread in the
// middle of its work left the embedded database engine unable to detach afterwards; the
// database client library also has handlers of its own for both signals, and blocking them
// keeps those from starting a second, competing shutdown.

#include <QObject>

class QSocketNotifier;

namespace prx::app {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Blocks both signals in the calling thread, so every thread started afterwards (the
    // toolkit's, the database engine's) inherits the block, and starts the thread that takes
    // them. Call first thing in main(); the constructor calls it too. Until an object of
    // this class exists, a signal ends the process as it would by default.
    static void PrepareProcess();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False where the platform offers no such signals, the pipe could not be made, or
    // another object already receives them.
    bool IsActive() const { return notifier_ != nullptr; }

signals:
    // The number of the signal received.
    void TerminationRequested(int signal_number);

private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace prx::app
