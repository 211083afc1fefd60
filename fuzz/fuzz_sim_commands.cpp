// The simulator's side of the connection: whatever a sender writes, commands are cut out
// one by one, the pending rest stays bounded and each command parses.

#include "FuzzCheck.h"
#include "sim/CommandParser.h"

using namespace prx;

// Input: the stream in pieces; each piece's length comes from one control byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray buffer;
    size_t at = 0;
    while (at < size) {
        const size_t wanted = data[at] + 1u;
        ++at;
        const size_t piece = std::min(wanted, size - at);
        buffer.append(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(piece));
        at += piece;
        while (const std::optional<sim::SimCommand> command =
                   sim::CommandParser::TakeCommand(buffer)) {
            fuzz::Check(!command->text.contains(';'), "a command ends at its \";\"");
            for (int n = 1; n <= command->fields.size() + 1; ++n)
                (void)command->Int(n);
            (void)command->ReplyLetter();
        }
        fuzz::Check(buffer.size() <= sim::CommandParser::kMaxPendingBytes,
                    "pending bytes stay bounded");
    }
    return 0;
}
