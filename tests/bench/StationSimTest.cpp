// The station against the bench simulator, a separate process on a free loopback port:
// the poll cycle, record fetching, reconnection, timeouts and the status file over real
// TCP.

#include "SimProcess.h"
#include "StationRecorders.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "link/Framing.h"
#include "link/OutageLog.h"
#include "veklib/LibraryValues.h"
#include "veklib/TextToolkit.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace prx::bench {
namespace {

using std::chrono::seconds;

struct TrafficEntry {
    QString mark;
    QString text;
    qint64 ms; // since the test started
};

// Order 42 with one IGBT at position 1, as a transfer of parameters would send it.
QString ParameterCommand() {
    return QStringLiteral("P42,100000,0,0,1,300,250,250,250,0,0,0,1000,1000,1000,100,10,10,"
                          "10,10,10,10,10,10,20,25,0,10000,-200,1,10,1600,16000,10000,10,50,0,"
                          "50,360,20,360,20,100,50,0;");
}

// "V" (pre-run) or "S" (recording) of order 42 with its device at position 1.
QString RunCommand(QChar letter) {
    QString command = letter + QStringLiteral("42,0,2");
    for (int i = 1; i < 36; ++i)
        command += QStringLiteral(",0");
    command += QStringLiteral(",1");
    for (int i = 1; i < 36; ++i)
        command += QStringLiteral(",0");
    return command + QLatin1Char(';');
}

QString PreRunCommand() {
    return RunCommand(u'V');
}

void Pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StationSimTest : public testing::Test {
protected:
    static constexpr int kStatusPeriodMs = 300;

    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        sim_port_ = sim_.Port();
        clock_.start();
    }

    StationSettings Settings() const {
        StationSettings s;
        s.link.host = QStringLiteral("127.0.0.1");
        s.link.port = QString::number(sim_port_);
        s.link.status_period_ms = kStatusPeriodMs;
        s.link.reply_timeout_ms = 700;
        s.status_file_path = dir_.filePath(QStringLiteral("ZRN/ZRNSTAT_PCT_.txt"));
        s.status_texts.offline = "NC";
        s.status_texts.keine_versuch = "KV";
        s.status_texts.standby_idle = "SI";
        s.status_texts.standby_stopped = "SS";
        s.status_texts.standby_beendet = "SE";
        s.status_texts.working_vorlauf = "WV";
        s.status_texts.working_kalibrierung = "WK";
        s.status_texts.working_aufzeichnung = "WA";
        s.status_texts.fail = "FA";
        s.status_texts.hvtest = "HV";
        return s;
    }

    void MakeStation() {
        station_ =
            std::make_unique<Station>(Settings(), [this](const QString& mark, const QString& text) {
                traffic_.push_back({mark, text, clock_.elapsed()});
            });
        loader_ = std::make_unique<test::RecordingOrderLoader>(*station_);
        station_->SetOperatorMessages(&messages_);
        station_->SetCycleRecordSink(&cycles_);
        station_->SetOrderLoader(loader_.get());
        // Counts the fetched records into the order, as the record processing does.
        cycles_.on_reply = [this](const QString& payload) {
            model::TVersuchskopfDaten& order = station_->EditCurrentOrder();
            order.anzahldatensaetze =
                std::max(order.anzahldatensaetze, veklib::CommaFieldInt(payload, 3));
        };
        station_->Start();
    }

    void StartConnected() {
        MakeStation();
        ASSERT_TRUE(test::WaitFor([&] { return station_->IsLinkUp(); }, seconds(10)));
        // The first status reply sets the controller clock.
        ASSERT_TRUE(
            test::WaitFor([&] { return station_->Live().controller_time.isValid(); }, seconds(10)));
    }

    int CountSent(const QString& command) const {
        int n = 0;
        for (const TrafficEntry& e : traffic_)
            if (e.mark == "O" && e.text == command) ++n;
        return n;
    }

    int CountEntries(const QString& mark, const QString& prefix) const {
        int n = 0;
        for (const TrafficEntry& e : traffic_)
            if (e.mark == mark && e.text.startsWith(prefix)) ++n;
        return n;
    }

