/*
 * Runs a lane's jobs on a detached thread that shares one State with the StoreLane object through
 * a shared_ptr, so whichever side finishes last frees it. Run hands over one job under the mutex.
 * Serve takes it, runs it outside the lock, marks it ended and calls wake. Quit lets the loop end
 * once no job is pending, while Abandon ends it at the next check and silences every later wake.
 * After the loop the thread drops the writer before the connection.
 */
#include "store/StoreLane.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace prx::store {

// job_ended starts true so a fresh lane accepts its first Run. The three atomics are read without
// the mutex by JobEnded, Finished and Context::Abandoned.
struct StoreLane::State {
    std::mutex mutex;
    std::condition_variable work;
    Job job;
    bool quit = false;
    std::atomic<bool> abandoned{false};
    std::atomic<bool> job_ended{true};
    std::atomic<bool> finished{false};
    std::function<void()> wake;
};

void StoreLane::Serve(const std::shared_ptr<State>& state, Context& context) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(state->mutex);
            state->work.wait(lock, [&] { return state->job || state->quit || state->abandoned; });
            // After Quit a job already handed over still runs, because only an empty job or
            // abandonment returns here.
            if (!state->job || state->abandoned) return;
            job = std::move(state->job);
            state->job = nullptr;
        }
        // The job runs without the lock, so Run, Quit and Abandon never wait on a database call.
        try {
            job(context);
        } catch (...) {
            // Jobs report their own failures; one that slipped through ends the job only.
        }
        // Set before wake, so the control thread it wakes already sees the job as ended.
        state->job_ended = true;
        // Once abandoned the control thread has forgotten this lane and is not woken for it.
        if (!state->abandoned) state->wake();
    }
}

void StoreLane::Context::Commit(db::FbTransaction& transaction) {
    if (Abandoned()) throw db::FbError(QStringLiteral("Verbindung aufgegeben"), 0);
    transaction.Commit();
}

bool StoreLane::Context::Abandoned() const {
    return abandoned_ != nullptr && abandoned_->load();
}

bool StoreLane::Context::Answers() {
    return !Abandoned() && connection && connection->Ping();
}

StoreLane::StoreLane(std::function<void()> wake) : state_(std::make_shared<State>()) {
    state_->wake = std::move(wake);
    // The lambda holds its own copy of the shared_ptr, so State outlives a destroyed StoreLane.
    std::thread([state = state_] {
        Context context;
        context.abandoned_ = &state->abandoned;
        Serve(state, context);
        // Statements go before their attachment. Either may wait on a silent server for as
        // long as the network lets them; nobody waits for this thread.
        context.writer.reset();
        context.connection.reset();
        state->finished = true;
        if (!state->abandoned) state->wake();
    }).detach();
}

StoreLane::~StoreLane() {
    if (!quit_) Abandon();
}

void StoreLane::Run(Job job) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->job_ended = false;
        state_->job = std::move(job);
    }
    state_->work.notify_all();
}

bool StoreLane::JobEnded() const {
    return state_->job_ended;
}

void StoreLane::Quit() {
    quit_ = true;
    {
        const std::lock_guard lock(state_->mutex);
        state_->quit = true;
    }
    state_->work.notify_all();
}

bool StoreLane::Finished() const {
    return state_->finished;
}

void StoreLane::Abandon() {
    quit_ = true;
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
    }
    state_->work.notify_all();
}

} // namespace prx::store
