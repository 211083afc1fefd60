// The trend of a long test read from a real embedded database: at most the asked number
// of points per position, every peak and dip still there, only the order's value records
// of the chosen positions and cycles, and the same through the server's own reader thread.

#include "web/TrendQuery.h"
#include "../store/StoreTestSupport.h"
#include "HttpClient.h"
#include "common/TestSupport.h"
#include "db/FbTransaction.h"
#include "web/DataReader.h"
#include "web/LabServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

namespace prx::web {
namespace {

using store::test::TempStore;

constexpr int kCycles = 20000;
constexpr double kSpike = 9999;
constexpr double kDip = 1;

// Order 1: positions 1 and 2 every cycle; position 1 wobbles around 1000 mV with one
// spike and one dip, position 2 stays at 2000 mV. An event record and another order's
// records lie in the same range with values that must not show.
void FillDatabase(db::FbConnection& connection) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Write);
    transaction.ExecuteImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE C INTEGER = 1; DECLARE V DOUBLE PRECISION; BEGIN "
            "WHILE (C <= %1) DO BEGIN "
            "V = 1000 + MOD(C, 100); IF (C = 5000) THEN V = %2; IF (C = 7000) THEN V = %3; "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
            "EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 1, 4, :V); "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
            "EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 2, 4, 2000); "
            "C = C + 1; END "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, "
            "VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, 8000, 1, 1, 1, 5555555); "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, EREIGNIS, "
            "VF_ENDE) VALUES (2, CURRENT_TIMESTAMP, 8000, 1, 1, 4, 7777777); END")
            .arg(kCycles)
            .arg(kSpike)
            .arg(kDip));
    transaction.Commit();
}

class TrendDatabase : public testing::Test {
protected:
    void SetUp() override {
        dm_ = store_.OpenModule();
        ASSERT_TRUE(dm_);
        connection_ = dm_->MakeAttachmentFactory()();
        FillDatabase(*connection_);
    }
    void TearDown() override {
        if (connection_) connection_->Detach();
    }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    std::unique_ptr<db::FbConnection> connection_;
};