    int CountMail(const QString& line) const {
        return static_cast<int>(station_->Mail().Lines().count(line));
    }

    QString StatusFile() const {
        return QString::fromLatin1(FileBytes(station_->Settings().status_file_path));
    }

    QTemporaryDir dir_;
    test::SimProcess sim_;
    quint16 sim_port_ = 0;
    QElapsedTimer clock_;
    std::vector<TrafficEntry> traffic_;
    test::RecordingMessages messages_;
    test::RecordingCycleSink cycles_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<test::RecordingOrderLoader> loader_;
};

TEST_F(StationSimTest, ConnectsAndPollsTheStatusNoMoreOftenThanItsPeriod) {
    StartConnected();
    ASSERT_TRUE(test::WaitFor([&] { return CountSent("Z;") >= 8; }, seconds(20)));

    // Successive status polls with nothing else in between lie at least one period apart.
    std::vector<qint64> gaps;
    qint64 last = -1;
    for (const TrafficEntry& e : traffic_) {
        if (e.mark != "O") continue;
        if (e.text != "Z;") {
            last = -1; // a reply to another command may ask for the status at once
            continue;
        }
        if (last >= 0) gaps.push_back(e.ms - last);
        last = e.ms;
    }
    ASSERT_GE(gaps.size(), 5u);
    for (qint64 gap : gaps)
        EXPECT_GE(gap, kStatusPeriodMs - 5);

    // The link reported its way up, and the simulator's status reached the display.
    EXPECT_GE(CountEntries("S", "TCP Connecting"), 1);
    EXPECT_GE(CountEntries("S", "TCP Connected"), 1);
    EXPECT_GE(CountEntries("S", "Socket "), 2);
    EXPECT_EQ(CountEntries(" ", "IPAdr 127.0.0.1"), 1);
    EXPECT_GE(CountEntries("I", "Z"), 1);
    EXPECT_EQ(station_->LastDisplay().labels.status_text, "Standby");
    EXPECT_TRUE(station_->LastDisplay().labels.clock_enabled);
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join("|").toStdString();
}

TEST_F(StationSimTest, FetchesRecordsWhileTheControllerHoldsMoreThanTheOrder) {
    StartConnected();
    station_->Link().SendCommand(ParameterCommand());
    station_->Link().SendCommand(PreRunCommand());
    ASSERT_TRUE(test::WaitFor([&] { return !cycles_.payloads.isEmpty(); }, seconds(15)))
        << messages_.errors.join("|").toStdString();

    EXPECT_GE(CountSent("D;"), 1);
    EXPECT_EQ(loader_->keys, std::vector<int>{42});
    EXPECT_EQ(veklib::CommaFieldInt(cycles_.payloads.first(), 1), 42);
    EXPECT_EQ(veklib::CommaFieldInt(cycles_.payloads.first(), 5), 1); // "Vorlauf Start"

    // One record per poll round until the station has what the controller holds.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return station_->Live().controller_record_count > 0 &&
                   station_->CurrentOrder().anzahldatensaetze ==
                       station_->Live().controller_record_count &&
                   !station_->Link().Requests().data_request;
        },
        seconds(15)));
    EXPECT_EQ(station_->Live().operating_mode, kVorlauf);
    EXPECT_TRUE(station_->Live().test_registered);
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join("|").toStdString();
}

