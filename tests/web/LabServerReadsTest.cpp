// The lab view's server with its reader on a real embedded database, asked the way the
// bench page asks: several requests one after another on one kept-alive connection, some
// answered by a database read, some from what an earlier read left. Every one of them is
// answered, in order, on that same connection.

#include "../store/StoreTestSupport.h"
#include "HttpClient.h"
#include "common/TestSupport.h"
#include "db/FbTransaction.h"
#include "web/LabServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace prx::web {
namespace {

using store::test::TempStore;

class LabServerReads : public testing::Test {
protected:
    void SetUp() override {
        dm_ = store_.OpenModule();
        ASSERT_TRUE(dm_);
        {
            auto connection = dm_->MakeAttachmentFactory()();
            db::FbTransaction transaction(*connection, db::FbTransactionKind::Write);
            transaction.ExecuteImmediate(QStringLiteral(
                "EXECUTE BLOCK AS DECLARE C INTEGER = 1; BEGIN WHILE (C <= 200) DO BEGIN "
                "INSERT INTO MESSDATEN (AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, STRANG, BAUTEILNR, "
                "EREIGNIS, VF_ENDE) VALUES (1, CURRENT_TIMESTAMP, :C, 1, 1, 4, 1000 + :C); "
                "C = C + 1; END END"));
            transaction.Commit();
            connection->Detach();
        }
        LabSettings settings;
        settings.port = 0;
        server_ = std::make_unique<LabServer>(settings, dm_->MakeAttachmentFactory());
        ASSERT_TRUE(server_->Start());
        BenchSnapshot s;
        s.sequence = 1;
        auto order = std::make_shared<model::TVersuchskopfDaten>();
        order->auftragkey = 1;
        order->versuchsnr = QStringLiteral("T-1");
        order->anzahldatensaetze = 200;
        order->anzahlzyklenbisher = 200;
        order->belegung_aktuell[0] = true;
        s.order = order;
        server_->Publish(s);
        ASSERT_TRUE(prx::test::WaitFor(
            [&] {
                return test::Get(server_->Port(), "/api/status")
                    .body.contains("\"sequence\":\"1\"");
            },
            std::chrono::seconds(5)));
    }
    void TearDown() override { server_.reset(); }

    bool Connect(QTcpSocket& socket) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), server_->Port());
        return socket.waitForConnected(5000);
    }

    TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    std::unique_ptr<LabServer> server_;
};

// What the bench page asks in one round, on one connection; the second positions and
// weibull requests find the lifetime evaluation already read.
const char* const kRound[] = {"/api/positions", "/api/weibull",   "/api/trend?quantity=vf_ende",
                              "/api/positions", "/api/weibull",   "/api/events?since=0",
                              "/api/status",    "/api/positions", "/api/trend?quantity=vf_ende"};

TEST_F(LabServerReads, EveryRequestOnAKeptConnectionIsAnswered) {
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket));
    for (const char* target : kRound) {
        socket.write(QByteArray("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const test::HttpAnswer a = test::ReadAnswer(socket, 10000);
        ASSERT_EQ(a.status, 200) << target;
        EXPECT_FALSE(a.closed) << target;
        EXPECT_TRUE(QJsonDocument::fromJson(a.body).isObject()) << target;
    }
    // And the trend read on that connection still holds every record of the position.
    socket.write("GET /api/trend?quantity=vf_ende&points=10 HTTP/1.1\r\n\r\n");
    const QJsonObject trend =
        QJsonDocument::fromJson(test::ReadAnswer(socket, 10000).body).object();
    EXPECT_EQ(trend.value("series").toArray().at(0).toObject().value("records").toInt(), 200);
}

TEST_F(LabServerReads, PipelinedRequestsAreAnsweredInOrder) {
    QTcpSocket socket;
    ASSERT_TRUE(Connect(socket));
    // Once to have the lifetime evaluation at hand, then all at once.
    socket.write("GET /api/positions HTTP/1.1\r\n\r\n");
    ASSERT_EQ(test::ReadAnswer(socket, 10000).status, 200);
    QByteArray all;
    for (const char* target : kRound)
        all += QByteArray("GET ") + target + " HTTP/1.1\r\n\r\n";
    all += "GET /api/lab HTTP/1.1\r\nConnection: close\r\n\r\n";
    socket.write(all);
    QByteArray in;
    ASSERT_TRUE(prx::test::WaitFor(
        [&] {
            socket.waitForReadyRead(50);
            in += socket.readAll();
            return socket.state() != QAbstractSocket::ConnectedState;
        },
        std::chrono::seconds(20)));
    in += socket.readAll();
    EXPECT_EQ(in.count("HTTP/1.1 200 OK"), static_cast<qsizetype>(std::size(kRound)) + 1);
    // The last answer is the lab's, after the trend's.
    EXPECT_GT(in.lastIndexOf("\"stations\""), in.lastIndexOf("\"series\""));
}

} // namespace
} // namespace prx::web
