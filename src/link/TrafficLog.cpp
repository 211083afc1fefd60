/*
 * Sends every non-empty entry to the sink with its one-letter category. While the listing is on,
 * it also keeps the newest fifty texts for display.
 */
#include "link/TrafficLog.h"

#include <utility>

namespace prx::link {

QString TrafficMarkText(TrafficMark mark) {
    switch (mark) {
    case TrafficMark::Note:
        return QStringLiteral(" ");
    case TrafficMark::Socket:
        return QStringLiteral("S");
    case TrafficMark::In:
        return QStringLiteral("I");
    case TrafficMark::Out:
        return QStringLiteral("O");
    case TrafficMark::Storage:
        // Storage entries fall through to the empty category.
        break;
    }
    return {};
}

TrafficLog::TrafficLog(LogSink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {}

void TrafficLog::Write(TrafficMark mark, const QString& text) {
    if (text.isEmpty()) return;
    if (sink_) sink_(TrafficMarkText(mark), text);
    if (!listing_active_) return;
    debuglisting_.append(text);
    while (debuglisting_.size() > kDebuglistingLines)
        debuglisting_.removeFirst();
    // Emitted only while the listing is active; switching the listing off freezes the list as it
    // was.
    emit DebuglistingChanged();
}

void TrafficLog::SetListingActive(bool active) {
    if (active == listing_active_) return;
    listing_active_ = active;
    emit ListingActiveChanged(active);
}

} // namespace prx::link
