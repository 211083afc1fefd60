#include "db/BackgroundAttach.h"

#include <QObject>
#include <mutex>
#include <thread>

namespace prx::db {

// What an attempt's thread needs to hand its result over: the receiving object, cleared
// when the owner goes away.
struct BackgroundAttach::Mailbox {
    std::mutex mutex;
    QObject* context = nullptr;
    BackgroundAttach* owner = nullptr;
};

namespace {

// A doubtful connection and its statements may wait on a silent server as long as the
// network lets them; they are released on a thread of their own.
void ReleaseAside(BackgroundAttach::Request& request) {
    if (!request.doubtful && !request.release_first) return;
    std::thread([doubtful = std::move(request.doubtful),
                 release_first = std::move(request.release_first)]() mutable {
        if (release_first) release_first();
        doubtful.reset();
    }).detach();
}

} // namespace

BackgroundAttach::BackgroundAttach(Done done)
    : done_(std::move(done)), mailbox_(std::make_shared<Mailbox>()),
      context_(std::make_unique<QObject>()) {
    mailbox_->context = context_.get();
    mailbox_->owner = this;
}

BackgroundAttach::~BackgroundAttach() {
    {
        const std::lock_guard lock(mailbox_->mutex);
        mailbox_->context = nullptr;
        mailbox_->owner = nullptr;
    }
    // Results already on their way are dropped with the receiving object.
    context_.reset();
}

bool BackgroundAttach::IsRunning() const {
    return running_ && started_.isValid() && started_.elapsed() < limit_ms_;
}

bool BackgroundAttach::Start(Request request) {
    if (IsRunning() || request.client == nullptr) {
        ReleaseAside(request);
        return false;
    }
    const uint64_t attempt = ++attempt_;
    running_ = true;
    started_.start();
    // The check of the old connection and the new attach each get the timeout; a little
    // more for the thread to start and to clean up.
    limit_ms_ = 2LL * std::max(request.timeout_s, 1) * 1000 + 5000;
    std::thread([box = mailbox_, attempt, request = std::move(request)]() mutable {
        AttachResult result;
        if (request.release_first) request.release_first();
        if (request.doubtful) {
            if (request.doubtful->Ping()) {
                result.connection = std::move(request.doubtful);
                result.kept = true;
            } else {
                result.lost = true;
                request.doubtful.reset();
            }
        }
        if (!result.connection) {
            try {
                result.connection = FbConnection::Attach(*request.client, request.database,
                                                         request.login, request.timeout_s);
            } catch (const FbError& e) {
                result.error = e.Text();
            }
        }
        auto shared = std::make_shared<AttachResult>(std::move(result));
        const std::lock_guard lock(box->mutex);
        if (box->context == nullptr) return; // the owner is gone: the result goes with us
        BackgroundAttach* owner = box->owner;
        QMetaObject::invokeMethod(
            box->context, [owner, attempt, shared] { owner->Deliver(attempt, std::move(*shared)); },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

void BackgroundAttach::Deliver(uint64_t attempt, AttachResult result) {
    if (attempt == attempt_) running_ = false;
    if (done_) done_(std::move(result));
}

} // namespace prx::db
