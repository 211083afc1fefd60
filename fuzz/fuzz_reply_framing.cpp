// The controller's byte stream as it arrives in pieces: commands go out, replies are cut
// out of whatever arrives and decoded by their letter. The receive buffer must stay
// bounded and a cut-out reply must belong to the command that waits for it.

#include "FuzzCheck.h"
#include "bench/CycleRecordProcessor.h"
#include "charts/CalibrationReply.h"
#include "link/Framing.h"
#include "link/StatusReply.h"

#include <QString>

using namespace prx;

namespace {

// The commands whose replies the station decodes, and two it only acknowledges.
constexpr char kCommands[] = {'Z', 'D', 'E', 'P', 'S', 'A'};

void Decode(const link::Reply& reply) {
    if (reply.error != link::ReplyError::None) return;
    switch (reply.letter.unicode()) {
    case 'Z': {
        const link::StatusReply status = link::DecodeStatusReply(reply.payload);
        fuzz::CheckFinite(status.total_current, "status total current");
        break;
    }
    case 'D': {
        model::TMessdatensatz record;
        bench::DecodeCycleReply(reply.payload, record);
        fuzz::CheckFinite(record.temp_max_a, "cycle record temperature");
        break;
    }
    case 'E': {
        const charts::MeasuredPoints points = charts::DecodeCalibrationReply(reply.payload);
        fuzz::CheckFinite(points.pairs[0].voltage, "calibration voltage");
        break;
    }
    default:
        break;
    }
}

} // namespace

// Input: pairs of a control byte and a piece. The control byte's low bits choose the
// command sent before the piece (or none), its high bits the length of the piece.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    link::LinkState state;
    size_t at = 0;
    while (at < size) {
        const uint8_t control = data[at++];
        const unsigned command = control & 0x07u;
        if (command < sizeof kCommands) {
            const QString text = QString(QLatin1Char(kCommands[command])) + u';';
            link::NoteCommandSent(state, text);
            fuzz::Check(state.awaiting_reply, "a command sent awaits its reply");
            fuzz::Check(state.receive_buffer.isEmpty(),
                        "nothing received before a command went out can answer it");
        }
        const size_t piece = std::min<size_t>((control >> 3) * 7u + 1u, size - at);
        link::AppendReceived(state, fuzz::Bytes(data + at, piece));
        at += piece;
        fuzz::Check(state.receive_buffer.size() <= link::kMaxReceiveBuffer,
                    "receive buffer stays bounded");

        const std::optional<char> waiting = state.pending_letter;
        if (const std::optional<link::Reply> reply = link::ExtractReply(state)) {
            fuzz::Check(waiting.has_value() && reply->letter == QLatin1Char(*waiting),
                        "a reply starts with the letter of the command that waits");
            fuzz::Check(!state.awaiting_reply, "a taken reply ends the wait");
            Decode(*reply);
        }
    }
    return 0;
}
