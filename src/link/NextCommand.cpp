#include "link/NextCommand.h"

#include <algorithm>

namespace prx::link {

NextCommand ChooseNextCommand(const PollInputs& in) {
    using Kind = NextCommand::Kind;
    const PollRequests& r = in.requests;
    const bool no_status = !in.status_age_ms.has_value();
    const qint64 age = in.status_age_ms.value_or(0);

    // An action's own commands are not split by polls: their replies ask for the status
    // at once, which waits until the action is through.
    if (in.sequence_waiting)
        return {no_status || age > kActionStatusMs ? Kind::Status : Kind::Sequence, -1};

    const bool backlog = r.data_request || r.record_settling;
    const qint64 period = backlog ? std::max({in.status_period_ms, kCatchUpStatusMs,
                                              kCatchUpRoundTrips * in.round_trip_ms})
                                  : std::max<qint64>(in.status_period_ms, 0);
    if (r.poll_at_once || no_status || age > period) return {Kind::Status, -1};
    if (r.clock_sync_request) return {Kind::Clock, -1};
    // One calibration fetch per status: a set that is not there ("Keine Daten") is not
    // asked for again until the controller says so.
    if (r.calibration_request && !in.calibration_asked) return {Kind::Calibration, -1};
    if (r.data_request) return {Kind::Record, -1};
    return {Kind::None, period - age + 1};
}

} // namespace prx::link
