/*
 * Reads the trend of one quantity for chosen positions of one order from MESSDATEN and thins it to
 * the lowest and highest value of each cycle bucket. ReadTrend settles the cycle range and the
 * bucket width. TrendBuckets keeps a row of buckets for each position, and ReadTrendBuckets fills
 * them from one grouped statement. Result turns each filled bucket into one or two points.
 * TrendBucket's Add and Merge are also used by the in-memory summary, which fills the same
 * TrendBuckets.
 */
#include "web/TrendQuery.h"

#include "db/FbConnection.h"
#include "db/FbMessage.h"
#include "db/FbStatement.h"
#include "db/FbTransaction.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>

namespace prx::web {

namespace {

using db::FbMessage;
using db::FbStatement;
using db::FbTransaction;
using db::FbType;

// The quantities of a position's records the charts show.
constexpr std::array<const char*, 18> kQuantities = {
    "temp_max_a", "temp_min_a", "temp_max_b", "temp_min_b", "temp_maxkk", "temp_minkk",
    "vf_anfang",  "vf_ende",    "vm_anfang",  "vm_ende",    "tvm_anfang", "tvm_ende",
    "delta_tvm",  "ig",         "vg",         "rth_a",      "rth_b",      "durchfluss_bauteil"};

QString PositionList(const std::vector<int>& positions) {
    QStringList list;
    for (int p : positions)
        list.append(QString::number(p)); // checked 1..36 by the caller
    return list.join(QLatin1Char(','));
}

} // namespace

// Only names in kQuantities pass, and the column text returned is built from that list, never from
// the caller's bytes. The match is case-sensitive, so "VF_ENDE" is refused.
std::optional<QString> TrendColumn(const QByteArray& quantity) {
    for (const char* q : kQuantities)
        if (quantity == q) return QString::fromLatin1(q).toUpper();
    return std::nullopt;
}

std::vector<QByteArray> TrendQuantities() {
    return {kQuantities.begin(), kQuantities.end()};
}

void TrendBucket::Add(int32_t cycle, double value) {
    // The first record sets both bounds and both cycles, so the zero defaults never enter a
    // minimum or maximum.
    if (records == 0) {
        low = high = value;
        first_cycle = last_cycle = cycle;
    } else {
        low = std::min(low, value);
        high = std::max(high, value);
        first_cycle = std::min(first_cycle, cycle);
        last_cycle = std::max(last_cycle, cycle);
    }
    ++records;
}

void TrendBucket::Merge(const TrendBucket& other) {
    // An empty other is skipped, and an empty this takes the other whole, for the same reason as
    // in Add.
    if (other.records == 0) return;
    if (records == 0) {
        *this = other;
        return;
    }
    low = std::min(low, other.low);
    high = std::max(high, other.high);
    first_cycle = std::min(first_cycle, other.first_cycle);
    last_cycle = std::max(last_cycle, other.last_cycle);
    records += other.records;
}

int32_t TrendBucketWidth(int32_t first, int32_t last, int max_points, int32_t granularity) {
    // Each bucket gives up to two points, so max_points is clamped to 2..kMaxTrendPoints and
    // halved: 2000 gives 1000 buckets, and 3 gives 1.
    const int64_t buckets = std::max(1, std::clamp(max_points, 2, kMaxTrendPoints) / 2);
    const int64_t g = std::max<int32_t>(1, granularity);
    first = std::max(0, first);
    last = std::max(first, last);
    // Rounds a width up to a whole multiple of g, never below g: with g 16, 101 becomes 112.
    const auto round_up = [g](int64_t w) { return std::max<int64_t>(g, (w + g - 1) / g * g); };
    // One bucket: wide enough to hold cycle 0 to the last.
    int64_t width =
        round_up(buckets == 1 ? int64_t(last) + 1
                              : (int64_t(last) - first + 1 + buckets - 2) / (buckets - 1));
    // The first guess divides the cycle count by buckets - 1, which leaves room for a range that
    // does not start on a bucket boundary. The loop then widens in steps of g until the buckets
    // touched fit, counted from first's bucket to last's. For example, first 0, last 99999 and
    // 1000 buckets give (100000 + 998) / 999 = 101, and 99999 / 101 - 0 + 1 = 991 buckets fit, so
    // 101 stays.
    while (int64_t(last) / width - int64_t(first) / width + 1 > buckets)
        width += g;
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

// width_ is declared before first_bucket_, so it is already clamped to at least 1 when
// first_bucket_ divides by it.
TrendBuckets::TrendBuckets(const std::vector<int>& positions, int32_t first, int32_t last,
                           int32_t width)
    : positions_(positions), width_(std::max(1, width)),
      first_bucket_(std::max(0, first) / width_) {
    // Buckets run from the one holding first to the one holding last, aligned to multiples of the
    // width. First 250, last 999 and width 100 give first_bucket_ 2 and 8 buckets covering cycles
    // 200..999.
    const int64_t count =
        std::max<int64_t>(0, int64_t(std::max(first, last)) / width_ - first_bucket_ + 1);
    buckets_.assign(positions_.size(), std::vector<TrendBucket>(static_cast<size_t>(count)));
}

void TrendBuckets::Merge(int position, int32_t cycle, const TrendBucket& bucket) {
    // Records of a position not asked for, or of a cycle outside the constructed range, are
    // dropped without notice.
    const auto p = std::find(positions_.begin(), positions_.end(), position);
    if (p == positions_.end()) return;
    auto& series = buckets_[static_cast<size_t>(p - positions_.begin())];
    // The index comes from the cycle, so a bucket from any source lands by the cycle given: width
    // 100, first_bucket_ 2 and cycle 345 give index 1.
    const int64_t index = int64_t(cycle) / width_ - first_bucket_;
    if (index < 0 || index >= static_cast<int64_t>(series.size())) return;
    series[static_cast<size_t>(index)].Merge(bucket);
}

TrendResult TrendBuckets::Result(int32_t first, int32_t last) const {
    TrendResult result;
    result.first_cycle = first;
    result.last_cycle = last;
    result.bucket_cycles = width_;
    for (size_t i = 0; i < positions_.size(); ++i) {
        TrendSeries series;
        series.position = positions_[i];
        for (const TrendBucket& b : buckets_[i]) {
            // Empty buckets give no point, so a stretch without records shows as a gap in cycles,
            // not as zeros.
            if (b.records == 0) continue;
            series.records += b.records;
            // Points come in rising cycle order because the buckets run upward and each gives its
            // low at first_cycle before its high at last_cycle.
            series.cycles.push_back(b.first_cycle);
            series.values.push_back(b.low);
            // A bucket of one record, or of equal values, is one point.
            if (b.last_cycle != b.first_cycle || b.high != b.low) {
                series.cycles.push_back(b.last_cycle);
                series.values.push_back(b.high);
            }
        }
        // Every requested position gets a series, even one without records, so the series line up
        // with the request's positions.
        result.series.push_back(std::move(series));
    }
    return result;
}

void ReadTrendBuckets(db::FbConnection& connection, db::FbTransaction& transaction,
                      int32_t order_key, const QString& column, int32_t first, int32_t last,
                      TrendBuckets& into) {
    // An empty range runs no statement and leaves the buckets as they are.
    if (last < first) return;
    // The bucket of each row is computed in the engine; the engine groups and sorts only
    // the rows of the chosen positions. The positions and the bucket width are whole
    // numbers checked or computed here, so they are written into the statement (the
    // grouping then sees one expression); the order and the range are bound.
    const QString sql =
        QStringLiteral("SELECT BAUTEILNR, ZYKLUSNR / %4 AS BUCKET, MIN(ZYKLUSNR), "
                       "MAX(ZYKLUSNR), MIN(%1), MAX(%1), COUNT(*) FROM MESSDATEN "
                       "WHERE AUFTRAGKEY = ? AND ZYKLUSNR BETWEEN ? AND ? AND %2 "
                       "AND BAUTEILNR IN (%3) AND %1 IS NOT NULL "
                       "GROUP BY 1, 2")
            .arg(column, QLatin1String(kTrendValueEvents), PositionList(into.Positions()))
            .arg(into.Width());
    // The first arg call fills %1 to %3 and the second fills %4 with the width, so width 101 makes
    // the grouping expression ZYKLUSNR / 101.
    FbStatement statement(connection, transaction, sql);
    FbMessage params(connection.Client(), {{FbType::Int32}, {FbType::Int32}, {FbType::Int32}});
    // Bound in the order of the question marks: the order key, then the first and last cycle of
    // BETWEEN, both inclusive.
    params.SetInt(0, order_key);
    params.SetInt(1, first);
    params.SetInt(2, last);
    auto cursor = statement.Open(transaction, &params,
                                 {FbType::Int32, FbType::Int64, FbType::Int32, FbType::Int32,
                                  FbType::Double, FbType::Double, FbType::Int64});
    // The BUCKET column is grouped on but not read. Merge places each row again from its lowest
    // cycle, which for the non-negative cycles of the range lies in the same bucket.
    while (cursor->Next()) {
        const FbMessage& row = cursor->Row();
        TrendBucket b;
        b.first_cycle = static_cast<int32_t>(row.Int(2));
        b.last_cycle = static_cast<int32_t>(row.Int(3));
        b.low = row.Double(4);
        b.high = row.Double(5);
        // COUNT(*) arrives as a 64-bit value and is narrowed to the bucket's int32 count.
        b.records = static_cast<int32_t>(row.Int(6));
        into.Merge(static_cast<int>(row.Int(0)), b.first_cycle, b);
    }
    cursor->Close();
}

int32_t LastTrendCycle(db::FbConnection& connection, db::FbTransaction& transaction,
                       int32_t order_key) {
    // Walks the order's cycle index from its end: one row read, however long the test.
    FbStatement statement(connection, transaction,
                          QStringLiteral("SELECT FIRST 1 ZYKLUSNR FROM MESSDATEN WHERE "
                                         "AUFTRAGKEY = ? AND ZYKLUSNR IS NOT NULL "
                                         "ORDER BY AUFTRAGKEY DESC, ZYKLUSNR DESC"));
    FbMessage params(connection.Client(), {{FbType::Int32}});
    params.SetInt(0, order_key);
    auto cursor = statement.Open(transaction, &params, {FbType::Int32});
    // No row, or a null cycle, gives 0, which ReadTrend then treats as a range that ends at cycle
    // 0.
    const int32_t last =
        cursor->Next() && !cursor->Row().IsNull(0) ? static_cast<int32_t>(cursor->Row().Int(0)) : 0;
    cursor->Close();
    return last;
}

TrendResult ReadTrend(db::FbConnection& connection, const TrendRequest& request) {
    const auto column = TrendColumn(request.quantity);
    // An unknown quantity or an empty position list gives an empty result without starting a
    // transaction.
    if (!column || request.positions.empty()) return {};
    FbTransaction transaction(connection, db::FbTransactionKind::Read);
    const int32_t first = std::max(0, request.first_cycle);
    // A last_cycle of 0 or below means up to the order's highest recorded cycle. That cycle is
    // read in the same transaction as the buckets, so both see the same rows.
    const int32_t last = request.last_cycle > 0
                             ? request.last_cycle
                             : LastTrendCycle(connection, transaction, request.order_key);
    // For example, an order without records gives last 0; with first 5 the range is returned with
    // no series, and the transaction is still committed.
    if (last < first) {
        transaction.Commit();
        TrendResult empty;
        empty.first_cycle = first;
        empty.last_cycle = last;
        return empty;
    }
    // An explicit width is taken as given, without the max_points bound; 0 or below asks
    // TrendBucketWidth with granularity 1.
    const int32_t width = request.bucket_cycles > 0
                              ? request.bucket_cycles
                              : TrendBucketWidth(first, last, request.max_points);
    TrendBuckets buckets(request.positions, first, last, width);
    ReadTrendBuckets(connection, transaction, request.order_key, *column, first, last, buckets);
    transaction.Commit();
    return buckets.Result(first, last);
}

} // namespace prx::web
