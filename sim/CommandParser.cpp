/*
 * Splits the station's byte stream into commands at each ";", cuts each command into a leading
 * word of capitals and comma-separated fields, and converts fields to integers on demand.
 */
#include "sim/CommandParser.h"

namespace prx::sim {

std::optional<qint64> SimCommand::Int(int n) const {
    if (n < 1 || n > fields.size()) return std::nullopt;
    return CommandParser::ParseInt(fields.at(n - 1));
}

char SimCommand::ReplyLetter() const {
    // The text, not the word, supplies the letter, so a command that starts with a digit or a
    // lowercase letter still gets one; only an empty text gets '?'.
    return text.isEmpty() ? '?' : text.at(0);
}

std::optional<SimCommand> CommandParser::TakeCommand(QByteArray& buffer) {
    for (;;) {
        const qsizetype end = buffer.indexOf(';');
        if (end < 0) {
            // Only a buffer with no terminator is cleared; a long buffer that contains ";" is
            // still drained command by command.
            if (buffer.size() > kMaxPendingBytes) buffer.clear();
            return std::nullopt;
        }
        const QByteArray text = buffer.left(end).trimmed();
        buffer.remove(0, end + 1);
        // Empty texts loop on to the next ";": the buffer "Z;;P1" returns Z, then skips the empty
        // command and leaves "P1" waiting.
        if (!text.isEmpty()) return Parse(text);
    }
}

SimCommand CommandParser::Parse(const QByteArray& text) {
    SimCommand command;
    command.text = text;
    qsizetype i = 0;
    // The word stops at the first non-capital: "EA12,3" gives the word "EA" and the fields "12"
    // and "3", while a comma right after the word yields an empty first field.
    while (i < text.size() && text.at(i) >= 'A' && text.at(i) <= 'Z')
        ++i;
    command.word = text.left(i);
    const QByteArray rest = text.mid(i);
    if (!rest.isEmpty()) command.fields = rest.split(',');
    return command;
}

std::optional<qint64> CommandParser::ParseInt(const QByteArray& text) {
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+')) ++i;
    const qsizetype digits = text.size() - i;
    // Eighteen digits stay below the qint64 limit, so toLongLong cannot overflow; a bare sign has
    // zero digits and is rejected.
    if (digits < 1 || digits > 18) return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k) {
        if (text.at(k) < '0' || text.at(k) > '9') return std::nullopt;
    }
    return text.toLongLong();
}

} // namespace prx::sim
