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
class FbTransaction;
} // namespace prx::db

namespace prx::web {

// The quantity's database column for its name in the API ("vf_ende" -> "VF_ENDE"); nothing
// for a name that is no quantity of a position's records.
std::optional<QString> TrendColumn(const QByteArray& quantity);
// The quantity the bench page shows first.
inline constexpr const char* kFirstTrendQuantity = "vf_ende";
// Every name TrendColumn takes, for the API's error answer and the pages.
std::vector<QByteArray> TrendQuantities();

struct TrendRequest {
    int32_t order_key = 0;
    QByteArray quantity;        // a name TrendColumn takes
    std::vector<int> positions; // 1..36, each once
    int32_t first_cycle = 0;
    int32_t last_cycle = 0; // 0: up to the order's last record
    int max_points = 2000;  // per series; 2 .. kMaxTrendPoints
    // Cycles per bucket; 0: the narrowest width that keeps within max_points. Buckets
    // always start at whole multiples of their width (cycle 0 on), so the buckets of a
    // wider width are made of whole buckets of any width it is a multiple of.
    int32_t bucket_cycles = 0;
};
inline constexpr int kMaxTrendPoints = 10000;

// The records that carry a position's measurements: cycle data and the limit errors.
inline constexpr const char* kTrendValueEvents = "(EREIGNIS = 4 OR EREIGNIS BETWEEN 110 AND 117)";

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

// The records of one position in one bucket: the lowest and the highest value, the first
// and the last cycle, and how many there are (0: none).
struct TrendBucket {
    double low = 0;
    double high = 0;
    int32_t first_cycle = 0;
    int32_t last_cycle = 0;
    int32_t records = 0;

    void Add(int32_t cycle, double value);
    void Merge(const TrendBucket& other);
};

// The narrowest bucket width that is a multiple of `granularity` and keeps the buckets of
// cycles first..last within max_points / 2 (each bucket gives up to two points).
int32_t TrendBucketWidth(int32_t first, int32_t last, int max_points, int32_t granularity = 1);

// The buckets of one trend, per position, while they are collected from the database and
// from memory: bucket b holds the cycles b * width .. (b + 1) * width - 1.
class TrendBuckets {
public:
    TrendBuckets(const std::vector<int>& positions, int32_t first, int32_t last, int32_t width);
    int32_t Width() const { return width_; }
    const std::vector<int>& Positions() const { return positions_; }
    // Adds records of the position to the bucket that holds `cycle`.
    void Merge(int position, int32_t cycle, const TrendBucket& bucket);
    // The points: each bucket's lowest value at its first cycle, its highest at its last.
    TrendResult Result(int32_t first, int32_t last) const;

private:
    std::vector<int> positions_;
    int32_t width_;
    int64_t first_bucket_;
    std::vector<std::vector<TrendBucket>> buckets_; // per position, from first_bucket_ on
};

// Adds the exactly decimated records of cycles first..last to `into`, the engine grouping
// them into `into`'s buckets. Throws FbError.
void ReadTrendBuckets(db::FbConnection& connection, db::FbTransaction& transaction,
                      int32_t order_key, const QString& column, int32_t first, int32_t last,
                      TrendBuckets& into);

// The order's highest cycle with a record (0: none).
int32_t LastTrendCycle(db::FbConnection& connection, db::FbTransaction& transaction,
                       int32_t order_key);

// Reads the trend in a read transaction of its own on `connection`. Throws FbError.
TrendResult ReadTrend(db::FbConnection& connection, const TrendRequest& request);

} // namespace prx::web
