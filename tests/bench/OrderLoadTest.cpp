// Loading the chart data of a large order while the station works: the poll goes on, a
// record that arrives meanwhile is stored and charted exactly once, and a load that is
// overtaken, stopped by closing or refused by the database leaves no half-loaded charts.
// Real embedded database; the bench simulator on a free loopback port where the poll is
// watched.
//
// PRX_ORDER_LOAD_ROWS sets the rows of the large order (default 300000, enough for a
// load of a second or more here).

#include "../../benchmarks/MillionRecords.h"
#include "ActionScripts.h"
#include "SimProcess.h"
#include "StationHome.h"
#include "StationRecorders.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "bench/StationSettings.h"
#include "common/TestSupport.h"
#include "store/StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;
using store::test::DbProbe;
using store::test::TempStore;

int LargeOrderRows() {
    const int rows = qEnvironmentVariableIntValue("PRX_ORDER_LOAD_ROWS");
    return rows > 0 ? rows : 300'000;
}

// A cycle record reply of `key` at position `position` (string 1), cycle `cycle`, taken
// on 10.3.2024 (after every generated row) `second` seconds after 8:00.
QString CycleReply(int32_t key, int cycle, int position, int second) {
    QStringList fields = {
        QString::number(key),
        QDateTime(QDate(2024, 3, 10), QTime(8, 0)).addSecs(second).toString("yyyyMMddHHmmss"),
        QString::number(cycle),
        QString::number(cycle),
        QStringLiteral("4"),
        QString::number(position),
        QStringLiteral("1")};
    for (int n = 8; n <= 34; ++n)
        fields << QString::number(100 * n);
    return fields.join(u',');
}

// How often the chart list of `position` holds the record of `cycle` (cycle numbers of
// the generated rows stay far below the ones the tests send).
int Occurrences(const model::TChartDaten& charts, int position, int cycle) {
    const model::TChartValues& cycles = charts.kanaele[model::PositionIndex(position)].zyklus;
    return static_cast<int>(std::count(cycles.begin(), cycles.end(), double(cycle)));
}

// Writes `rows` generated cycle records of order `key` (36 positions, one a second).
void InsertRows(store::TDM412& dm, const TempStore& store, int32_t key, int rows) {
    const store::DatabaseConfig config = store.Config();
    auto connection = db::FbConnection::Attach(*dm.Client(), store.DatabasePath(),
                                               {config.user, config.password, {}});
    benchmarks::InsertCycleRecords(*connection, rows, key, QStringLiteral("DZyklus"));
    connection->Detach();
}

class OrderLoad : public testing::Test {
protected:
    // The large order is written once; every test starts from a copy of that database.
    static void SetUpTestSuite() {
        large_store_ = new TempStore;
        auto dm = large_store_->OpenModule();
        model::TVersuchskopfDaten order;
        order.versuchsnr = QStringLiteral("GROSS");
        ASSERT_TRUE(dm->SaveOrderHeader(order, true));
        large_key_ = order.auftragkey;
        InsertRows(*dm, *large_store_, large_key_, LargeOrderRows());
        dm->Close();
    }
    static void TearDownTestSuite() {
        delete large_store_;
        large_store_ = nullptr;
    }

    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nAnlagenname=PCT_\r\n"));
        ASSERT_TRUE(home_.Start());
        ASSERT_TRUE(QFile::copy(large_store_->DatabasePath(), store_.DatabasePath()));
        dm_ = store_.OpenModule();
        QDir().mkpath(store_.Path(QStringLiteral("Daten")));
    }

    void MakeStation(int sim_port = 0) {
        StationSettings settings;
        settings.link.host = QStringLiteral("127.0.0.1");
        settings.link.port = QString::number(sim_port);
        settings.link.status_period_ms = 100;
        settings.link.reply_timeout_ms = 2000;
        settings.status_file_path = store_.Path(QStringLiteral("ZRN/status.txt"));
        station_ = std::make_unique<Station>(settings, [this](const QString& mark, const QString&) {
            if (mark == QStringLiteral("I")) ++blocks_received_;
        });
        station_->SetOperatorMessages(&messages_);
        session_ =
            std::make_unique<OrderSession>(*station_, *dm_, store_.Path(QStringLiteral("Daten")));
        session_->SetOrderPanel(&panel_);
    }

    // A stored order with `rows` generated cycle records.
    int32_t MakeOrder(const QString& test_number, int rows) {
        model::TVersuchskopfDaten order;
        order.versuchsnr = test_number;
        EXPECT_TRUE(dm_->SaveOrderHeader(order, true));
        if (rows > 0) InsertRows(*dm_, store_, order.auftragkey, rows);
        return order.auftragkey;
    }

    bool WaitForLoad() {
        return test::WaitFor([&] { return !session_->IsChartLoading(); }, seconds(120));
    }

    int64_t StoredCount(int32_t key, int cycle) const {
        return DbProbe(store_.DatabasePath())
            .Int(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = %1 AND "
                                "ZYKLUSNR = %2")
                     .arg(key)
                     .arg(cycle));
    }

    test::StationHome home_;
    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    test::RecordingMessages messages_;
    test::ScriptedPanel panel_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<OrderSession> session_;
    int blocks_received_ = 0;
    static inline TempStore* large_store_ = nullptr;
    static inline int32_t large_key_ = 0;
};

