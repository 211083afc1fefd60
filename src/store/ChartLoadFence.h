#pragma once
// Tells for each record the store worker commits whether a chart load's snapshot of the
// database holds it, so that records arriving while an order's chart data are read end up
// in the charts exactly once.
//
// Shared for the whole run by the store worker and the chart loading worker; the window's
// thread never takes its mutex, and nobody holds it across a round trip to the database:
// a server that stops answering while a snapshot is being started must not stop the store
// worker from storing or spooling records. The loader starts a snapshot only while no
// commit of records is under way (it marks it as starting meanwhile) and numbers its
// snapshots once started; the store worker notes the number before and after each commit.
// A record committed while the count stood below a snapshot's number is in that snapshot;
// one whose commit began at or after it is not; one committed while a snapshot was
// starting may be in it or not.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace prx::store {

struct ChartLoadFence {
    std::mutex mutex;
    std::condition_variable commit_over;
    bool commit_in_flight = false;
    uint64_t snapshots_starting = 0; // the next ones will be numbered from snapshots + 1
    uint64_t snapshots = 0;

    // The count a commit ending now notes: a snapshot still starting counts, so a record
    // committed meanwhile reads as maybe in it.
    uint64_t SnapshotsAfterCommit() const { return snapshots + snapshots_starting; }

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
