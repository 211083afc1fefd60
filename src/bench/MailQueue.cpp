/*
 * Keeps notifications as entries in arrival order, each stamped with a rising sequence number that
 * folding and removal compare. Queue appends until kMaxLines entries wait; after that it folds
 * into the last entry, folds runs across the whole list, pushes out the oldest routine entry for
 * an alarm, or only counts the line in omitted_. Take records the newest sequence of the mail
 * going out. RemoveSent later erases entries up to that sequence and subtracts what that mail
 * reported as omitted.
 */
#include "bench/MailQueue.h"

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
    // Every call that gets past the switch advances the sequence, even for a line that ends up
    // only counted.
    const quint64 sequence = ++sequence_;
    if (static_cast<int>(entries_.size()) < kMaxLines) {
        entries_.push_back({line, 1, kind, sequence});
        return true;
    }
    // Full: a repeat of the line before costs no line.
    if (!entries_.empty() && CanFold(entries_.back(), line, sequence)) {
        Entry& last = entries_.back();
        ++last.count;
        last.sequence = sequence;
        if (kind == MailLineKind::Alarm) last.kind = kind;
        return true;
    }
    // An alarm is appended even when neither folding nor dropping freed a line, so only alarms can
    // take entries_ past kMaxLines. A routine line is appended only when FoldRepeats freed one.
    if (FoldRepeats() || (kind == MailLineKind::Alarm && DropOldestRoutine()) ||
        kind == MailLineKind::Alarm) {
        entries_.push_back({line, 1, kind, sequence});
        return true;
    }
    ++omitted_;
    return true;
}

bool MailQueue::CanFold(const Entry& e, const QString& later_text, quint64 later_sequence) const {
    // Example: after a Take with taken_sequence_ 10, entries of the same text with sequences 9 and
    // 12 stay apart, since only the first lies within the mail.
    return e.text == later_text &&
           (e.sequence <= taken_sequence_) == (later_sequence <= taken_sequence_);
}

bool MailQueue::FoldRepeats() {
    std::vector<Entry> folded;
    folded.reserve(entries_.size());
    for (Entry& e : entries_) {
        if (folded.empty() || !CanFold(folded.back(), e.text, e.sequence)) {
            folded.push_back(std::move(e));
            continue;
        }
        Entry& into = folded.back();
        into.count += e.count;
        into.sequence = e.sequence;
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
    // Counted here so that RemoveSent can also take these out of omitted_: they went out in the
    // mail even though they are now counted as left out.
    if (routine->sequence <= taken_sequence_) pushed_out_of_taken_ += routine->count;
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

MailQueue::Taken MailQueue::Take() {
    Taken taken;
    taken.subject = subject_;
    taken.body = BodyLines();
    taken.lines.reserve(entries_.size());
    for (const Entry& e : entries_)
        taken.lines.emplace_back(e.text, e.count);
    taken.omitted = omitted_;
    taken.last_sequence = sequence_;
    taken_sequence_ = sequence_;
    pushed_out_of_taken_ = 0;
    return taken;
}

void MailQueue::RemoveSent(const Taken& taken) {
    // Lines are never folded across the start of the transfer: every line up to its
    // newest notification was in the mail.
    std::erase_if(entries_, [&](const Entry& e) { return e.sequence <= taken.last_sequence; });
    // An accepted mail older than the last Take gets no share of pushed_out_of_taken_, which
    // belongs to the newer mail. Example: omitted_ 7, taken.omitted 3 and 2 pushed out give 2.
    const int pushed_out = taken.last_sequence == taken_sequence_ ? pushed_out_of_taken_ : 0;
    omitted_ = std::max(0, omitted_ - taken.omitted - pushed_out);
    pushed_out_of_taken_ = 0;
    // The subject stays while anything still waits, so IsEmpty, which tests the subject, stays
    // false.
    if (entries_.empty() && omitted_ == 0) subject_.clear();
}

} // namespace prx::bench