TEST_F(StationSimTest, ReconnectsAfterTheControllerRestartsAndMailsTheLossOnce) {
    StartConnected();
    ASSERT_EQ(station_->Live().plant_status, kStandby);
    // The controller dies while a status poll waits for its reply.
    ASSERT_TRUE(sim_.Control("mute Z").startsWith("ok"));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Link().State().awaiting_reply; }, seconds(10)));

    sim_.Kill();
    ASSERT_TRUE(test::WaitFor([&] { return !station_->IsLinkUp(); }, seconds(10)));
    EXPECT_EQ(station_->Live().plant_status, kStoerung);
    EXPECT_EQ(station_->LastDisplay().labels.status_text, "Offline");

    // While the controller is away every tick tries again.
    const int failed_before = CountEntries("S", "Connection failed : ");
    Pause(1000);
    EXPECT_GE(CountEntries("S", "Connection failed : ") - failed_before, 3);

    ASSERT_TRUE(sim_.Start());
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(test::WaitFor([&] { return station_->IsLinkUp(); }, seconds(10)));
    const qint64 reconnect_ms = back.elapsed();
    const int polls_before = CountSent("Z;");
    ASSERT_TRUE(test::WaitFor([&] { return CountSent("Z;") > polls_before + 1; }, seconds(10)));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Live().plant_status == kStandby; }, seconds(10)));

    EXPECT_EQ(CountMail(QStringLiteral("Anlagenstatus: Störung")), 1);
    EXPECT_EQ(CountMail(QStringLiteral("Anlagenstatus: Standby")), 1);
    // The reply lost with the old connection is not waited for on the new one.
    EXPECT_FALSE(messages_.errors.contains("Timeout"));
    RecordProperty("reconnect_ms", static_cast<int>(reconnect_ms));
}

// A controller that leaves its status polls unanswered: "Timeout" after the reply timeout,
// then the next status poll (the displays stay live) and nothing else; the link is given up
// three reply timeouts after the first unanswered poll, and the station connects afresh.
TEST_F(StationSimTest, SilentControllerGivesTimeoutPollsOnAndIsGivenUp) {
    StartConnected();
    ASSERT_TRUE(sim_.Control("mute Z").startsWith("ok")) << "control channel";
    ASSERT_TRUE(test::WaitFor([&] { return messages_.errors.contains("Timeout"); }, seconds(10)));
    const qint64 timeout_at = clock_.elapsed();
    const int polls_at_timeout = CountSent("Z;");
    ASSERT_TRUE(
        test::WaitFor([&] { return CountEntries("S", "Keine Antwort seit ") >= 1; }, seconds(10)));
    // Between the timeout and the loss only status polls went out on the old connection,
    // one per timeout.
    qint64 lost_at = -1;
    for (const TrafficEntry& e : traffic_)
        if (e.mark == "S" && e.text.startsWith("Keine Antwort seit ")) lost_at = e.ms;
    int polls_between = 0;
    for (const TrafficEntry& e : traffic_) {
        if (e.mark != "O" || e.ms <= timeout_at || e.ms >= lost_at) continue;
        if (e.text == "Z;")
            ++polls_between;
        else
            ADD_FAILURE() << e.text.toStdString();
    }
    EXPECT_GE(polls_between, 1);
    EXPECT_LE(polls_between, 3);
    EXPECT_GE(lost_at - timeout_at, 2 * Settings().link.reply_timeout_ms - 150);
    // The new connection polls again.
    ASSERT_TRUE(test::WaitFor([&] { return CountSent("Z;") > polls_at_timeout; }, seconds(10)));

    ASSERT_TRUE(sim_.Control("unmute").startsWith("ok"));
    const QDateTime before = station_->Live().controller_time;
    ASSERT_TRUE(test::WaitFor(
        [&] { return station_->IsLinkUp() && station_->Live().controller_time > before; },
        seconds(10)));
    EXPECT_TRUE(sim_.Control("status").contains("overlaps=0"));
}

// A controller that stops answering without closing its connection (a pulled cable, a hung
// controller): the station notices it within three reply timeouts, shows and reports the
// loss as for a closed connection, and is back once the controller answers again.
class HalfOpenLink : public StationSimTest, public testing::WithParamInterface<const char*> {};

