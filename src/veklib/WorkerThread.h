#pragma once
// A worker object on a thread of its own, for work that may wait on a database or another
// peer (reading an order's records, an export). The station's close never waits on such a
// peer longer than it allows: a thread still held in a round trip when its end is asked for
// is left to finish by itself, and its worker is deleted on its own thread when it does.

#include <QObject>
#include <QString>

class QThread;

namespace prx::veklib {

class WorkerThread {
public:
    explicit WorkerThread(const QString& name);
    // Ends the thread within kEndWaitMs.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    static constexpr int kEndWaitMs = 1000;

    // Moves `worker` (without a parent; owned from now on) onto the thread and starts it.
    void Start(QObject* worker);
    // Asks the thread's event loop to end and waits at most `wait_ms`. True when it ended in
    // time; otherwise it is left to end by itself. Main thread only. With `after_queued` the
    // loop ends only after the calls already queued to the worker (its last clean-up among
    // them), so the worker is never deleted with work it should have done on its thread.
    bool End(int wait_ms, bool after_queued = false);
    bool Running() const { return thread_ != nullptr; }

private:
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
};

} // namespace prx::veklib
