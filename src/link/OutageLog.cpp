/*
 * Counts the connection attempts of one outage and, once they pass the detailed ones, hands out a
 * summary line at most once per period.
 */
#include "link/OutageLog.h"

namespace prx::link {

void OutageLog::AttemptStarted(qint64 now_ms) {
    ++attempts_;
    // Only the first attempt past the tenth starts the quiet clock; later attempts leave it as it
    // is.
    if (!Detailed() && quiet_since_ms_ < 0) quiet_since_ms_ = now_ms;
}

std::optional<QString> OutageLog::SummaryDue(qint64 now_ms, const QString& where) {
    if (Detailed() || quiet_since_ms_ < 0 || now_ms - quiet_since_ms_ < kSummaryPeriodMs)
        return std::nullopt;
    quiet_since_ms_ = now_ms;
    return where + QStringLiteral(" keine Verbindung, %1 Versuche").arg(attempts_);
}

void OutageLog::Connected() {
    attempts_ = 0;
    quiet_since_ms_ = -1;
}

} // namespace prx::link
