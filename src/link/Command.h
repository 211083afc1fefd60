#pragma once
// A command for the controller as the link queues it: its text, and what its reply does
// beyond the station's own handling of every reply. An operator action hands the link a
// sequence of commands that go out in order, one at a time, without polls between them.

#include "link/Framing.h"

#include <QList>
#include <QString>
#include <functional>

namespace prx::link {

struct Command {
    QString text;
    // Runs after the station has handled the reply (may be empty).
    std::function<void(const Reply& reply)> on_reply;
};

struct CommandSequence {
    QString name;  // how the log names the action ("Aufzeichnung starten")
    int kind = -1; // the caller's tag: which action runs (the button it guards)
    QList<Command> commands;
    // Runs once when the sequence ends: its last reply arrived, it was cancelled, or the
    // connection it was on closed. Also when nothing of it could be sent.
    std::function<void()> on_end;
};

} // namespace prx::link
