/*
 * Holds operator command sequences in a deque, in arrival order. Only the head sequence hands out
 * commands, one at a time: in_flight blocks the next one until CommandSettled reports the answer
 * to the current one. Ids start at 1, so a sequence never gets id 0, which ControllerLink uses for
 * polls.
 */
#include "link/CommandQueue.h"

#include <utility>

namespace prx::link {

int CommandQueue::Add(CommandSequence sequence) {
    Entry entry;
    entry.id = next_id_++;
    if (next_id_ <= 0) next_id_ = 1;
    entry.sequence = std::move(sequence);
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

bool CommandQueue::HasCommand() const {
    if (entries_.empty()) return false;
    const Entry& head = entries_.front();
    // False while the head's last command awaits its reply, even if more commands remain.
    return !head.in_flight && head.next < head.sequence.commands.size();
}

CommandQueue::Taken CommandQueue::TakeCommand() {
    // The queue must not be empty here; callers check HasCommand first.
    Entry& head = entries_.front();
    head.in_flight = true;
    return {head.sequence.commands[head.next++], head.id};
}

CommandQueue::Ended CommandQueue::EndOf(Entry& entry) {
    Ended ended;
    ended.name = entry.sequence.name;
    ended.kind = entry.sequence.kind;
    // For example, a sequence of 3 commands with 1 sent gives unsent 2, with the first text in
    // sent_commands.
    ended.unsent = static_cast<int>(entry.sequence.commands.size() - entry.next);
    for (qsizetype i = 0; i < entry.sequence.commands.size(); ++i)
        (i < entry.next ? ended.sent_commands : ended.unsent_commands)
            << entry.sequence.commands[i].text;
    ended.on_end = std::move(entry.sequence.on_end);
    return ended;
}

std::optional<CommandQueue::Ended> CommandQueue::CommandSettled(int id) {
    // An id that is no longer the head, such as a sequence already removed by Clear, is ignored.
    if (entries_.empty() || entries_.front().id != id) return std::nullopt;
    Entry& head = entries_.front();
    head.in_flight = false;
    // Commands remain, so the sequence stays at the head and HasCommand becomes true again.
    if (head.next < head.sequence.commands.size()) return std::nullopt;
    Ended ended = EndOf(head);
    entries_.pop_front();
    return ended;
}

std::vector<CommandQueue::Ended> CommandQueue::Clear() {
    std::vector<Ended> ended;
    ended.reserve(entries_.size());
    for (Entry& entry : entries_)
        ended.push_back(EndOf(entry));
    entries_.clear();
    return ended;
}

std::optional<int> CommandQueue::RunningKind() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.front().sequence.kind;
}

} // namespace prx::link
