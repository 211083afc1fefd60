#include "bench/MailQueue.h"

namespace prx::bench {

QString OmittedLine(int count) {
    return QStringLiteral("... %1 weitere Meldungen ausgelassen").arg(count);
}

bool MailQueue::Queue(const QString& subject, const QString& line) {
    if (!enabled_) return false;
    subject_ = subject;
    if (lines_.size() < kMaxLines)
        lines_.append(line);
    else
        ++omitted_;
    return true;
}

QStringList MailQueue::BodyLines() const {
    QStringList body = lines_;
    if (omitted_ > 0) body.append(OmittedLine(omitted_));
    return body;
}

void MailQueue::Clear() {
    subject_.clear();
    lines_.clear();
    omitted_ = 0;
}

MailQueue::Taken MailQueue::Take() const {
    Taken taken;
    taken.subject = subject_;
    taken.body = BodyLines();
    taken.lines = static_cast<int>(lines_.size());
    taken.omitted = omitted_;
    return taken;
}

void MailQueue::RemoveSent(const Taken& taken) {
    lines_.remove(0, std::min<qsizetype>(taken.lines, lines_.size()));
    omitted_ = std::max(0, omitted_ - taken.omitted);
    if (lines_.isEmpty() && omitted_ == 0) subject_.clear();
}

} // namespace prx::bench