TEST_F(OrderLoad, PollAndRecordsGoOnWhileALargeOrderLoads) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.Start());
    const int rows = LargeOrderRows();
    const int32_t other = MakeOrder(QStringLiteral("KLEIN"), 0);
    const int32_t large = large_key_;
    MakeStation(sim.Port());
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, other));
    ASSERT_TRUE(WaitForLoad());
    station_->Start();
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Live().controller_time.isValid(); }, seconds(10)));

    // The bench reports a record of the large order: the station switches to it; the record
    // that made it switch is stored while the load begins.
    int blocks_at_start = 0;
    int blocks_at_end = -1;
    bool second_record_sent = false;
    bool second_record_while_loading = false;
    QObject::connect(session_.get(), &OrderSession::ChartLoadingChanged, [&](bool loading) {
        (loading ? blocks_at_start : blocks_at_end) = blocks_received_;
    });
    // The second record comes while the worker reads (its first progress report).
    QObject::connect(session_.get(), &OrderSession::ChartLoadProgress, [&](qint64) {
        if (second_record_sent) return;
        second_record_sent = true;
        second_record_while_loading = session_->IsChartLoading();
        session_->ProcessCycleReply(CycleReply(large, 9'000'002, 5, 2));
    });
    QSignalSpy loaded(session_.get(), &OrderSession::ChartDataLoaded);
    session_->ProcessCycleReply(CycleReply(large, 9'000'001, 5, 1));
    // Its header is read first, beside the window; the record waits for it.
    ASSERT_TRUE(prx::test::WaitFor([&] { return station_->CurrentOrder().auftragkey == large; }));
    ASSERT_TRUE(session_->IsChartLoading());
    ASSERT_TRUE(WaitForLoad());

    ASSERT_TRUE(second_record_sent);
    EXPECT_TRUE(second_record_while_loading);
    // The station answered its poll while the rows were read.
    EXPECT_GE(blocks_at_end - blocks_at_start, 2)
        << "blocks received while loading: " << blocks_at_end - blocks_at_start;
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toInt(), large);
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();

    // Each record is in the database once and in the charts once, after the loaded rows.
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    const model::TChartDaten& charts = station_->Charts();
    for (int cycle : {9'000'001, 9'000'002}) {
        EXPECT_EQ(StoredCount(large, cycle), 1) << cycle;
        EXPECT_EQ(Occurrences(charts, 5, cycle), 1) << cycle;
    }
    const int generated_at_5 = rows / 36 + (rows % 36 > 4 ? 1 : 0);
    EXPECT_EQ(charts.kanaele[4].Count(), generated_at_5 + 2);
    EXPECT_EQ(charts.anlage.Count(), rows + 2);
    EXPECT_EQ(charts.kanaele[4].zyklus.back(), 9'000'002);
}