TEST_P(HalfOpenLink, IsNoticedWithinThreeTimeoutsAndEndsWhenTheControllerAnswers) {
    const bool freeze = QString::fromLatin1(GetParam()) == "freeze";
    StartConnected();
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "KV\r\n"; }, seconds(10)))
        << StatusFile().toStdString();
    const int timeout_ms = Settings().link.reply_timeout_ms;

    QElapsedTimer silent;
    if (freeze) {
        sim_.Freeze();
    } else {
        ASSERT_TRUE(sim_.Control("mute Z D E T").startsWith("ok"));
    }
    silent.start();
    ASSERT_TRUE(test::WaitFor([&] { return station_->Live().plant_status == kStoerung; },
                              std::chrono::milliseconds(3 * timeout_ms + 1000)))
        << "no loss noticed " << silent.elapsed() << " ms after the controller went silent";
    RecordProperty("noticed_after_ms", static_cast<int>(silent.elapsed()));
    EXPECT_EQ(StatusFile(), "NC\r\n");
    EXPECT_EQ(station_->LastDisplay().labels.status_text, "Offline");
    EXPECT_GE(CountEntries("S", "Keine Antwort seit "), 1);
    EXPECT_EQ(CountMail(QStringLiteral("Anlagenstatus: Störung")), 1);

    if (freeze) {
        sim_.Thaw();
    } else {
        ASSERT_TRUE(sim_.Control("unmute").startsWith("ok"));
    }
    ASSERT_TRUE(test::WaitFor(
        [&] { return station_->IsLinkUp() && station_->Live().plant_status == kStandby; },
        seconds(20)));
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "KV\r\n"; }, seconds(10)))
        << StatusFile().toStdString();
    EXPECT_EQ(CountMail(QStringLiteral("Anlagenstatus: Störung")), 1);
}

INSTANTIATE_TEST_SUITE_P(Silent, HalfOpenLink, testing::Values("mute", "freeze"));

TEST_F(StationSimTest, AnUnreachableControllerCostsABoundedNumberOfLogLines) {
    sim_.Kill(); // nothing listens on the controller's port
    MakeStation();
    // Three times the attempts that are logged in full, at one attempt per tick.
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Link().MsSinceReceipt() > 3000; }, seconds(10)));
    Pause(200);
    EXPECT_EQ(CountEntries("S", "Connection failed : "), link::OutageLog::kDetailedAttempts);
    int socket_lines = 0;
    for (const TrafficEntry& e : traffic_)
        if (e.mark == "S") ++socket_lines;
    EXPECT_LE(socket_lines, link::OutageLog::kDetailedAttempts * 6);
    EXPECT_FALSE(station_->IsLinkUp());
}

TEST_F(StationSimTest, StatusFileFollowsTheBench) {
    MakeStation();
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "KV\r\n"; }, seconds(10)))
        << StatusFile().toStdString();

    station_->Link().SendCommand(ParameterCommand());
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "SI\r\n"; }, seconds(10)))
        << StatusFile().toStdString();

    station_->Link().SendCommand(PreRunCommand());
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "WV\r\n"; }, seconds(10)))
        << StatusFile().toStdString();

    sim_.Kill();
    ASSERT_TRUE(test::WaitFor([&] { return StatusFile() == "NC\r\n"; }, seconds(10)))
        << StatusFile().toStdString();
}

TEST_F(StationSimTest, ShutdownWaitsForTheSocketAndThenSendsNothing) {
    StartConnected();
    station_->BeginClosing();
    station_->CloseLink();
    EXPECT_FALSE(station_->IsLinkUp());
    const size_t entries = traffic_.size();
    Pause(500);
    for (size_t i = entries; i < traffic_.size(); ++i)
        EXPECT_NE(traffic_[i].mark, "O");
    veklib::SetClosing(false);
}

// The bench simulator cycling 200 times faster than the wall clock, as in the demo.
class StationAtSpeedTest : public StationSimTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fast_sim_.Start());
        sim_port_ = fast_sim_.Port();
        clock_.start();
    }

    // Sets the controller's clock as another station would, before ours connects.
    bool SetControllerClock(const QDateTime& time) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sim_port_);
        if (!socket.waitForConnected(5000)) return false;
        socket.write("T" + time.toString(QStringLiteral("yyMMddHHmmss")).toLatin1() + ";");
        const bool answered = test::WaitFor(
            [&] {
                socket.waitForReadyRead(50);
                return socket.peek(64).contains('#');
            },
            seconds(10));
        socket.disconnectFromHost();
        return answered && socket.readAll().startsWith('T');
    }

    std::vector<QString> SentClockCommands() const {
        std::vector<QString> sent;
        for (const TrafficEntry& e : traffic_)
            if (e.mark == "O" && e.text.startsWith(u'T')) sent.push_back(e.text);
        return sent;
    }

    test::SimProcess fast_sim_{{QStringLiteral("--speed"), QStringLiteral("200"),
                                QStringLiteral("--record-every"), QStringLiteral("2"),
                                QStringLiteral("--lifetime"), QStringLiteral("1000000")}};
};

