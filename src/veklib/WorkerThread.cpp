#include "veklib/WorkerThread.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace prx::veklib {

namespace {

// Threads left to their peers; deleted by a later End once they have finished, the rest
// stay until the process ends.
std::vector<QThread*>& LeftBehind() {
    static auto* threads = new std::vector<QThread*>;
    return *threads;
}

void DeleteFinished() {
    std::vector<QThread*>& threads = LeftBehind();
    std::erase_if(threads, [](QThread* thread) {
        if (!thread->isFinished()) return false;
        thread->wait();
        delete thread;
        return true;
    });
}

} // namespace

WorkerThread::WorkerThread(const QString& name) : thread_(new QThread) {
    thread_->setObjectName(name);
}

WorkerThread::~WorkerThread() {
    End(kEndWaitMs);
}

void WorkerThread::Start(QObject* worker) {
    if (thread_ == nullptr || worker_ != nullptr) return;
    worker_ = worker;
    worker_->moveToThread(thread_);
    thread_->start();
}

bool WorkerThread::End(int wait_ms, bool after_queued) {
    QThread* thread = std::exchange(thread_, nullptr);
    QObject* worker = std::exchange(worker_, nullptr);
    if (thread == nullptr) return true;
    DeleteFinished();
    if (after_queued && worker != nullptr)
        QMetaObject::invokeMethod(worker, [thread] { thread->quit(); });
    else
        thread->quit();
    if (thread->wait(QDeadlineTimer(wait_ms))) {
        delete worker;
        delete thread;
        return true;
    }
    // Still waiting on its peer. Its worker goes with its event loop, on its own thread;
    // the thread object is kept (deleting a running thread aborts the program).
    LeftBehind().push_back(thread);
    auto deleted = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        thread, &QThread::finished, thread,
        [worker, deleted] {
            if (!deleted->exchange(true)) delete worker;
        },
        Qt::DirectConnection);
    // It may have ended between the wait and the connect.
    if (thread->isFinished() && !deleted->exchange(true)) delete worker;
    return false;
}

} // namespace prx::veklib
