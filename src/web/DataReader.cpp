/*
 * Reads trend and lifetime data from the database for the lab view. It attaches lazily through the
 * factory and drops the connection on any database error, so the next call attaches again. It
 * keeps a most-recently-used list of TrendSummary objects, one per order and quantity, capped at
 * kMaxSummaries. Trend answers long ranges from whole summary buckets and reads only the edges
 * exactly, all in one snapshot transaction. The stop_ flag makes every entry point return early.
 */
#include "web/DataReader.h"

#include "db/FbError.h"
#include "db/FbTransaction.h"
#include "lifetime/LifetimeAnalysis.h"
#include "store/ChartDataQuery.h"

#include <algorithm>

namespace prx::web {

DataReader::DataReader(db::AttachmentFactory attach, lifetime::ReferenceSettings reference)
    : attach_(std::move(attach)), reference_(reference) {}

// Detaches only if a connection was ever made.
DataReader::~DataReader() {
    if (connection_) connection_->Detach();
}

db::FbConnection* DataReader::Connection() {
    // An empty factory or a null result leaves connection_ empty, so the next call tries again.
    if (!connection_ && attach_) connection_ = attach_();
    return connection_.get();
}

// Finds or creates the summary for order and quantity, moves it to the front of the list, then
// extends it up to last_cycle; an extension stopped by stop_ removes it and yields nullptr.
TrendSummary* DataReader::Summary(db::FbConnection& connection, db::FbTransaction& transaction,
                                  int32_t order_key, const QByteArray& quantity,
                                  int32_t last_cycle) {
    auto found = std::find_if(summaries_.begin(), summaries_.end(), [&](const TrendSummary& s) {
        return s.OrderKey() == order_key && s.Quantity() == quantity;
    });
    if (found == summaries_.end()) {
        // When the list is full, the least recently used summary at the back makes room.
        if (static_cast<int>(summaries_.size()) >= kMaxSummaries) summaries_.pop_back();
        summaries_.emplace_front(order_key, quantity);
    } else if (found != summaries_.begin()) {
        summaries_.splice(summaries_.begin(), summaries_, found);
    }
    TrendSummary& summary = summaries_.front();
    bool complete = false;
    try {
        complete = summary.Extend(connection, transaction, last_cycle, stop_);
    } catch (const db::FbError&) {
        summaries_.pop_front(); // half extended: built anew next time
        throw;
    }
    // A stopped extension is never kept, so a partial summary is not reused.
    if (!complete) {
        summaries_.pop_front();
        return nullptr;
    }
    return &summary;
}

std::optional<TrendResult> DataReader::Trend(const TrendRequest& request) {
    if (stop_.load()) return std::nullopt;
    db::FbConnection* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    const auto column = TrendColumn(request.quantity);
    // An unknown quantity or no positions gives an empty result, unlike a stop or a missing
    // connection, which give nullopt.
    if (!column || request.positions.empty()) return TrendResult{};
    try {
        // One fixed state for the summary's extension and the exact edges.
        db::FbTransaction transaction(*connection, db::FbTransactionKind::Snapshot);
        const int32_t newest = LastTrendCycle(*connection, transaction, request.order_key);
        // A negative first cycle starts at 0; a last cycle of 0 or less means up to the newest
        // cycle.
        const int32_t first = std::max(0, request.first_cycle);
        const int32_t last = request.last_cycle > 0 ? request.last_cycle : newest;
        // An empty range returns just its edges, with no buckets read.
        if (last < first) {
            transaction.Commit();
            TrendResult empty;
            empty.first_cycle = first;
            empty.last_cycle = last;
            return empty;
        }
        TrendSummary* summary =
            Summary(*connection, transaction, request.order_key, request.quantity, newest);
        // Null only when stopped; the transaction is then left without Commit.
        if (summary == nullptr) return std::nullopt;
        const int32_t step = summary->Width();
        // If the width that keeps the points within max_points is below the summary's bucket
        // width, summary buckets would be too coarse.
        const int32_t narrowest = TrendBucketWidth(first, last, request.max_points);
        if (narrowest < step) {
            // Finer than the summary's buckets: a short range, read exactly.
            TrendBuckets buckets(request.positions, first, last, narrowest);
            ReadTrendBuckets(*connection, transaction, request.order_key, *column, first, last,
                             buckets);
            transaction.Commit();
            ++counts_.exact;
            return buckets.Result(first, last);
        }
        // Buckets made of whole summary buckets; only the cycles at the range's edges that
        // fill no whole summary bucket, and those the summary does not hold yet, are read.
        TrendBuckets buckets(request.positions, first, last,
                             TrendBucketWidth(first, last, request.max_points, step));
        // E.g. step 100, range 250 to 1234, summary complete to 1100: inner_first 300, inner_end
        // min(1200, 1100) = 1100; cycles 250–299 and 1100–1234 are read exactly and 300–1099 come
        // from the summary. The 64-bit arithmetic keeps the rounding from overflowing.
        const int64_t inner_first = (int64_t(first) + step - 1) / step * step;
        const int64_t inner_end =
            std::min<int64_t>((int64_t(last) + 1) / step * step, summary->Complete());
        if (inner_first < inner_end) {
            const auto from = static_cast<int32_t>(inner_first);
            const auto to = static_cast<int32_t>(inner_end);
            ReadTrendBuckets(*connection, transaction, request.order_key, *column, first, from - 1,
                             buckets);
            summary->Collect(from, to, buckets);
            ReadTrendBuckets(*connection, transaction, request.order_key, *column, to, last,
                             buckets);
        } else {
            ReadTrendBuckets(*connection, transaction, request.order_key, *column, first, last,
                             buckets);
        }
        transaction.Commit();
        ++counts_.from_summary;
        return buckets.Result(first, last);
    } catch (const db::FbError&) {
        // The next read attaches anew: a server database may have come back meanwhile.
        connection_.reset();
        throw;
    }
}

// Builds or extends the summary ahead of a request; errors are swallowed after the connection is
// dropped.
void DataReader::Prepare(int32_t order_key, const QByteArray& quantity) {
    if (stop_.load() || order_key <= 0 || !TrendColumn(quantity)) return;
    db::FbConnection* connection = Connection();
    if (connection == nullptr) return;
    try {
        db::FbTransaction transaction(*connection, db::FbTransactionKind::Snapshot);
        const int32_t newest = LastTrendCycle(*connection, transaction, order_key);
        Summary(*connection, transaction, order_key, quantity, newest);
        transaction.Commit();
    } catch (const db::FbError&) {
        connection_.reset();
    }
}

// The request counters plus the current number and size of the cached summaries.
DataReader::TrendCounts DataReader::Counts() const {
    TrendCounts counts = counts_;
    counts.summaries = static_cast<int>(summaries_.size());
    for (const TrendSummary& s : summaries_)
        counts.summary_bytes += s.Bytes();
    return counts;
}

std::optional<LifetimeView>
DataReader::Lifetime(std::shared_ptr<const model::TVersuchskopfDaten> order) {
    // A missing order or an order key of 0 or less yields nothing.
    if (stop_.load() || !order || order->auftragkey <= 0) return std::nullopt;
    db::FbConnection* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    try {
        auto data = std::make_unique<model::TChartDaten>();
        db::FbTransaction transaction(*connection, db::FbTransactionKind::Read);
        // The callback returns false once stop_ is set, and a Stopped result gives nullopt.
        const auto read = store::ReadChartData(*connection, transaction, order->auftragkey, *data,
                                               [this](qint64) { return !stop_.load(); });
        transaction.Commit();
        if (read == store::ChartReadResult::Stopped) return std::nullopt;
        LifetimeView view;
        view.order_key = order->auftragkey;
        view.records = order->anzahldatensaetze;
        view.made = QDateTime::currentDateTime();
        // Analysed with the reference settings fixed at construction.
        view.summary = lifetime::AnalyseLifetime(*data, *order, reference_);
        return view;
    } catch (const db::FbError&) {
        connection_.reset();
        throw;
    }
}

} // namespace prx::web
