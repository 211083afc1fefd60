#pragma once
// The trend of one measured quantity for chosen positions over a range of cycles, as the
// lab view's charts draw it: at most a few thousand points per position however long the
// test ran. The database groups the records into equal cycle buckets and hands back the
// lowest and the highest value of each, so a peak between two drawn points still shows,
// and a month-long test costs one pass over its rows inside the engine instead of a
// million rows across the connection.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace prx::db {
class FbConnection;
}

namespace prx::web {

// The quantity's database column for its name in the API ("vf_ende" -> "VF_ENDE"); nothing
// for a name that is no quantity of a position's records.
std::optional<QString> TrendColumn(const QByteArray& quantity);
// Every name TrendColumn takes, for the API's error answer and the pages.
std::vector<QByteArray> TrendQuantities();

struct TrendRequest {
    int32_t order_key = 0;
    QByteArray quantity;        // a name TrendColumn takes
    std::vector<int> positions; // 1..36, each once
    int32_t first_cycle = 0;
    int32_t last_cycle = 0; // 0: up to the order's last record
    int max_points = 2000;  // per series; 2 .. kMaxTrendPoints
};
inline constexpr int kMaxTrendPoints = 10000;

struct TrendSeries {
    int position = 0;
    int64_t records = 0;         // records of the position in the range
    std::vector<int32_t> cycles; // rising
    std::vector<double> values;
};

struct TrendResult {
    int32_t first_cycle = 0;
    int32_t last_cycle = 0;
    int32_t bucket_cycles = 1;       // cycles per bucket
    std::vector<TrendSeries> series; // in the order of the request's positions
};

// Reads the trend in a read transaction of its own on `connection`. Throws FbError.
TrendResult ReadTrend(db::FbConnection& connection, const TrendRequest& request);

} // namespace prx::web
