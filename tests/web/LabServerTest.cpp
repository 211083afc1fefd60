// The lab view's server in this process on a free loopback port, fed with snapshots as
// the window feeds it: it only reads, it refuses what is too large or not allowed, it asks
// for the key when one is set, it bounds its connections, and a client that stops reading
// never holds up the thread that publishes.

#include "web/LabServer.h"
#include "HttpClient.h"
#include "common/TestSupport.h"
#include "veklib/PasswordHash.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace prx::web {
namespace {

using std::chrono::seconds;
using test::Get;
using test::HttpAnswer;

BenchSnapshot Snapshot(uint64_t sequence, int plant_status = bench::kInBetrieb,
                       const QString& error = {}) {
    BenchSnapshot s;
    s.sequence = sequence;
    s.taken = QDateTime::currentDateTime();
    s.link_up = true;
    s.live.plant_status = plant_status;
    s.live.operating_mode = bench::kDauerversuch;
    s.live.controller_order_key = 17;
    s.status_text = bench::PlantStatusText(plant_status);
    s.mode_text = bench::OperatingModeText(bench::kDauerversuch);
    s.error_text = error;
    auto order = std::make_shared<model::TVersuchskopfDaten>();
    order->auftragkey = 17;
    order->versuchsnr = QStringLiteral("T-17");
    order->anzahldatensaetze = static_cast<int32_t>(sequence);
    s.order = order;
    return s;
}

QJsonObject Json(const HttpAnswer& answer) {
    return QJsonDocument::fromJson(answer.body).object();
}

class LabServerTest : public testing::Test {
protected:
    void StartServer(LabSettings settings = {}) {
        settings.port = 0;
        settings.name = QStringLiteral("Prüfstand 3");
        server_ = std::make_unique<LabServer>(settings, db::AttachmentFactory{});
        QString error;
        ASSERT_TRUE(server_->Start(&error)) << error.toStdString();
        port_ = server_->Port();
        ASSERT_NE(port_, 0);
    }
    // Publishes and waits until the server serves it.
    void PublishAndWait(const BenchSnapshot& s) {
        server_->Publish(s);
        ASSERT_TRUE(prx::test::WaitFor(
            [&] {
                return Json(Get(port_, "/api/status")).value("sequence").toString() ==
                       QString::number(s.sequence);
            },
            seconds(5)));
    }

