#pragma once
// The lab view's reads of the database, on a thread of their own with an attachment of
// their own: the trend of a month-long test and the lifetime evaluation of all its
// records take a second or more, and neither the window, nor the record storage, nor the
// server's other clients wait for them. The attachment is opened at the first read and
// opened anew after a failure.

#include "db/FbConnection.h"
#include "lifetime/EndOfLife.h"
#include "web/LabJson.h"
#include "web/TrendQuery.h"

#include <QObject>
#include <atomic>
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

    // From any thread: a read under way ends early, and no new one starts.
    void Stop() { stop_.store(true); }

private:
    db::FbConnection* Connection();

    db::AttachmentFactory attach_;
    lifetime::ReferenceSettings reference_;
    std::unique_ptr<db::FbConnection> connection_;
    std::atomic<bool> stop_{false};
};

} // namespace prx::web
