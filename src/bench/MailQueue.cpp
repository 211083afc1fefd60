#include "bench/MailQueue.h"

#include <QHash>
#include <algorithm>

namespace prx::bench {

QString OmittedLine(int count) {
    return QStringLiteral("... %1 weitere Meldungen ausgelassen").arg(count);
}

QString FoldedLine(const QString& text, int count) {
    return count == 1 ? text : QStringLiteral("%1 (%2 mal)").arg(text).arg(count);
}

bool MailQueue::Queue(const QString& subject, const QString& line, MailLineKind kind) {
    if (!enabled_) return false;
    subject_ = subject;
    if (static_cast<int>(entries_.size()) < kMaxLines) {
        entries_.push_back({line, 1, kind});
        return true;
    }
    // Full: a repeat of a queued text costs no line.
    const auto same = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.text == line; });
    if (same != entries_.end()) {
        ++same->count;
        if (kind == MailLineKind::Alarm) same->kind = kind;
        return true;
    }
    if (FoldRepeats() || (kind == MailLineKind::Alarm && DropOldestRoutine()) ||
        kind == MailLineKind::Alarm) {
        entries_.push_back({line, 1, kind});
        return true;
    }
    ++omitted_;
    return true;
}

bool MailQueue::FoldRepeats() {
    QHash<QString, size_t> first;
    std::vector<Entry> folded;
    folded.reserve(entries_.size());
    for (Entry& e : entries_) {
        const auto it = first.constFind(e.text);
        if (it == first.cend()) {
            first.insert(e.text, folded.size());
            folded.push_back(std::move(e));
            continue;
        }
        Entry& into = folded[*it];
        into.count += e.count;
        if (e.kind == MailLineKind::Alarm) into.kind = e.kind;
    }
    const bool freed = folded.size() < entries_.size();
    entries_ = std::move(folded);
    return freed;
}

bool MailQueue::DropOldestRoutine() {
    const auto routine = std::find_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.kind == MailLineKind::Routine;
    });
    if (routine == entries_.end()) return false;
    omitted_ += routine->count;
    entries_.erase(routine);
    return true;
}

QStringList MailQueue::Lines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(entries_.size()));
    for (const Entry& e : entries_)
        lines.append(FoldedLine(e.text, e.count));
    return lines;
}

QStringList MailQueue::BodyLines() const {
    QStringList body = Lines();
    if (omitted_ > 0) body.append(OmittedLine(omitted_));
    return body;
}

void MailQueue::Clear() {
    subject_.clear();
    entries_.clear();
    omitted_ = 0;
}

MailQueue::Taken MailQueue::Take() const {
    Taken taken;
    taken.subject = subject_;
    taken.body = BodyLines();
    taken.lines.reserve(entries_.size());
    for (const Entry& e : entries_)
        taken.lines.emplace_back(e.text, e.count);
    taken.omitted = omitted_;
    return taken;
}

void MailQueue::RemoveSent(const Taken& taken) {
    // By text, oldest first: lines may have been folded or pushed out while the mail was
    // on its way, so positions are no guide.
    for (const auto& line : taken.lines) {
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return e.text == line.first; });
        if (it == entries_.end()) continue;
        it->count -= line.second;
        if (it->count <= 0) entries_.erase(it);
    }
    omitted_ = std::max(0, omitted_ - taken.omitted);
    if (entries_.empty() && omitted_ == 0) subject_.clear();
}

} // namespace prx::bench
