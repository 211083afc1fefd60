/*
 * Maps a reply's first letter to its destination. All of the listed bench-command letters ask for
 * an immediate status, and any other letter goes to Nothing.
 */
#include "link/ReplyRoute.h"

namespace prx::link {

ReplyRoute RouteForLetter(QChar letter) {
    switch (letter.unicode()) {
    case 'Z':
        return ReplyRoute::Status;
    case 'D':
        return ReplyRoute::CycleRecord;
    case 'E':
        return ReplyRoute::Calibration;
    case 'A':
    case 'B':
    case 'C':
    case 'F':
    case 'G':
    case 'K':
    case 'L':
    case 'Q':
    case 'R':
    case 'S':
    case 'T':
    case 'V':
        return ReplyRoute::PollAtOnce;
    default:
        return ReplyRoute::Nothing;
    }
}

} // namespace prx::link