    std::unique_ptr<LabServer> server_;
    quint16 port_ = 0;
};

TEST_F(LabServerTest, ServesTheStatusOfTheLatestSnapshot) {
    StartServer();
    PublishAndWait(Snapshot(1));
    PublishAndWait(Snapshot(2, bench::kStoerung, QStringLiteral("Fehler Kühlsystem")));
    const QJsonObject status = Json(Get(port_, "/api/status"));
    EXPECT_EQ(status.value("station").toString(), QStringLiteral("Prüfstand 3"));
    EXPECT_EQ(status.value("plant_status").toObject().value("text").toString(),
              QStringLiteral("Störung"));
    EXPECT_EQ(status.value("error").toObject().value("text").toString(),
              QStringLiteral("Fehler Kühlsystem"));
    EXPECT_EQ(status.value("order").toObject().value("test_number").toString(),
              QStringLiteral("T-17"));

    // The change is an event; a page that has seen the first ones gets only the new ones.
    const QJsonObject all = Json(Get(port_, "/api/events?since=0"));
    const int last = all.value("last_id").toInt();
    ASSERT_GE(last, 3);
    QStringList texts;
    for (const auto& e : all.value("events").toArray())
        texts.append(e.toObject().value("text").toString());
    EXPECT_TRUE(texts.contains(QStringLiteral("Anlagenstatus: Störung")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Fehler: Fehler Kühlsystem")));
    const QJsonObject newer = Json(Get(port_, "/api/events?since=" + QByteArray::number(last - 1)));
    ASSERT_EQ(newer.value("events").toArray().size(), 1);
    EXPECT_EQ(newer.value("events").toArray()[0].toObject().value("id").toInt(), last);
}

struct MethodCase {
    const char* method;
};
class ReadOnly : public LabServerTest, public testing::WithParamInterface<MethodCase> {};

TEST_P(ReadOnly, EveryMethodButGetAndHeadIsRefused) {
    StartServer();
    const HttpAnswer a = test::Exchange(
        port_, QByteArray(GetParam().method) +
                   " /api/status HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd");
    EXPECT_EQ(a.status, 405);
    EXPECT_EQ(a.Header("allow"), "GET, HEAD");
    EXPECT_TRUE(a.closed);
}

INSTANTIATE_TEST_SUITE_P(Methods, ReadOnly,
                         testing::Values(MethodCase{"POST"}, MethodCase{"PUT"},
                                         MethodCase{"DELETE"}, MethodCase{"PATCH"},
                                         MethodCase{"OPTIONS"}, MethodCase{"TRACE"}),
                         [](const auto& info) { return std::string(info.param.method); });

struct RefusalCase {
    const char* name;
    QByteArray bytes;
    int status;
};
class Refusals : public LabServerTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, AreAnsweredAndTheConnectionEnds) {
    StartServer();
    const HttpAnswer a = test::Exchange(port_, GetParam().bytes);
    EXPECT_EQ(a.status, GetParam().status);
    EXPECT_TRUE(a.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Refusals,
    testing::Values(
        RefusalCase{"get_with_body", "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 413},
        RefusalCase{"get_chunked", "GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
                    413},
        RefusalCase{"oversized_head",
                    "GET / HTTP/1.1\r\nCookie: " + QByteArray(20000, 'c') + "\r\n\r\n", 431},
        RefusalCase{"endless_target", "GET /" + QByteArray(20000, 'a'), 414},
        RefusalCase{"malformed", "GET / HTTP/1.1\r\nno colon here\r\n\r\n", 400}),
    [](const auto& info) { return std::string(info.param.name); });

struct RouteCase {
    const char* target;
    int status;
    const char* type;
    const char* contains;
};
void PrintTo(const RouteCase& c, std::ostream* os) {
    *os << c.target;
}
class Routes : public LabServerTest, public testing::WithParamInterface<RouteCase> {};

TEST_P(Routes, ServeOnlyWhatIsCompiledIn) {
    StartServer();
    const RouteCase& c = GetParam();
    const HttpAnswer a = Get(port_, c.target);
    EXPECT_EQ(a.status, c.status);
    EXPECT_TRUE(a.Header("content-type").startsWith(c.type)) << a.Header("content-type").data();
    EXPECT_TRUE(a.body.contains(c.contains)) << a.body.left(200).data();
    EXPECT_EQ(a.Header("cache-control"), "no-store");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, Routes,
    testing::Values(RouteCase{"/", 200, "text/html", "Anlagenstatus"},
                    RouteCase{"/lab", 200, "text/html", "Labor"},
                    RouteCase{"/static/bench.js", 200, "text/javascript", "EventSource"},
                    RouteCase{"/static/uPlot.iife.min.js", 200, "text/javascript", "uPlot"},
                    RouteCase{"/static/uPlot.LICENSE", 200, "text/plain", "MIT"},
                    RouteCase{"/static/../web.qrc", 404, "application/json", "Nicht gefunden"},
                    RouteCase{"/static/%2e%2e/%2e%2e/etc/passwd", 404, "application/json", "error"},
                    RouteCase{"/etc/passwd", 404, "application/json", "error"},
                    RouteCase{"/api/lab", 200, "application/json", "Prüfstand 3"}));

TEST_F(LabServerTest, HeadGivesTheHeadOfGet) {
    StartServer();
    PublishAndWait(Snapshot(5));
    const HttpAnswer get = Get(port_, "/static/style.css");
    const HttpAnswer head = Get(port_, "/static/style.css", {}, "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.Header("content-length"), QByteArray::number(get.body.size()));
    EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(LabServerTest, AnsweresPipelinedRequestsInOrder) {
    StartServer();
    PublishAndWait(Snapshot(3));
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("GET /api/status HTTP/1.1\r\n\r\nGET /api/events HTTP/1.1\r\n\r\n"
                 "GET /api/lab HTTP/1.1\r\nConnection: close\r\n\r\n");
    QByteArray all;
    while (socket.waitForReadyRead(3000) || socket.bytesAvailable() > 0)
        all += socket.readAll();
    EXPECT_EQ(all.count("HTTP/1.1 200 OK"), 3);
    const qsizetype status = all.indexOf("\"plant_status\"");
    const qsizetype events = all.indexOf("\"events\"");
    const qsizetype lab = all.indexOf("\"stations\"");
    EXPECT_TRUE(status > 0 && status < events && events < lab);
}

TEST_F(LabServerTest, AKeyWhenSetIsAskedForAndCompared) {
    LabSettings settings;
    settings.key_hash = veklib::MakePasswordHash(QStringLiteral("Prüf-Schlüssel 7"));
    StartServer(settings);
    EXPECT_EQ(Get(port_, "/api/status").status, 401);
    EXPECT_EQ(Get(port_, "/").status, 401);
    EXPECT_EQ(Get(port_, "/api/status").Header("www-authenticate"), "Bearer realm=\"PRX412\"");
    EXPECT_EQ(Get(port_, "/api/status", "Authorization: Bearer falsch\r\n").status, 401);
    EXPECT_EQ(Get(port_, "/api/status?key=Pr%C3%BCf-Schl%C3%BCssel+7x").status, 401);
    EXPECT_EQ(Get(port_, "/api/status", "Authorization: Bearer Prüf-Schlüssel 7\r\n").status, 200);
    EXPECT_EQ(Get(port_, "/api/status?key=Pr%C3%BCf-Schl%C3%BCssel+7").status, 200);
}

TEST(LabServerStart, BeyondLoopbackOnlyWithAKey) {
    for (const char* address : {"0.0.0.0", "::", "192.0.2.10"}) {
        LabSettings settings;
        settings.address = QString::fromLatin1(address);
        settings.port = 0;
        LabServer server(settings, {});
        QString error;
        EXPECT_FALSE(server.Start(&error)) << address;
        EXPECT_TRUE(error.contains(QStringLiteral("Zugangsschlüssel"))) << error.toStdString();
        EXPECT_FALSE(server.IsRunning());
    }
}

TEST(LabSettingsRules, LoopbackAndOrigins) {
    EXPECT_TRUE(IsLoopbackAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(IsLoopbackAddress(QStringLiteral("127.4.5.6")));
    EXPECT_TRUE(IsLoopbackAddress(QStringLiteral("::1")));
    EXPECT_TRUE(IsLoopbackAddress(QStringLiteral("localhost")));
    EXPECT_FALSE(IsLoopbackAddress(QStringLiteral("0.0.0.0")));
    EXPECT_FALSE(IsLoopbackAddress(QStringLiteral("::")));
    EXPECT_FALSE(IsLoopbackAddress(QStringLiteral("kein.host")));
    EXPECT_EQ(
        StationOrigins({QStringLiteral("127.0.0.1:8412"), QStringLiteral("HTTP://Lab-3/"),
                        QStringLiteral("https://lab-4:9000/x"), QStringLiteral("ftp://y")}),
        (QStringList{QStringLiteral("http://127.0.0.1:8412"), QStringLiteral("http://lab-3:80"),
                     QStringLiteral("https://lab-4:9000")}));
    LabSettings tls_half;
    tls_half.certificate_file = QStringLiteral("a.pem");
    EXPECT_FALSE(LabSettingsProblem(tls_half).isEmpty());
    EXPECT_TRUE(LabSettingsProblem(LabSettings{}).isEmpty());
}

TEST_F(LabServerTest, OtherStationsOfTheLabMayReadCrossOrigin) {
    LabSettings settings;
    settings.stations = {QStringLiteral("http://127.0.0.1:18001"),
                         QStringLiteral("127.0.0.1:18002")};
    StartServer(settings);
    EXPECT_EQ(Get(port_, "/api/status", "Origin: http://127.0.0.1:18002\r\n")
                  .Header("access-control-allow-origin"),
              "http://127.0.0.1:18002");
    EXPECT_TRUE(Get(port_, "/api/status", "Origin: http://127.0.0.1:18003\r\n")
                    .Header("access-control-allow-origin")
                    .isEmpty());
    EXPECT_TRUE(Get(port_, "/api/status", "Origin: null\r\n")
                    .Header("access-control-allow-origin")
                    .isEmpty());
    // The bench page may read the listed stations and nothing else.
    const QByteArray policy = Get(port_, "/").Header("content-security-policy");
    EXPECT_TRUE(policy.contains("connect-src 'self' http://127.0.0.1:18001 http://127.0.0.1:18002"))
        << policy.data();
}

TEST_F(LabServerTest, ConnectionsAreBounded) {
    LabSettings settings;
    settings.max_connections = 3;
    StartServer(settings);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port_);
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    // Once the server has taken the three, the next one is turned away at once.
    ASSERT_TRUE(
        prx::test::WaitFor([&] { return Get(port_, "/api/status").status == 503; }, seconds(5)));
    idle.clear();
    EXPECT_TRUE(
        prx::test::WaitFor([&] { return Get(port_, "/api/status").status == 200; }, seconds(5)));
}

TEST_F(LabServerTest, LiveUpdatesArePushed) {
    StartServer();
    PublishAndWait(Snapshot(10));
    QTcpSocket stream;
    stream.connectToHost(QStringLiteral("127.0.0.1"), port_);
    ASSERT_TRUE(stream.waitForConnected(5000));
    stream.write("GET /api/stream HTTP/1.1\r\nAccept: text/event-stream\r\n\r\n");
    QByteArray in;
    const auto read_until = [&](const QByteArray& text) {
        return prx::test::WaitFor(
            [&] {
                stream.waitForReadyRead(20);
                in += stream.readAll();
                return in.contains(text);
            },
            seconds(5));
    };
    ASSERT_TRUE(read_until("\"sequence\":\"10\"")) << in.data();
    EXPECT_TRUE(in.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));
    server_->Publish(Snapshot(11, bench::kStoerung));
    ASSERT_TRUE(read_until("\"sequence\":\"11\"")) << in.data();
    EXPECT_TRUE(in.contains("event: status\ndata: {"));
}

TEST_F(LabServerTest, AClientThatStopsReadingHoldsUpNobody) {
    StartServer();
    PublishAndWait(Snapshot(1));
    // A live-update stream whose reader reads nothing, with the smallest receive buffer.
    QTcpSocket stalled;
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    stalled.setReadBufferSize(1);
    stalled.connectToHost(QStringLiteral("127.0.0.1"), port_);
    ASSERT_TRUE(stalled.waitForConnected(5000));
    stalled.write("GET /api/stream HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(stalled.waitForBytesWritten(5000));

    // The window's thread publishes on; each hand-over returns at once, and whoever else
    // asks is answered with the newest state.
    const BenchSnapshot big = Snapshot(0);
    uint64_t sequence = 1;
    for (int i = 0; i < 4000; ++i) {
        BenchSnapshot s = big;
        s.sequence = ++sequence;
        s.status_text = QString(200, QLatin1Char('x'));
        server_->Publish(s);
    }
    ASSERT_TRUE(prx::test::WaitFor(
        [&] {
            return Json(Get(port_, "/api/status")).value("sequence").toString() ==
                   QString::number(sequence);
        },
        seconds(10)));
    // The stalled stream was cut off once it held more than its bound unsent.
    EXPECT_TRUE(prx::test::WaitFor(
        [&] {
            stalled.setReadBufferSize(0);
            stalled.readAll();
            stalled.waitForReadyRead(50);
            return stalled.state() == QAbstractSocket::UnconnectedState;
        },
        seconds(10)));
}

} // namespace
} // namespace prx::web
