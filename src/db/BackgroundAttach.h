#pragma once
// Checks a doubtful connection to a database server and attaches anew on a thread of its
// own, so a server host that does not answer never holds up the station's window: the
// station keeps polling and spools its records until the result arrives. The result is
// handed over on the thread that owns this object, through its event loop.
//
// An attempt that has not ended within its limit is given up: the station may start the
// next one. Whatever a given-up attempt still returns is handed over all the same (a
// working connection is welcome whenever it comes); its thread cleans up after itself,
// also when this object is gone by then.

#include "db/FbConnection.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace prx::db {

struct AttachResult {
    std::unique_ptr<FbConnection> connection; // empty when the attempt failed
    bool kept = false;                        // the doubtful connection still answered
    bool lost = false;                        // the doubtful connection no longer answered
    QString error;
};

class BackgroundAttach {
public:
    using Done = std::function<void(AttachResult result)>;

    explicit BackgroundAttach(Done done);
    ~BackgroundAttach();
    BackgroundAttach(const BackgroundAttach&) = delete;
    BackgroundAttach& operator=(const BackgroundAttach&) = delete;

    struct Request {
        const FbClient* client = nullptr;
        QString database;
        FbLogin login;
        int timeout_s = 10;
        // Checked first (ping) and handed back when it still answers; released otherwise.
        std::unique_ptr<FbConnection> doubtful;
        // Objects that belong to the doubtful connection (prepared statements), released on
        // the attempt's thread before the connection is checked.
        std::function<void()> release_first;
    };

    // Starts an attempt unless one is under way (and not yet over its limit). False when
    // nothing was started; the request's connection is then released here.
    bool Start(Request request);
    // An attempt is under way and not yet over its limit.
    bool IsRunning() const;

private:
    struct Mailbox;
    void Deliver(uint64_t attempt, AttachResult result);

    Done done_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<QObject> context_;
    uint64_t attempt_ = 0;
    bool running_ = false;
    QElapsedTimer started_;
    qint64 limit_ms_ = 0;
};

} // namespace prx::db
