#include "web/TrendQuery.h"

#include "db/FbConnection.h"
#include "db/FbMessage.h"
#include "db/FbStatement.h"
#include "db/FbTransaction.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>
#include <map>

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

// The records that carry a position's measurements: cycle data and the limit errors.
constexpr const char* kValueEvents = "(EREIGNIS = 4 OR EREIGNIS BETWEEN 110 AND 117)";

int32_t LastCycleOf(db::FbConnection& connection, FbTransaction& transaction, int32_t order_key) {
    FbStatement statement(
        connection, transaction,
        QStringLiteral("SELECT MAX(ZYKLUSNR) FROM MESSDATEN WHERE AUFTRAGKEY = ?"));
    FbMessage params(connection.Client(), {{FbType::Int32}});
    params.SetInt(0, order_key);
    auto cursor = statement.Open(transaction, &params, {FbType::Int32});
    if (!cursor->Next() || cursor->Row().IsNull(0)) return 0;
    return static_cast<int32_t>(cursor->Row().Int(0));
}

} // namespace

std::optional<QString> TrendColumn(const QByteArray& quantity) {
    for (const char* q : kQuantities)
        if (quantity == q) return QString::fromLatin1(q).toUpper();
    return std::nullopt;
}

std::vector<QByteArray> TrendQuantities() {
    return {kQuantities.begin(), kQuantities.end()};
}

TrendResult ReadTrend(db::FbConnection& connection, const TrendRequest& request) {
    TrendResult result;
    const auto column = TrendColumn(request.quantity);
    if (!column || request.positions.empty()) return result;
    FbTransaction transaction(connection, db::FbTransactionKind::Read);
    result.first_cycle = std::max(0, request.first_cycle);
    result.last_cycle = request.last_cycle > 0
                            ? request.last_cycle
                            : LastCycleOf(connection, transaction, request.order_key);
    if (result.last_cycle < result.first_cycle) return result;

    // Each bucket gives its lowest and its highest value: two points.
    const int buckets = std::max(1, std::clamp(request.max_points, 2, kMaxTrendPoints) / 2);
    const int64_t span = int64_t(result.last_cycle) - result.first_cycle + 1;
    result.bucket_cycles = static_cast<int32_t>((span + buckets - 1) / buckets);

    QStringList positions;
    for (int p : request.positions)
        positions.append(QString::number(p)); // checked 1..36 by the caller
    // The bucket of each row is computed in the engine; the engine groups and sorts only
    // the rows of the chosen positions. The positions, the first cycle and the bucket width
    // are whole numbers checked or computed here, so they are written into the statement
    // (the grouping then sees one expression); the order and the range are bound.
    const QString sql =
        QStringLiteral("SELECT BAUTEILNR, (ZYKLUSNR - %4) / %5 AS BUCKET, MIN(ZYKLUSNR), "
                       "MAX(ZYKLUSNR), MIN(%1), MAX(%1), COUNT(*) FROM MESSDATEN "
                       "WHERE AUFTRAGKEY = ? AND ZYKLUSNR BETWEEN ? AND ? AND %2 "
                       "AND BAUTEILNR IN (%3) AND %1 IS NOT NULL "
                       "GROUP BY 1, 2 ORDER BY 1, 2")
            .arg(*column, QLatin1String(kValueEvents), positions.join(QLatin1Char(',')))
            .arg(result.first_cycle)
            .arg(result.bucket_cycles);
    FbStatement statement(connection, transaction, sql);
    FbMessage params(connection.Client(), {{FbType::Int32}, {FbType::Int32}, {FbType::Int32}});
    params.SetInt(0, request.order_key);
    params.SetInt(1, result.first_cycle);
    params.SetInt(2, result.last_cycle);
    auto cursor = statement.Open(transaction, &params,
                                 {FbType::Int32, FbType::Int64, FbType::Int32, FbType::Int32,
                                  FbType::Double, FbType::Double, FbType::Int64});

    std::map<int, TrendSeries> by_position;
    for (int p : request.positions)
        by_position[p].position = p;
    while (cursor->Next()) {
        const FbMessage& row = cursor->Row();
        auto found = by_position.find(static_cast<int>(row.Int(0)));
        if (found == by_position.end()) continue;
        TrendSeries& series = found->second;
        const auto first = static_cast<int32_t>(row.Int(2));
        const auto last = static_cast<int32_t>(row.Int(3));
        const double low = row.Double(4);
        const double high = row.Double(5);
        series.records += row.Int(6);
        series.cycles.push_back(first);
        series.values.push_back(low);
        // A bucket of one record, or of equal values, is one point.
        if (last != first || high != low) {
            series.cycles.push_back(std::max(last, first));
            series.values.push_back(high);
        }
    }
    cursor->Close();
    transaction.Commit();
    for (int p : request.positions)
        result.series.push_back(std::move(by_position[p]));
    return result;
}

} // namespace prx::web
