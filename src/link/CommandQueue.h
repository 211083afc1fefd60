#pragma once
// The operator actions waiting for the wire: sequences of commands, first come first
// served. The head sequence hands out its commands one by one; it ends when the reply to
// its last command has arrived, or when it is cancelled. No socket here: the link asks
// what to send and reports what came back.

#include "link/Command.h"

#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace prx::link {

class CommandQueue {
public:
    // A sequence that ended, for the caller to run its `on_end` and to log it.
    struct Ended {
        QString name;
        int kind = -1;
        int unsent = 0; // commands of it that never went out
        // What of it went out and what did not, as the operator must be told when an
        // action was cut short (the bench may hold half of it).
        QStringList sent_commands;
        QStringList unsent_commands;
        std::function<void()> on_end;
    };

    // Appends a sequence with at least one command; returns its id (never 0).
    int Add(CommandSequence sequence);

    // The head sequence has a command that has not gone out yet.
    bool HasCommand() const;

    struct Taken {
        Command command;
        int sequence_id = 0;
    };
    // The next command of the head sequence; only while HasCommand().
    Taken TakeCommand();

    // The command of sequence `id` that went out is settled (answered, or given up): the
    // sequence ends when nothing of it is left.
    std::optional<Ended> CommandSettled(int id);

    // Ends every sequence now, the head first.
    std::vector<Ended> Clear();

    bool IsEmpty() const { return entries_.empty(); }
    // The tag of the head sequence: the action that runs.
    std::optional<int> RunningKind() const;

private:
    struct Entry {
        int id = 0;
        CommandSequence sequence;
        qsizetype next = 0;     // index of the next command to go out
        bool in_flight = false; // one of its commands awaits its reply
    };
    static Ended EndOf(Entry& entry);

    std::deque<Entry> entries_;
    int next_id_ = 1;
};

} // namespace prx::link