// The controller's clock keeps wall time however fast the bench cycles: the station sets it
// once and then leaves it alone through a whole stretch of polling and fetching, and the
// records it stores come in time order.
TEST_F(StationAtSpeedTest, SetsTheClockOnceAndRecordsComeInTimeOrder) {
    ASSERT_TRUE(SetControllerClock(QDateTime::currentDateTime().addSecs(-3600)));
    StartConnected();
    ASSERT_TRUE(test::WaitFor([&] { return SentClockCommands().size() == 1; }, seconds(10)));

    station_->Link().SendCommand(ParameterCommand());
    station_->Link().SendCommand(RunCommand(u'V'));
    station_->Link().SendCommand(RunCommand(u'S'));
    const int polls_before = CountSent("Z;");
    ASSERT_TRUE(test::WaitFor(
        [&] { return cycles_.payloads.size() >= 30 && CountSent("Z;") >= polls_before + 20; },
        seconds(60)))
        << messages_.errors.join("|").toStdString();

    EXPECT_EQ(SentClockCommands().size(), 1u) << SentClockCommands().back().toStdString();
    EXPECT_EQ(station_->Live().operating_mode, kDauerversuch);
    for (int i = 1; i < cycles_.payloads.size(); ++i) {
        const QString earlier = veklib::CommaField(cycles_.payloads[i - 1], 2);
        const QString later = veklib::CommaField(cycles_.payloads[i], 2);
        ASSERT_LE(earlier, later) << "record " << i + 1;
    }
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join("|").toStdString();
}

// A controller that chatters without being asked: the receive buffer stays bounded and the
// awaited reply behind the chatter is still found. The simulator cannot flood, so a plain
// TCP peer plays this controller.
TEST(StationChatterTest, UnaskedTextCannotGrowTheReceiveBufferWithoutEnd) {
    QTcpServer controller;
    ASSERT_TRUE(controller.listen(QHostAddress::LocalHost, 0));
    StationSettings settings;
    settings.link.port = QString::number(controller.serverPort());
    Station station(settings, [](const QString&, const QString&) {});
    qsizetype largest = 0;
    QObject::connect(&station.Link(), &link::ControllerLink::BlockReceived, [&] {
        largest = std::max(largest, station.Link().State().receive_buffer.size());
    });
    station.Start();

    ASSERT_TRUE(test::WaitFor([&] { return controller.hasPendingConnections(); }, seconds(10)));
    std::unique_ptr<QTcpSocket> peer(controller.nextPendingConnection());
    ASSERT_TRUE(test::WaitFor([&] { return peer->bytesAvailable() >= 2; }, seconds(10)));
    EXPECT_EQ(peer->readAll(), "Z;");

    const QByteArray chatter(4 * link::kMaxReceiveBuffer, 'x');
    peer->write(chatter);
    ASSERT_TRUE(
        test::WaitFor([&] { return peer->bytesToWrite() == 0 && largest > 0; }, seconds(10)));
    Pause(200);
    EXPECT_LE(largest, link::kMaxReceiveBuffer);

    peer->write("Z20231204153012,1,2,0,0,0,0,0,0,0,,00#");
    ASSERT_TRUE(
        test::WaitFor([&] { return station.Live().plant_status == kInBetrieb; }, seconds(10)));
    EXPECT_EQ(station.Live().operating_mode, kVorlauf);
    EXPECT_TRUE(station.Link().State().receive_buffer.isEmpty());
    EXPECT_LE(largest, link::kMaxReceiveBuffer);
}

} // namespace
} // namespace prx::bench
