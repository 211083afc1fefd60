#pragma once
// How much the link writes while the controller cannot be reached. Every tick starts a
// new connection attempt, and each attempt logs a handful of socket lines; over a weekend
// without a controller that would fill the disk. The first attempts of an outage are
// logged in full, then one summary line a minute until the link is back.

#include <QString>
#include <optional>

namespace prx::link {

class OutageLog {
public:
    static constexpr int kDetailedAttempts = 10;
    static constexpr qint64 kSummaryPeriodMs = 60 * 1000;

    // A connection attempt starts at `now_ms` (any steady clock in milliseconds).
    void AttemptStarted(qint64 now_ms);
    // Whether the socket lines of the current attempt are written.
    bool Detailed() const { return attempts_ <= kDetailedAttempts; }
    // The summary line due at `now_ms`, if any: `where` + " keine Verbindung, N Versuche",
    // N counting every attempt of this outage.
    std::optional<QString> SummaryDue(qint64 now_ms, const QString& where);
    // The link is up: the outage is over.
    void Connected();
    int Attempts() const { return attempts_; }

private:
    int attempts_ = 0;
    qint64 quiet_since_ms_ = -1; // last summary, or the first attempt not logged in full
};

} // namespace prx::link
