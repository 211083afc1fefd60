#pragma once
// Cutting controller replies out of the received byte stream. The exchange is strictly
// request and reply: a reply is only looked for while a command waits for it, it begins
// with the command's first letter and ends with "#". Pure functions on the link state, so
// the socket code and the log replay share them and tests run them on byte strings.

#include "link/LinkState.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace prx::link {

enum class ReplyError {
    None,
    UnknownCommand, // "?" after the letter: the controller does not know the command
    ErrorReport,    // "E" or "F" after the letter, followed by an error number
};

struct Reply {
    QChar letter;
    ReplyError error = ReplyError::None;
    int32_t error_number = 0; // error report only; 0 when missing or malformed
    QString payload;          // comma-separated fields, without letter, error mark and "#"
};

// Takes at most one reply for the pending letter out of the receive buffer and clears the
// pending letter and awaiting flag when it does. Nothing is taken while no letter is
// pending or the reply is not complete yet; the buffer then keeps its content.
std::optional<Reply> ExtractReply(LinkState& state);

// A frame taken for the pending letter turned out not to be the reply (a record the
// station already holds, sent again): the letter is awaited again.
void AwaitAgain(LinkState& state, QChar letter);

// The sending side: a command goes out, its reply letter (the command's first character)
// is now awaited. Whatever was received before it went out cannot be its reply (a reply
// sent twice, text nobody asked for): it is discarded and returned, so a repeated reply
// never stands in for the next command's. An empty command awaits nothing.
QByteArray NoteCommandSent(LinkState& state, QStringView command);

// Appends received bytes. Text that arrives while nothing waits for it stays until the
// next command goes out; past kMaxReceiveBuffer bytes the oldest bytes are dropped, so a
// chattering controller cannot grow the buffer without end while the newest data (where
// an awaited reply would be) stays.
inline constexpr qsizetype kMaxReceiveBuffer = 64 * 1024;
void AppendReceived(LinkState& state, const QByteArray& bytes);

} // namespace prx::link
