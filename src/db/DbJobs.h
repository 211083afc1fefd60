#pragma once
// Runs the window's database statements (an order's header, the order list, deleting a
// test) on a thread of its own with an attachment of its own, one after the other, so a
// database server that is slow or has stopped answering never holds up the window: the
// station goes on polling the bench and drawing while a statement waits. Each job hands
// back what it read as a step that runs on the thread that owns this object.
//
// The attachment is opened with the first job and kept; a job that fails with a database
// error drops it, so the next job attaches afresh (a server that went away and came back).
// At a close the thread is left behind when a job still waits on its server.

#include "db/FbConnection.h"
#include "veklib/WorkerThread.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace prx::db {

class DbJobWorker;

class DbJobs : public QObject {
    Q_OBJECT
public:
    // What a job hands back: runs on the owner's thread once the job has ended.
    using Step = std::function<void()>;
    // Runs on the jobs' thread with the attachment; throws FbError when the database fails.
    using Job = std::function<Step(FbConnection& connection)>;
    // Runs on the owner's thread when the job could not run (no attachment, a database
    // error) with the engine's text.
    using Failed = std::function<void(const QString& error)>;

    explicit DbJobs(AttachmentFactory attach, QObject* parent = nullptr);
    ~DbJobs() override;
    DbJobs(const DbJobs&) = delete;
    DbJobs& operator=(const DbJobs&) = delete;

    // Queues `job` behind the jobs queued before it. False after Shutdown (nothing runs).
    bool Post(Job job, Failed failed);
    // Nothing is handed back any more; the thread ends within `wait_ms` or is left to end
    // by itself, with its attachment. With `tell_waiting` the jobs that have not come back
    // hear `Failed` now (the database is closed for maintenance, the station goes on);
    // without, they are dropped (the station closes).
    void Shutdown(int wait_ms, bool tell_waiting = false);

private:
    void Deliver(quint64 id, const Step& step);

    veklib::WorkerThread thread_{QStringLiteral("Datenbankaufträge")};
    DbJobWorker* worker_ = nullptr; // lives on thread_, owned by it
    quint64 next_id_ = 0;
    std::map<quint64, Failed> waiting_; // by job, until its result came back
    bool shut_down_ = false;
};

} // namespace prx::db
