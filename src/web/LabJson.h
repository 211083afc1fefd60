#pragma once
// The lab view's JSON documents, built from a snapshot, the event journal, a lifetime
// evaluation and a trend. Plain functions: the server thread calls them, tests check them.
// Numbers the station has no value for are null; texts are the station's own German texts.

#include "lifetime/LifetimeAnalysis.h"
#include "web/BenchSnapshot.h"
#include "web/EventJournal.h"
#include "web/TrendQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <memory>

namespace prx::web {

// A lifetime evaluation of one order, made on the reader's thread from the database.
struct LifetimeView {
    int32_t order_key = 0;
    int32_t records = 0; // the order's stored records it was made of
    QDateTime made;
    lifetime::LifetimeSummary summary;
};

// "/api/status": plant state, operating mode, order, cycles, records, error, string values.
QJsonObject StatusJson(const BenchSnapshot& snapshot, const QString& station_name);
// "/api/positions": each position's state, live values, references, rises, end of life or
// forecast. `life` may be null (not evaluated yet) or belong to another order (ignored).
QJsonObject PositionsJson(const BenchSnapshot& snapshot, const LifetimeView* life);
// "/api/events".
QJsonObject EventsJson(const std::vector<LabEvent>& events, uint64_t last_id);
// "/api/weibull".
QJsonObject WeibullJson(const LifetimeView* life);
// "/api/trend".
QJsonObject TrendJson(const TrendRequest& request, const TrendResult& trend);

QByteArray Compact(const QJsonObject& object);

} // namespace prx::web
