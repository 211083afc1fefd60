// The choice of the next command, the moment the wire is free: a table of situations.

#include "link/NextCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace prx::link {
namespace {

using Kind = NextCommand::Kind;

struct ChoiceCase {
    const char* name;
    PollRequests requests;
    std::optional<qint64> status_age_ms;
    bool calibration_asked;
    bool sequence_waiting;
    Kind expected;
    qint64 due_in_ms; // -1 unless nothing is due
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

PollRequests Requests(bool at_once, bool data, bool calibration, bool clock) {
    PollRequests r;
    r.poll_at_once = at_once;
    r.data_request = data;
    r.calibration_request = calibration;
    r.clock_sync_request = clock;
    return r;
}

class NextCommandTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(NextCommandTest, Table) {
    const ChoiceCase& c = GetParam();
    PollInputs in;
    in.requests = c.requests;
    in.status_age_ms = c.status_age_ms;
    in.status_period_ms = 200;
    in.calibration_asked = c.calibration_asked;
    in.sequence_waiting = c.sequence_waiting;
    const NextCommand next = ChooseNextCommand(in);
    EXPECT_EQ(next.kind, c.expected);
    EXPECT_EQ(next.due_in_ms, c.due_in_ms);
}

const ChoiceCase kCases[] = {
    // No status yet on this connection: ask for it first, whatever else waits.
    {"FirstStatus", Requests(false, true, true, true), std::nullopt, false, false, Kind::Status,
     -1},
    {"IdleWaitsForThePeriod", Requests(false, false, false, false), 150, false, false, Kind::None,
     51},
    {"StatusAfterThePeriod", Requests(false, false, false, false), 201, false, false, Kind::Status,
     -1},
    {"StatusAtOnce", Requests(true, false, false, false), 10, false, false, Kind::Status, -1},
    {"ClockBeforeRecords", Requests(false, true, false, true), 10, false, false, Kind::Clock, -1},
    {"CalibrationBeforeRecords", Requests(false, true, true, false), 10, false, false,
     Kind::Calibration, -1},
    // An "E;" answered with an error keeps the request; it is not asked again before the
    // next status says the controller has a set.
    {"CalibrationOncePerStatus", Requests(false, false, true, false), 10, true, false, Kind::None,
     191},
    {"RecordAtOnce", Requests(false, true, false, false), 10, false, false, Kind::Record, -1},
    // A backlog: record after record, the status only once a second (not every 200 ms).
    {"BacklogKeepsFetchingPastThePeriod", Requests(false, true, false, false), 900, false, false,
     Kind::Record, -1},
    {"BacklogStatusAfterASecond", Requests(false, true, false, false), 1001, false, false,
     Kind::Status, -1},
    // An operator action: its commands, not split by polls (not even one asked for at
    // once) ...
    {"ActionBeforeEverything", Requests(true, true, true, true), 500, false, true, Kind::Sequence,
     -1},
    // ... except a status when the last one is over a second old.
    {"ActionLetsAnOldStatusIn", Requests(false, false, false, false), 1001, false, true,
     Kind::Status, -1},
    {"ActionWithoutStatusYet", Requests(false, false, false, false), std::nullopt, false, true,
     Kind::Status, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, NextCommandTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

// A controller that answers in 300 ms: during a backlog the status takes at most a
// twentieth of the wire, so it comes every 6 s, not every second.
TEST(NextCommand, ABacklogFromASlowControllerAsksForTheStatusTwentyRoundTripsApart) {
    PollInputs in;
    in.requests.data_request = true;
    in.round_trip_ms = 300;
    in.status_age_ms = 5999;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Record);
    in.status_age_ms = 6001;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Status);
    // Without a backlog the status keeps its own period.
    in.requests.data_request = false;
    in.status_age_ms = 201;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Status);
}

// The last record of a backlog is still with the store: the wire waits for the store, not
// filling the wait with a status every `Frequenz_Z` (which would halve the pace of a slow
// controller's backlog), and the next record goes once the store has the last one.
TEST(NextCommand, WhileARecordIsBeingStoredTheBacklogPaceHolds) {
    PollInputs in;
    in.requests.record_settling = true;
    in.round_trip_ms = 300;
    in.status_age_ms = 600;
    NextCommand next = ChooseNextCommand(in);
    EXPECT_EQ(next.kind, Kind::None);
    EXPECT_EQ(next.due_in_ms, 6000 - 600 + 1);
    in.status_age_ms = 6001;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Status);
    // Stored: the next record at once.
    in.requests.record_settling = false;
    in.requests.data_request = true;
    in.status_age_ms = 600;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Record);
}

TEST(NextCommand, ASlowStatusPeriodIsKeptDuringABacklog) {
    PollInputs in;
    in.requests.data_request = true;
    in.status_period_ms = 3000;
    in.status_age_ms = 2000;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Record);
    in.status_age_ms = 3001;
    EXPECT_EQ(ChooseNextCommand(in).kind, Kind::Status);
}

} // namespace
} // namespace prx::link
