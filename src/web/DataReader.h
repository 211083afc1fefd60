#pragma once
// The lab view's reads of the database, on a thread of their own with an attachment of
// their own: the trend of a month-long test and the lifetime evaluation of all its
// records take a second or more, and neither the window, nor the record storage, nor the
// server's other clients wait for them. The attachment is opened at the first read and
// opened anew after a failure. The trends are answered from an in-memory summary of the
// order's records, built by one pass and extended by the records that came since.

#include "db/FbConnection.h"
#include "lifetime/EndOfLife.h"
#include "web/LabJson.h"
#include "web/TrendQuery.h"
#include "web/TrendSummary.h"

#include <QObject>
#include <atomic>
#include <list>
#include <memory>
#include <optional>

namespace prx::web {

class DataReader : public QObject {
    Q_OBJECT
public:
    DataReader(db::AttachmentFactory attach, lifetime::ReferenceSettings reference);
    ~DataReader() override;

    // Run on the reader's thread. Throw FbError (or return nothing when there is no
    // database to read).
    std::optional<TrendResult> Trend(const TrendRequest& request);
    std::optional<LifetimeView> Lifetime(std::shared_ptr<const model::TVersuchskopfDaten> order);
    // Builds the in-memory summary of the order's trend of `quantity` unless it is there,
    // so that the operator's first trend of a new order is answered from memory too.
    // Failures are left to the next trend request.
    void Prepare(int32_t order_key, const QByteArray& quantity);

    // How the trends were answered, and what the summaries hold (reader thread only).
    struct TrendCounts {
        int from_summary = 0; // from memory, with the range's edges read exactly
        int exact = 0;        // a range narrower than the summary's buckets: read exactly
        int summaries = 0;
        size_t summary_bytes = 0;
    };
    TrendCounts Counts() const;
    // The summaries kept at most (orders and quantities); the one used longest ago goes.
    static constexpr int kMaxSummaries = 4;

    // From any thread: a read under way ends early, and no new one starts.
    void Stop() { stop_.store(true); }

private:
    db::FbConnection* Connection();
    // The summary of the order's quantity with every record below the bucket of the last
    // cycle in the database; nothing when a stop ended its read.
    TrendSummary* Summary(db::FbConnection& connection, db::FbTransaction& transaction,
                          int32_t order_key, const QByteArray& quantity, int32_t last_cycle);

    db::AttachmentFactory attach_;
    lifetime::ReferenceSettings reference_;
    std::unique_ptr<db::FbConnection> connection_;
    std::atomic<bool> stop_{false};
    std::list<TrendSummary> summaries_; // the one used last first
    TrendCounts counts_;
};

} // namespace prx::web
