#pragma once
// What goes on the wire next, decided the moment the wire is free, from the state as it
// is then: never earlier, so a reply that arrived meanwhile (a calibration set fetched, a
// record taken) is always part of the decision.
//
// An operator action's commands go out without polls between them, except a status poll
// whenever the last status is over a second old, so the displays stay live. Otherwise the
// status poll comes every `Frequenz_Z` ms (at once after a command that changed the
// bench), then the clock, a calibration set, a cycle record. While the controller holds
// records the station has not fetched, one record follows the other at the speed of the
// wire (each once the one before is stored: the wire waits for the store meanwhile, it does
// not fill the wait with status polls), and the status is asked for only every
// max(`Frequenz_Z`, 1 s), and no more often
// than keeps its share of the wire to a twentieth (twenty round trips apart), so a
// controller that answers slowly still hands over its backlog at nearly one record per
// round trip.

#include <QtGlobal>
#include <optional>

namespace prx::link {

// Requests that drive the polling; set by the replies, cleared when their command goes out
// (the calibration request: when its reply arrives).
struct PollRequests {
    bool poll_at_once = false; // ask for the status next
    bool data_request = false; // the controller holds cycle records not yet fetched
    // The last record fetched is still being stored while the controller holds more: the
    // next one waits for the store, and the status keeps its backlog pace meanwhile.
    bool record_settling = false;
    bool calibration_request = false; // the controller has calibration points to deliver
    bool clock_sync_request = false;  // the clocks differ by three minutes or more
};

// A status poll slips into an operator action when the last status is older than this.
inline constexpr qint64 kActionStatusMs = 1000;
// While records wait, the status is asked for no more often than this (or `Frequenz_Z`) ...
inline constexpr qint64 kCatchUpStatusMs = 1000;
// ... nor more often than once in this many round trips (a late reply counts as one round
// trip of at most kCatchUpStatusLongestMs / kCatchUpRoundTrips).
inline constexpr qint64 kCatchUpRoundTrips = 20;
inline constexpr qint64 kCatchUpStatusLongestMs = 10000;

struct PollInputs {
    PollRequests requests;
    std::optional<qint64> status_age_ms; // since the last status; nothing: none yet
    qint64 status_period_ms = 200;       // `Frequenz_Z`
    bool calibration_asked = false;      // an "E;" went out since the last status reply
    qint64 round_trip_ms = 0;            // send to reply of the last answered command
    bool sequence_waiting = false;       // an operator action has a command to send
};

struct NextCommand {
    enum class Kind { None, Status, Clock, Calibration, Record, Sequence };
    Kind kind = Kind::None;
    qint64 due_in_ms = -1; // with None: ms until the status poll falls due
};

NextCommand ChooseNextCommand(const PollInputs& in);

} // namespace prx::link