struct RangeCase {
    const char* name;
    int32_t first, last;
    int max_points;
    bool spike_inside, dip_inside;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class TrendRanges : public TrendDatabase, public testing::WithParamInterface<RangeCase> {};

TEST_P(TrendRanges, KeepPeaksWithinThePointBound) {
    const RangeCase& c = GetParam();
    TrendRequest request;
    request.order_key = 1;
    request.quantity = "vf_ende";
    request.positions = {2, 1};
    request.first_cycle = c.first;
    request.last_cycle = c.last;
    request.max_points = c.max_points;
    const TrendResult trend = ReadTrend(*connection_, request);
    const int32_t last = c.last > 0 ? c.last : kCycles;
    ASSERT_EQ(trend.series.size(), 2u);
    EXPECT_EQ(trend.series[0].position, 2);
    EXPECT_EQ(trend.series[1].position, 1);
    for (const TrendSeries& s : trend.series) {
        EXPECT_LE(static_cast<int>(s.cycles.size()), c.max_points);
        EXPECT_GT(s.cycles.size(), 0u);
        ASSERT_EQ(s.cycles.size(), s.values.size());
        EXPECT_TRUE(std::is_sorted(s.cycles.begin(), s.cycles.end()));
        EXPECT_GE(s.cycles.front(), c.first);
        EXPECT_LE(s.cycles.back(), last);
        EXPECT_EQ(s.records, last - std::max(c.first, 1) + 1);
    }
    const std::vector<double>& v1 = trend.series[1].values;
    const double high = *std::max_element(v1.begin(), v1.end());
    const double low = *std::min_element(v1.begin(), v1.end());
    EXPECT_EQ(high, c.spike_inside ? kSpike : 1099.0);
    EXPECT_EQ(low, c.dip_inside ? kDip : 1000.0);
    const std::vector<double>& v2 = trend.series[0].values;
    EXPECT_TRUE(std::all_of(v2.begin(), v2.end(), [](double v) { return v == 2000; }));
}

INSTANTIATE_TEST_SUITE_P(Ranges, TrendRanges,
                         testing::Values(RangeCase{"whole_test", 0, 0, 200, true, true},
                                         RangeCase{"few_points", 0, 0, 2, true, true},
                                         RangeCase{"middle", 6000, 12000, 500, false, true},
                                         RangeCase{"more_points_than_records", 4900, 5100, 2000,
                                                   true, false}));

TEST_F(TrendDatabase, OnlyKnownQuantitiesReachTheStatement) {
    EXPECT_FALSE(TrendColumn("vf_ende FROM RDB$DATABASE --"));
    EXPECT_FALSE(TrendColumn("VF_ENDE"));
    EXPECT_FALSE(TrendColumn(""));
    EXPECT_EQ(TrendColumn("rth_b"), QStringLiteral("RTH_B"));
    TrendRequest request;
    request.order_key = 1;
    request.quantity = "auftragkey";
    request.positions = {1};
    EXPECT_TRUE(ReadTrend(*connection_, request).series.empty());
}

// Position 3 with values that differ from cycle to cycle, an error record with a value
// and records without one, over cycles first..last.
void AddVaryingRecords(db::FbConnection& connection, int first, int last) {
    db::FbTransaction transaction(connection, db::FbTransactionKind::Write);
    transaction.ExecuteImmediate(
        QStringLiteral(
            "EXECUTE BLOCK AS DECLARE C INTEGER = %1; DECLARE V DOUBLE PRECISION; BEGIN "
            "WHILE (C <= %2) DO BEGIN V = MOD(C * 7919, 1009) / 8.0; "
            "IF (MOD(C, 4999) = 0) THEN V = -V - 500; "
            "IF (MOD(C, 13) <> 0) THEN "
            "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
            "EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 3, 4, :V); "
            "ELSE INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
            "EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 3, 4, NULL); "
            "IF (MOD(C, 777) = 0) THEN INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, "
            "STRANG, BAUTEILNR, EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 3, 112, "
            ":V + 3000); C = C + 1; END END")
            .arg(first)
            .arg(last));
    transaction.Commit();
}

struct SummaryRange {
    const char* name;
    int32_t first, last;
    int max_points;
};

// Asks the reader (from memory) and the engine (exactly, with the same bucket width) for
// each range; both must give the same points and counts.
void ExpectSameAsExact(DataReader& reader, db::FbConnection& connection,
                       const std::vector<SummaryRange>& ranges) {
    for (const SummaryRange& range : ranges) {
        SCOPED_TRACE(range.name);
        TrendRequest request;
        request.order_key = 1;
        request.quantity = "vf_ende";
        request.positions = {3, 1, 2};
        request.first_cycle = range.first;
        request.last_cycle = range.last;
        request.max_points = range.max_points;
        const std::optional<TrendResult> fast = reader.Trend(request);
        ASSERT_TRUE(fast);
        TrendRequest same = request;
        same.bucket_cycles = fast->bucket_cycles;
        const TrendResult exact = ReadTrend(connection, same);
        EXPECT_EQ(fast->first_cycle, exact.first_cycle);
        EXPECT_EQ(fast->last_cycle, exact.last_cycle);
        ASSERT_EQ(fast->series.size(), 3u);
        ASSERT_EQ(exact.series.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const TrendSeries& f = fast->series[i];
            const TrendSeries& e = exact.series[i];
            EXPECT_EQ(f.position, e.position);
            EXPECT_EQ(f.records, e.records) << "position " << e.position;
            EXPECT_EQ(f.cycles, e.cycles) << "position " << e.position;
            EXPECT_EQ(f.values, e.values) << "position " << e.position;
            EXPECT_LE(static_cast<int>(f.cycles.size()), range.max_points);
        }
    }
}

TEST_F(TrendDatabase, FromMemoryAsTheEngineDecimatesExactly) {
    AddVaryingRecords(*connection_, 1, kCycles);
    DataReader reader(dm_->MakeAttachmentFactory(), {});
    ExpectSameAsExact(reader, *connection_,
                      {{"whole_test", 0, 0, 2000},
                       {"whole_test_few_points", 0, 0, 300},
                       {"two_points", 0, 0, 2},
                       {"odd_edges", 123, 17777, 1000},
                       {"short_odd_edges", 6001, 6999, 50},
                       {"finer_than_memory", 19990, 20000, 2000},
                       {"beyond_the_records", 15000, 25000, 2000}});
    const DataReader::TrendCounts built = reader.Counts();
    EXPECT_EQ(built.summaries, 1);
    EXPECT_EQ(built.exact, 1);
    EXPECT_EQ(built.from_summary, 6);

    // New records, more than the buckets held at first: the summary widens its buckets
    // and takes the new ones; the answers stay exact, the peaks of both parts included.
    AddVaryingRecords(*connection_, kCycles + 1, 3 * kCycles);
    ExpectSameAsExact(reader, *connection_,
                      {{"grown_whole_test", 0, 0, 2000},
                       {"grown_new_part", kCycles - 77, 3 * kCycles, 500},
                       {"grown_old_part", 0, kCycles, 2000}});
    const DataReader::TrendCounts grown = reader.Counts();
    EXPECT_EQ(grown.summaries, 1);
    EXPECT_EQ(grown.from_summary, built.from_summary + 3);
    // Bounded: at most its buckets for each of the three positions that have records.
    EXPECT_LE(grown.summary_bytes, 3 * TrendSummary::kMaxBuckets * sizeof(TrendBucket) + 1024);

    // Other orders and quantities each get a summary of their own, up to the bound.
    for (const char* quantity : {"vf_anfang", "vm_ende", "ig", "vg", "rth_a"})
        ASSERT_TRUE(reader.Trend({1, quantity, {1}, 0, 0, 2000}));
    EXPECT_EQ(reader.Counts().summaries, DataReader::kMaxSummaries);
}

TEST_F(TrendDatabase, ServedFromTheReaderThreadOfTheServer) {
    LabSettings settings;
    settings.port = 0;
    LabServer server(settings, dm_->MakeAttachmentFactory());
    ASSERT_TRUE(server.Start());
    BenchSnapshot s;
    s.sequence = 1;
    auto order = std::make_shared<model::TVersuchskopfDaten>();
    order->auftragkey = 1;
    order->belegung_aktuell[0] = true;
    s.order = order;
    server.Publish(s);
    ASSERT_TRUE(prx::test::WaitFor(
        [&] { return test::Get(server.Port(), "/api/status").body.contains("\"sequence\":\"1\""); },
        std::chrono::seconds(5)));
    // Without positions: the occupied ones; without a range: the whole test.
    const test::HttpAnswer a = test::Get(server.Port(), "/api/trend?quantity=vf_ende&points=300");
    ASSERT_EQ(a.status, 200) << a.body.data();
    const QJsonObject trend = QJsonDocument::fromJson(a.body).object();
    const QJsonArray series = trend.value("series").toArray();
    ASSERT_EQ(series.size(), 1);
    const QJsonObject p1 = series[0].toObject();
    EXPECT_EQ(p1.value("position").toInt(), 1);
    EXPECT_EQ(p1.value("records").toInt(), kCycles);
    EXPECT_LE(p1.value("values").toArray().size(), 300);
    EXPECT_TRUE(p1.value("values").toArray().contains(kSpike));

    struct Bad {
        const char* target;
    };
    for (const Bad& bad : {Bad{"/api/trend"}, Bad{"/api/trend?quantity=x"},
                           Bad{"/api/trend?quantity=vf_ende&positions=0"},
                           Bad{"/api/trend?quantity=vf_ende&positions=37"},
                           Bad{"/api/trend?quantity=vf_ende&points=1"},
                           Bad{"/api/trend?quantity=vf_ende&points=10001"},
                           Bad{"/api/trend?quantity=vf_ende&from=-1"}})
        EXPECT_EQ(test::Get(server.Port(), bad.target).status, 400) << bad.target;
}

} // namespace
} // namespace prx::web
