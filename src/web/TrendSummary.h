#pragma once
// What the trend of a long test needs from the database, kept in memory: per position the
// lowest and highest value, the first and last cycle and the count of the records in each
// bucket of a few thousand equal cycle buckets. One pass over the order's records builds
// it, new records extend it, and any later trend over any range of cycles is made of its
// buckets plus the few cycles at the range's edges, read exactly. Without it, every trend
// of a month-long test costs the engine a pass over a million rows.

#include "web/TrendQuery.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prx::web {

class TrendSummary {
public:
    // Buckets per position at most; the width doubles (and neighbours merge) when the
    // test grows beyond them. 4096 keep a 2,000-point trend of the whole test, and of any
    // range down to half of it, within the summary.
    static constexpr int kMaxBuckets = 4096;
    static constexpr int kPositions = 36;

    TrendSummary(int32_t order_key, QByteArray quantity);

    int32_t OrderKey() const { return order_key_; }
    const QByteArray& Quantity() const { return quantity_; }
    // Cycles per bucket; a power of two.
    int32_t Width() const { return width_; }
    // Every record of cycles below this is in the buckets that lie wholly below it.
    int32_t Complete() const { return static_cast<int32_t>(int64_t(sealed_) / width_ * width_); }
    // The records of cycles below this have been added.
    int32_t Sealed() const { return sealed_; }
    // Memory held, in bytes.
    size_t Bytes() const;

    // Reads the records of cycles Sealed() .. (the start of the bucket that holds
    // `last_cycle`) - 1 and adds them; the records of that bucket and later ones may still
    // be coming. `stop` is looked at every few thousand rows: when set, the read ends and
    // false says the summary is incomplete and must be dropped. Throws FbError.
    bool Extend(db::FbConnection& connection, db::FbTransaction& transaction, int32_t last_cycle,
                const std::atomic<bool>& stop);

    // Adds the buckets of cycles from..to - 1 (whole buckets of this summary, below
    // Complete()) of `into`'s positions to `into`, whose width is a multiple of Width().
    void Collect(int32_t from, int32_t to, TrendBuckets& into) const;

private:
    void Add(int position, int32_t cycle, double value);
    void WidenFor(int32_t cycle);

    int32_t order_key_;
    QByteArray quantity_;
    int32_t width_ = 1;
    int32_t sealed_ = 0;
    std::array<std::vector<TrendBucket>, kPositions> positions_;
};

} // namespace prx::web
