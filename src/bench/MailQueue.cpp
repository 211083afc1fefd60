#include "bench/MailQueue.h"

namespace prx::bench {

bool MailQueue::Queue(const QString& subject, const QString& line) {
    if (!enabled_) return false;
    subject_ = subject;
    lines_.append(line);
    return true;
}

void MailQueue::Clear() {
    subject_.clear();
    lines_.clear();
}

} // namespace prx::bench
