// A worker held by a peer that stopped answering does not hold up the station's close, and
// is cleaned up once the peer lets it go.

#include "veklib/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace prx::veklib {
namespace {

// Stands for a worker in a round trip: it waits until the test lets it go.
struct Gate {
    // Guards open, so a waiter and the test's Open call see one consistent value.
    std::mutex mutex;
    std::condition_variable opened;
    // Once true it never goes back, so a Wait that begins after Open returns at once.
    bool open = false;
    void Wait() {
        std::unique_lock lock(mutex);
        // The predicate form rechecks open after each wakeup, which covers spurious wakeups and an
        // Open that came before the wait.
        opened.wait(lock, [this] { return open; });
    }
    void Open() {
        {
            const std::lock_guard lock(mutex);
            open = true;
        }
        // Notifies after the lock is released, so the woken waiter does not block again on the
        // mutex.
        opened.notify_all();
    }
};

// Counts its live instances through a shared counter, so the test can see a deletion after the
// Worker itself is gone.
class Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<std::atomic<int>> alive) : alive_(std::move(alive)) {
        ++*alive_;
    }
    ~Worker() override {
        --*alive_;
        deleted_on = QThread::currentThread();
    }
    // Static, so it can be read after the object is gone; each destructor overwrites it, so it
    // holds the thread of the most recent deletion.
    inline static QThread* deleted_on = nullptr;

private:
    std::shared_ptr<std::atomic<int>> alive_;
};

// With nothing queued, End finishes within the wait and has deleted the worker before it returns,
// because alive is already back to 0 on the next line.
TEST(WorkerThreadTest, EndsAtOnceWhenIdleAndDeletesItsWorker) {
    auto alive = std::make_shared<std::atomic<int>>(0);
    WorkerThread thread(QStringLiteral("idle"));
    thread.Start(new Worker(alive));
    EXPECT_EQ(*alive, 1);
    EXPECT_TRUE(thread.End(WorkerThread::kEndWaitMs));
    EXPECT_EQ(*alive, 0);
    EXPECT_FALSE(thread.Running());
}

// gate is captured by value as a shared pointer, so the worker's thread can still reach it after
// the WorkerThread and this block are gone.
TEST(WorkerThreadTest, AWorkerHeldInARoundTripIsLeftBehindAndDeletedOnItsOwnThreadLater) {
    auto alive = std::make_shared<std::atomic<int>>(0);
    auto gate = std::make_shared<Gate>();
    std::atomic<bool> waiting{false};
    QThread* worker_thread = nullptr;
    {
        WorkerThread thread(QStringLiteral("held"));
        auto* worker = new Worker(alive);
        thread.Start(worker);
        // worker lives on the thread started by Start, so this functor runs there and keeps that
        // thread inside gate->Wait.
        QMetaObject::invokeMethod(worker, [&, gate] {
            worker_thread = QThread::currentThread();
            waiting = true;
            gate->Wait();
        });
        // Spins until the functor has begun, so End is sure to meet a busy thread rather than an
        // idle one.
        while (!waiting)
            QThread::yieldCurrentThread();
        QElapsedTimer took;
        took.start();
        // End gives up after 200 ms and reports false; the elapsed check shows it did not wait for
        // the gate.
        EXPECT_FALSE(thread.End(200));
        EXPECT_LT(took.elapsed(), 5000) << "the end waited for the peer";
        EXPECT_EQ(*alive, 1) << "deleted while its thread still runs in it";
    }
    // Only now does the functor return; by this point the WorkerThread object has been destroyed
    // at the end of the block.
    gate->Open();
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 10 s for the late deletion, sleeping 5 ms between checks.
    while (*alive != 0 && waited.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_EQ(*alive, 0);
    // The destructor ran on the thread that ran the held functor, and not on the test's thread.
    EXPECT_EQ(Worker::deleted_on, worker_thread);
}

} // namespace
} // namespace prx::veklib
