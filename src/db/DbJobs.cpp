#include "db/DbJobs.h"

#include "db/FbError.h"

#include <utility>

namespace prx::db {

class DbJobWorker : public QObject {
public:
    explicit DbJobWorker(AttachmentFactory attach) : attach_(std::move(attach)) {}
    ~DbJobWorker() override { Release(); }
    DbJobWorker(const DbJobWorker&) = delete;
    DbJobWorker& operator=(const DbJobWorker&) = delete;

    // On the jobs' thread. Returns the step for the owner: the job's own, or its failure.
    DbJobs::Step Run(const DbJobs::Job& job, const DbJobs::Failed& failed) {
        QString error;
        try {
            if (!connection_) connection_ = attach_ ? attach_() : nullptr;
            if (!connection_) {
                error = QStringLiteral("keine Verbindung zur Datenbank");
            } else {
                return job(*connection_);
            }
        } catch (const FbError& e) {
            error = e.Text();
            // The attachment may be the fault (a server that restarted): the next job
            // attaches afresh.
            connection_.reset();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("zu wenig Speicher");
        }
        if (!failed) return {};
        return [failed, error] { failed(error); };
    }

    // On the jobs' thread: a server that stopped answering holds up this thread, never the
    // window's.
    void Release() {
        if (!connection_) return;
        try {
            connection_->Detach();
        } catch (const FbError&) {
            // The server went away; the handle is released with the object.
        }
        connection_.reset();
    }

private:
    AttachmentFactory attach_;
    std::unique_ptr<FbConnection> connection_;
};

DbJobs::DbJobs(AttachmentFactory attach, QObject* parent) : QObject(parent) {
    worker_ = new DbJobWorker(std::move(attach));
    thread_.Start(worker_);
}

DbJobs::~DbJobs() {
    Shutdown(veklib::WorkerThread::kEndWaitMs);
}

bool DbJobs::Post(Job job, Failed failed) {
    if (shut_down_ || !job) return false;
    const quint64 id = ++next_id_;
    waiting_[id] = failed;
    DbJobWorker* worker = worker_;
    QObject* owner = this;
    QMetaObject::invokeMethod(worker_, [worker, owner, id, job = std::move(job),
                                        failed = std::move(failed)] {
        Step step = worker->Run(job, failed);
        // Queued to the owner; dropped when the owner is gone first.
        QMetaObject::invokeMethod(
            owner,
            [owner, id, step = std::move(step)] { static_cast<DbJobs*>(owner)->Deliver(id, step); },
            Qt::QueuedConnection);
    });
    return true;
}

void DbJobs::Deliver(quint64 id, const Step& step) {
    // A job told or dropped at Shutdown stays so.
    if (waiting_.erase(id) == 0) return;
    if (step) step();
}

void DbJobs::Shutdown(int wait_ms, bool tell_waiting) {
    if (shut_down_) return;
    shut_down_ = true;
    std::map<quint64, Failed> waiting = std::move(waiting_);
    waiting_.clear();
    // The attachment goes on the jobs' thread, after the jobs queued before; a job or a
    // detach held by a server that stopped answering is left behind with its thread.
    DbJobWorker* worker = worker_;
    QMetaObject::invokeMethod(worker_, [worker] { worker->Release(); });
    thread_.End(wait_ms, true);
    if (!tell_waiting) return;
    for (const auto& [id, failed] : waiting)
        if (failed) failed(QStringLiteral("Datenbank geschlossen"));
}

} // namespace prx::db
