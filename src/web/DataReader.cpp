#include "web/DataReader.h"

#include "db/FbError.h"
#include "db/FbTransaction.h"
#include "lifetime/LifetimeAnalysis.h"
#include "store/ChartDataQuery.h"

namespace prx::web {

DataReader::DataReader(db::AttachmentFactory attach, lifetime::ReferenceSettings reference)
    : attach_(std::move(attach)), reference_(reference) {}

DataReader::~DataReader() {
    if (connection_) connection_->Detach();
}

db::FbConnection* DataReader::Connection() {
    if (!connection_ && attach_) connection_ = attach_();
    return connection_.get();
}

std::optional<TrendResult> DataReader::Trend(const TrendRequest& request) {
    if (stop_.load()) return std::nullopt;
    db::FbConnection* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    try {
        return ReadTrend(*connection, request);
    } catch (const db::FbError&) {
        // The next read attaches anew: a server database may have come back meanwhile.
        connection_.reset();
        throw;
    }
}

std::optional<LifetimeView>
DataReader::Lifetime(std::shared_ptr<const model::TVersuchskopfDaten> order) {
    if (stop_.load() || !order || order->auftragkey <= 0) return std::nullopt;
    db::FbConnection* connection = Connection();
    if (connection == nullptr) return std::nullopt;
    try {
        auto data = std::make_unique<model::TChartDaten>();
        db::FbTransaction transaction(*connection, db::FbTransactionKind::Read);
        const auto read = store::ReadChartData(*connection, transaction, order->auftragkey, *data,
                                               [this](qint64) { return !stop_.load(); });
        transaction.Commit();
        if (read == store::ChartReadResult::Stopped) return std::nullopt;
        LifetimeView view;
        view.order_key = order->auftragkey;
        view.records = order->anzahldatensaetze;
        view.made = QDateTime::currentDateTime();
        view.summary = lifetime::AnalyseLifetime(*data, *order, reference_);
        return view;
    } catch (const db::FbError&) {
        connection_.reset();
        throw;
    }
}

} // namespace prx::web
