#pragma once
// Tells for each record the store worker commits whether a chart load's snapshot of the
// database holds it, so that records arriving while an order's chart data are read end up
// in the charts exactly once.
//
// Shared for the whole run by the store worker and the chart loading worker; the window's
// thread never takes its mutex. The loader takes a snapshot only while no commit of
// records is under way, and numbers its snapshots; the store worker notes the number
// before and after each commit. A record committed while the count stood below a
// snapshot's number is in that snapshot; one whose commit began at or after it is not.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace prx::store {

struct ChartLoadFence {
    std::mutex mutex;
    std::condition_variable commit_over;
    bool commit_in_flight = false;
    uint64_t snapshots = 0;

    // The store worker lets a commit wait at most this long before it counts its records as
    // spooled; a loader never waits much longer than that for a commit to end.
    static constexpr std::chrono::seconds kLongestWait{60};
};

// Where a committed record stands to the snapshot numbered `snapshot`.
enum class SnapshotPlace { Inside, Outside, Unknown };

inline SnapshotPlace PlaceOf(uint64_t before_commit, uint64_t after_commit, uint64_t snapshot) {
    if (after_commit < snapshot) return SnapshotPlace::Inside;
    if (before_commit >= snapshot) return SnapshotPlace::Outside;
    return SnapshotPlace::Unknown;
}

} // namespace prx::store
