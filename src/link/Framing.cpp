#include "link/Framing.h"

#include "veklib/TextToolkit.h"

namespace prx::link {

namespace {

constexpr char kTerminator = '#';

} // namespace

std::optional<Reply> ExtractReply(LinkState& state) {
    QByteArray& buffer = state.receive_buffer;
    if (buffer.isEmpty()) return std::nullopt;
    // A "#" left at the front belongs to a reply already handled.
    if (buffer.startsWith(kTerminator)) buffer.remove(0, 1);
    if (!state.pending_letter) return std::nullopt;

    const char letter = *state.pending_letter;
    qsizetype start = buffer.indexOf(letter);
    qsizetype end = buffer.indexOf(kTerminator);
    if (start < 0 || end < 0) return std::nullopt;
    if (end < start) {
        // The first "#" closes older text nobody waited for: drop it up to our letter.
        buffer.remove(0, start);
        start = 0;
        end = buffer.indexOf(kTerminator);
        // Our reply has begun but its "#" has not arrived yet; wait for the rest.
        if (end < 0) return std::nullopt;
    }

    state.pending_letter.reset();
    state.awaiting_reply = false;
    const QByteArray frame = buffer.sliced(start, end - start);
    buffer.remove(0, end + 1);

    Reply reply;
    reply.letter = QChar::fromLatin1(frame[0]);
    if (frame.size() == 1) return reply;
    QByteArrayView rest = QByteArrayView(frame).sliced(1);
    const char mark = rest[0];
    if (mark == '?') {
        reply.error = ReplyError::UnknownCommand;
    } else if (mark == 'E' || mark == 'F') {
        reply.error = ReplyError::ErrorReport;
        rest = rest.sliced(1);
    }
    reply.payload = QString::fromLatin1(rest);
    if (reply.error == ReplyError::ErrorReport)
        reply.error_number = veklib::CommaFieldInt(QStringView(reply.payload), 1);
    return reply;
}

QByteArray NoteCommandSent(LinkState& state, QStringView command) {
    if (command.isEmpty()) return {};
    QByteArray stale;
    // A "#" alone closes a reply already handled; it is no stray.
    if (state.receive_buffer != QByteArrayView("#")) stale = state.receive_buffer;
    state.receive_buffer.clear();
    state.pending_letter = static_cast<char>(command[0].toLatin1());
    state.awaiting_reply = true;
    return stale;
}

void AwaitAgain(LinkState& state, QChar letter) {
    state.pending_letter = static_cast<char>(letter.toLatin1());
    state.awaiting_reply = true;
}

void AppendReceived(LinkState& state, const QByteArray& bytes) {
    QByteArray& buffer = state.receive_buffer;
    if (bytes.size() >= kMaxReceiveBuffer) {
        buffer = bytes.right(kMaxReceiveBuffer);
        return;
    }
    const qsizetype overflow = buffer.size() + bytes.size() - kMaxReceiveBuffer;
    if (overflow > 0) buffer.remove(0, overflow);
    buffer.append(bytes);
}

} // namespace prx::link
