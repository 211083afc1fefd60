#pragma once
// One attachment of the store worker, on a thread of its own that runs one job at a time.
// The worker waits for a job only as long as it chooses: a lane whose job does not come
// back in time is abandoned and forgotten. Its thread stays with the call that does not
// return; when the call comes back, nothing more is committed, the attachment ends and
// the thread with it. The lane's shared state lives as long as either side needs it.

#include "db/FbConnection.h"
#include "db/FbTransaction.h"
#include "store/RecordWriter.h"

#include <atomic>
#include <functional>
#include <memory>

namespace prx::store {

class StoreLane {
public:
    // What a job works with; owned by the lane's thread.
    class Context {
    public:
        std::unique_ptr<db::FbConnection> connection;
        std::unique_ptr<RecordWriter> writer;
        int64_t attachment_id = 0;

        // Commits `transaction` unless the lane was abandoned meanwhile (then throws
        // FbError): once abandoned, whatever the lane still had under way must not reach
        // the database behind the records the worker spooled instead.
        void Commit(db::FbTransaction& transaction);
        bool Abandoned() const;
        // The engine still answers on the attachment (false once abandoned).
        bool Answers();

    private:
        friend class StoreLane;
        const std::atomic<bool>* abandoned_ = nullptr;
    };
    using Job = std::function<void(Context&)>;

    // Starts the thread. `wake` is called from it whenever a job has ended and when the
    // thread ends; it must not block.
    explicit StoreLane(std::function<void()> wake);
    // Abandons the lane unless it was quit.
    ~StoreLane();
    StoreLane(const StoreLane&) = delete;
    StoreLane& operator=(const StoreLane&) = delete;

    // Hands the next job over; the previous one must have ended.
    void Run(Job job);
    bool JobEnded() const;
    // The attachment ends once the running job (if any) is over; then the thread ends.
    void Quit();
    // The thread is gone and the attachment with it.
    bool Finished() const;
    // Given up: the lane is not waited for any more.
    void Abandon();

private:
    struct State;
    static void Serve(const std::shared_ptr<State>& state, Context& context);

    std::shared_ptr<State> state_;
    bool quit_ = false;
};

} // namespace prx::store
