#pragma once
// What the reply parser and the sending side share about the one controller connection:
// the bytes received but not yet consumed, and which reply, if any, is being waited for.

#include <QByteArray>
#include <optional>

namespace prx::link {

struct LinkState {
    // Received bytes not yet consumed. The wire is ASCII; bytes become text only when a
    // reply has been cut out.
    QByteArray receive_buffer;
    // First character of the last command sent; empty while no reply is awaited.
    std::optional<char> pending_letter;
    // Set when a command goes out, cleared when its reply has been cut out.
    bool awaiting_reply = false;
};

} // namespace prx::link
