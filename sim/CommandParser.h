#pragma once
// Cuts the station's commands out of the byte stream of its connection: a command word of
// capital letters, fields separated by ",", terminated by ";".

#include <QByteArray>
#include <QList>
#include <optional>

namespace prx::sim {

struct SimCommand {
    QByteArray word;          // "Z", "EA", "P" ...; empty when the text starts otherwise
    QList<QByteArray> fields; // the texts between the commas after the word
    QByteArray text;          // the whole command without ";", for replies and logs

    // Field n (from 1) as an integer: optional sign and decimal digits, nothing else.
    std::optional<qint64> Int(int n) const;
    // The letter a reply to this command starts with.
    char ReplyLetter() const;
};

class CommandParser {
public:
    // A station never sends this much without a ";"; anything longer is noise and is dropped
    // so a stray sender cannot make the controller hoard memory.
    static constexpr qsizetype kMaxPendingBytes = 64 * 1024;

    // Takes the next complete command out of `buffer`. Blanks and line ends around commands
    // are skipped (people type commands by hand); empty commands ";" are skipped. Returns
    // nothing while no complete command is there; the incomplete rest stays in the buffer.
    static std::optional<SimCommand> TakeCommand(QByteArray& buffer);

    // Splits one command text (without ";") into word and fields.
    static SimCommand Parse(const QByteArray& text);

    // A decimal integer with optional sign; nothing for any other text.
    static std::optional<qint64> ParseInt(const QByteArray& text);
};

} // namespace prx::sim
