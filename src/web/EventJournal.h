#pragma once
// What happened at the bench, as a test engineer away from the station wants to read it:
// the link coming and going, the plant status, the operating mode, errors, and the order
// the controller runs. Derived from successive snapshots, numbered from 1 on, the last
// kCapacity kept; a page asks for the events after the last number it has.

#include "web/BenchSnapshot.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

namespace prx::web {

struct LabEvent {
    uint64_t id = 0;
    QDateTime time;
    QString kind; // "link", "plant_status", "operating_mode", "error", "order"
    QString text; // German, as the station words it
};

class EventJournal {
public:
    static constexpr size_t kCapacity = 500;

    // Notes what changed from the snapshot before (none for the first one: its state is
    // noted as it stands).
    void Take(const BenchSnapshot& snapshot);
    // The events with a number above `after`, oldest first; the newest `limit` of them.
    std::vector<LabEvent> Since(uint64_t after, size_t limit = kCapacity) const;
    uint64_t LastId() const { return next_id_ - 1; }

private:
    void Add(const QDateTime& time, const QString& kind, const QString& text);

    bool has_previous_ = false;
    bool link_up_ = false;
    int plant_status_ = -1;
    int operating_mode_ = -1;
    QString error_text_;
    int order_key_ = 0;
    std::deque<LabEvent> events_;
    uint64_t next_id_ = 1;
};

} // namespace prx::web
