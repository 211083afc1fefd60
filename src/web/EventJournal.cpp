/*
 * Turns successive bench snapshots into numbered journal events and hands them out by number. Take
 * compares each snapshot with the link, plant status, mode, order key and error text kept from the
 * one before and calls Add once for each change. Add numbers the event and trims the deque to
 * kCapacity. Since finds a page's place by binary search, which works because the numbers only
 * grow along the deque.
 */
#include "web/EventJournal.h"

#include <algorithm>

namespace prx::web {

// Numbers are never reused, so the deque stays sorted by id even after trimming; after 501 adds,
// event 1 is gone and the front holds id 2.
void EventJournal::Add(const QDateTime& time, const QString& kind, const QString& text) {
    events_.push_back({next_id_++, time, kind, text});
    while (events_.size() > kCapacity)
        events_.pop_front();
}

void EventJournal::Take(const BenchSnapshot& s) {
    const QDateTime& t = s.taken;
    if (!has_previous_ || s.link_up != link_up_) {
        Add(t, QStringLiteral("link"),
            s.link_up ? QStringLiteral("Verbindung zur Steuerung hergestellt")
                      : QStringLiteral("Keine Verbindung zur Steuerung"));
    }
    // While the link is down, the controller's state is neither compared nor kept. Because
    // plant_status_ and operating_mode_ start at -1, the first snapshot with the link up notes
    // both as they stand.
    if (s.link_up) {
        if (s.live.plant_status != plant_status_)
            Add(t, QStringLiteral("plant_status"),
                QStringLiteral("Anlagenstatus: ") + bench::PlantStatusText(s.live.plant_status));
        if (s.live.operating_mode != operating_mode_)
            Add(t, QStringLiteral("operating_mode"),
                QStringLiteral("Betriebsart: ") + bench::OperatingModeText(s.live.operating_mode));
        // Keys 0, 12, 15 give two sign-on events with no sign-off between them. The test number is
        // shown only when the snapshot's order is the one the controller runs.
        if (s.live.controller_order_key != order_key_ && s.live.controller_order_key > 0) {
            const bool current = s.order && s.order->auftragkey == s.live.controller_order_key;
            Add(t, QStringLiteral("order"),
                QStringLiteral("Versuch angemeldet: ") +
                    (current && !s.order->versuchsnr.isEmpty()
                         ? s.order->versuchsnr
                         : QString::number(s.live.controller_order_key)));
        } else if (s.live.controller_order_key == 0 && order_key_ > 0) {
            Add(t, QStringLiteral("order"), QStringLiteral("Versuch abgemeldet"));
        }
        plant_status_ = s.live.plant_status;
        operating_mode_ = s.live.operating_mode;
        order_key_ = s.live.controller_order_key;
    }
    if (s.error_text != error_text_) {
        if (!s.error_text.isEmpty())
            Add(t, QStringLiteral("error"), QStringLiteral("Fehler: ") + s.error_text);
        else if (has_previous_)
            Add(t, QStringLiteral("error"), QStringLiteral("Fehler quittiert"));
        error_text_ = s.error_text;
    }
    link_up_ = s.link_up;
    has_previous_ = true;
}

std::vector<LabEvent> EventJournal::Since(uint64_t after, size_t limit) const {
    std::vector<LabEvent> out;
    // Finds the first event with an id above `after`: with ids 5 to 504 and after = 100, it points
    // at id 101. An `after` at or past LastId gives nothing.
    auto it = std::upper_bound(events_.begin(), events_.end(), after,
                               [](uint64_t id, const LabEvent& e) { return id < e.id; });
    // A page far behind gets the newest events; the gap shows in their numbers.
    if (static_cast<size_t>(events_.end() - it) > limit) it = events_.end() - limit;
    for (; it != events_.end(); ++it)
        out.push_back(*it);
    return out;
}

} // namespace prx::web
