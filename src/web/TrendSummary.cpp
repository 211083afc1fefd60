/*
 * Keeps one order's quantity in memory as per-position lowest and highest values in cycle buckets.
 * It reads from the database only the whole buckets not yet read, and hands finished buckets out
 * into a TrendBuckets for a query. Extend first widens the buckets if the last cycle needs it,
 * then reads from the sealed cycle up to the bucket that holds the last cycle. Collect copies the
 * finished buckets of a range. Widening doubles the width and merges neighbours, so bucket
 * boundaries stay on multiples of the width.
 */
#include "web/TrendSummary.h"

#include "db/FbConnection.h"
#include "db/FbMessage.h"
#include "db/FbStatement.h"
#include "db/FbTransaction.h"

namespace prx::web {

namespace {

// Rows between two looks at the stop flag.
constexpr int kRowsPerLook = 4096;

} // namespace

TrendSummary::TrendSummary(int32_t order_key, QByteArray quantity)
    : order_key_(order_key), quantity_(std::move(quantity)) {}

// An estimate that counts the object itself, the quantity's reserved bytes and each position's
// reserved buckets.
size_t TrendSummary::Bytes() const {
    size_t bytes = sizeof(*this) + static_cast<size_t>(quantity_.capacity());
    for (const auto& buckets : positions_)
        bytes += buckets.capacity() * sizeof(TrendBucket);
    return bytes;
}

void TrendSummary::WidenFor(int32_t cycle) {
    // Each doubling merges pairs: at width 4, buckets 4 and 5 (cycles 16..23) become bucket 2 at
    // width 8. The halved count rounds up, so an odd last bucket keeps its place.
    while (cycle / width_ >= kMaxBuckets) {
        width_ *= 2;
        for (auto& buckets : positions_) {
            std::vector<TrendBucket> wider((buckets.size() + 1) / 2);
            for (size_t i = 0; i < buckets.size(); ++i)
                wider[i / 2].Merge(buckets[i]);
            buckets = std::move(wider);
        }
    }
}

void TrendSummary::Add(int position, int32_t cycle, double value) {
    // Positions outside 1..kPositions and negative cycles are ignored.
    if (position < 1 || position > kPositions || cycle < 0) return;
    auto& buckets = positions_[static_cast<size_t>(position - 1)];
    const auto index = static_cast<size_t>(cycle / width_);
    if (index >= buckets.size()) {
        // Grown in steps, never beyond the bound.
        buckets.reserve(std::min<size_t>(kMaxBuckets, std::max(index + 1, buckets.size() * 2)));
        buckets.resize(index + 1);
    }
    buckets[index].Add(cycle, value);
}

bool TrendSummary::Extend(db::FbConnection& connection, db::FbTransaction& transaction,
                          int32_t last_cycle, const std::atomic<bool>& stop) {
    const auto column = TrendColumn(quantity_);
    if (!column || last_cycle < 0) return true;
    WidenFor(last_cycle);
    // Only whole buckets below the one holding last_cycle are read, because that bucket may still
    // get records: width 8 and last_cycle 100 give seal 96, so cycles sealed_..95 are read.
    const int32_t seal = last_cycle / width_ * width_;
    // No new whole bucket exists yet, so no statement runs.
    if (seal <= sealed_) return true;
    db::FbStatement statement(
        connection, transaction,
        QStringLiteral("SELECT BAUTEILNR, ZYKLUSNR, %1 FROM MESSDATEN WHERE AUFTRAGKEY = ? "
                       "AND ZYKLUSNR >= ? AND ZYKLUSNR < ? AND %2 AND %1 IS NOT NULL")
            .arg(*column, QLatin1String(kTrendValueEvents)));
    db::FbMessage params(connection.Client(),
                         {{db::FbType::Int32}, {db::FbType::Int32}, {db::FbType::Int32}});
    params.SetInt(0, order_key_);
    // The range is half-open: sealed_ is included and seal is not.
    params.SetInt(1, sealed_);
    params.SetInt(2, seal);
    auto cursor = statement.Open(transaction, &params,
                                 {db::FbType::Int32, db::FbType::Int32, db::FbType::Double});
    int rows = 0;
    while (cursor->Next()) {
        if (++rows == kRowsPerLook) {
            rows = 0;
            // A stop request ends the read within kRowsPerLook rows and returns false. sealed_
            // moves only after the cursor has been read to its end.
            if (stop.load()) {
                cursor->Close();
                return false;
            }
        }
        const db::FbMessage& row = cursor->Row();
        Add(static_cast<int>(row.Int(0)), static_cast<int32_t>(row.Int(1)), row.Double(2));
    }
    cursor->Close();
    sealed_ = seal;
    return true;
}

void TrendSummary::Collect(int32_t from, int32_t to, TrendBuckets& into) const {
    // Nothing past the complete cycles is handed out, and an empty or reversed range adds nothing.
    to = std::min(to, Complete());
    if (to <= from) return;
    for (int position : into.Positions()) {
        if (position < 1 || position > kPositions) continue;
        const auto& buckets = positions_[static_cast<size_t>(position - 1)];
        // Only buckets wholly below `to` are taken, starting with the one that holds `from`: width
        // 8, from 20 and to 100 give buckets 2..11, i.e. cycles 16..95.
        const size_t end = std::min(buckets.size(), static_cast<size_t>(to / width_));
        // Each bucket is placed by its first cycle, so when into's width is a multiple of this
        // width, each bucket falls whole into one of into's buckets.
        for (auto b = static_cast<size_t>(from / width_); b < end; ++b)
            if (buckets[b].records > 0) into.Merge(position, buckets[b].first_cycle, buckets[b]);
    }
}

} // namespace prx::web