// Records of the order arrive while it loads: some before the load's snapshot is taken,
// some while it is taken, some while the rows are read. The window hands each over and
// charts it at once; when the load is done, each is in the charts once and in the database
// once, whenever the store worker committed it.
TEST_F(OrderLoad, RecordsAroundTheSnapshotAreChartedAndStoredOnce) {
    const int rows = LargeOrderRows();
    MakeStation();
    int cycle = 9'100'000;
    const auto send = [&](int count) {
        for (int i = 0; i < count; ++i, ++cycle)
            session_->ProcessCycleReply(CycleReply(large_key_, cycle, 7, 10 + cycle % 1000));
    };
    bool sent_while_reading = false;
    QObject::connect(session_.get(), &OrderSession::ChartLoadProgress, [&](qint64) {
        if (sent_while_reading) return;
        sent_while_reading = true;
        send(10);
    });
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, large_key_));
    ASSERT_TRUE(session_->IsChartLoading());
    send(10); // before the worker takes its snapshot, most likely
    // Around the moment the snapshot is taken, a record now and then.
    for (int i = 0; i < 20 && session_->IsChartLoading() && !sent_while_reading; ++i) {
        send(1);
        QTest::qWait(5);
    }
    ASSERT_TRUE(WaitForLoad());
    ASSERT_TRUE(sent_while_reading);
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));

    const model::TChartDaten& charts = station_->Charts();
    for (int c = 9'100'000; c < cycle; ++c) {
        EXPECT_EQ(Occurrences(charts, 7, c), 1) << c;
        EXPECT_EQ(StoredCount(large_key_, c), 1) << c;
    }
    EXPECT_EQ(charts.anlage.Count(), rows + (cycle - 9'100'000));
}

TEST_F(OrderLoad, OnlyTheLastOrderChosenIsLoaded) {
    const int32_t first = large_key_;
    const int32_t second = MakeOrder(QStringLiteral("ZWEITER"), 72);
    MakeStation();
    QSignalSpy loaded(session_.get(), &OrderSession::ChartDataLoaded);
    QSignalSpy loading(session_.get(), &OrderSession::ChartLoadingChanged);

    QSignalSpy progress(session_.get(), &OrderSession::ChartLoadProgress);
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, first));
    ASSERT_TRUE(progress.wait(60'000)); // the worker reads the first order
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, second));
    ASSERT_TRUE(WaitForLoad());
    // Whatever the first load still delivers afterwards is dropped.
    QTest::qWait(300);

    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toInt(), second);
    EXPECT_EQ(station_->CurrentOrder().auftragkey, second);
    EXPECT_EQ(station_->Charts().anlage.Count(), 72);
    ASSERT_EQ(loading.count(), 2); // one load seen from the outside: began, ended
    EXPECT_TRUE(loading.at(0).at(0).toBool());
    EXPECT_FALSE(loading.at(1).at(0).toBool());
}

TEST_F(OrderLoad, ClosingDuringALoadEndsItsWorker) {
    MakeStation();
    QSignalSpy loaded(session_.get(), &OrderSession::ChartDataLoaded);
    QSignalSpy progress(session_.get(), &OrderSession::ChartLoadProgress);
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, large_key_));
    ASSERT_TRUE(progress.wait(60'000)); // the worker reads

    session_->Shutdown();

    EXPECT_FALSE(session_->IsChartLoading());
    QTest::qWait(300);
    EXPECT_EQ(loaded.count(), 0);
    // A chart load after closing is not started.
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, MakeOrder(QStringLiteral("DANACH"), 36)));
    EXPECT_FALSE(session_->IsChartLoading());
}

TEST_F(OrderLoad, AFailedLoadIsShownAndLeavesOnlyWhatArrivedSince) {
    const int32_t key = MakeOrder(QStringLiteral("WEG"), 3600);
    MakeStation();
    QSignalSpy loaded(session_.get(), &OrderSession::ChartDataLoaded);
    QSignalSpy loading(session_.get(), &OrderSession::ChartLoadingChanged);
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, key));
    // The database goes before the worker attaches.
    store::test::ShutDownDatabase(store_.DatabasePath());
    ASSERT_TRUE(WaitForLoad());
    store::test::BringDatabaseOnline(store_.DatabasePath());

    EXPECT_EQ(loaded.count(), 0);
    ASSERT_EQ(messages_.errors.size(), 1);
    EXPECT_TRUE(messages_.errors[0].startsWith(
        QStringLiteral("Die Messdaten von Versuch WEG konnten nicht geladen werden: ")))
        << messages_.errors[0].toStdString();
    EXPECT_EQ(station_->Charts().anlage.Count(), 0);
    ASSERT_FALSE(loading.isEmpty());
    EXPECT_FALSE(loading.last().at(0).toBool());
    // The order stays current.
    EXPECT_EQ(station_->CurrentOrder().auftragkey, key);
}

} // namespace
} // namespace prx::bench
