#pragma once
// Where a reply goes once it is cut out, decided by its letter alone. The status, cycle
// record and calibration replies carry data; the replies to the operator's commands only
// tell the station to ask for the bench status at once, so the display follows quickly.

#include <QChar>

namespace prx::link {

enum class ReplyRoute {
    Status,      // "Z"
    CycleRecord, // "D"
    Calibration, // "E" (also the answer to "EA")
    PollAtOnce,  // answer to a command that changes the bench: ask for the status next tick
    Nothing,
};

ReplyRoute RouteForLetter(QChar letter);

} // namespace prx::link
