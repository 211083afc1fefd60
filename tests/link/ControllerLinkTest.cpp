// The controller link against a scripted peer on a free loopback port: one command on the
// wire at all times, an action's commands not split by polls, late replies taken as the
// command's own, and silence counted from the send.

#include "link/ControllerLink.h"
#include "common/TestSupport.h"
#include "link/CommandBuilders.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace prx::link {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The controller's end: answers each command after the delay its script gives, and counts
// commands that arrive while a reply is still owed.
class Peer : public QObject {
public:
    struct Answer {
        QByteArray bytes; // empty: no reply at all
        int delay_ms = 0;
    };
    std::function<Answer(const QByteArray& command)> script = [](const QByteArray& command) {
        return Answer{command.left(1) + "#", 0};
    };

    Peer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* next = server_.nextPendingConnection()) {
                socket_.reset(next);
                owed_ = 0;
                ++connections;
                QObject::connect(next, &QTcpSocket::readyRead, this, [this] { Read(); });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    void Write(const QByteArray& bytes) {
        if (socket_) socket_->write(bytes);
    }

    QStringList commands;
    int overlaps = 0;
    int connections = 0;

private:
    void Read() {
        received_ += socket_->readAll();
        for (qsizetype end = received_.indexOf(';'); end >= 0; end = received_.indexOf(';')) {
            const QByteArray command = received_.left(end + 1);
            received_.remove(0, end + 1);
            commands << QString::fromLatin1(command);
            if (owed_ > 0) ++overlaps;
            const Answer answer = script(command);
            if (answer.bytes.isEmpty()) continue;
            ++owed_;
            QTcpSocket* socket = socket_.get();
            QTimer::singleShot(answer.delay_ms, this, [this, socket, bytes = answer.bytes] {
                if (socket_.get() != socket) return;
                --owed_;
                socket->write(bytes);
            });
        }
    }

    QTcpServer server_;
    std::unique_ptr<QTcpSocket> socket_;
    QByteArray received_;
    int owed_ = 0;
};

class ControllerLinkTest : public testing::Test {
protected:
    void Make(int status_period_ms, int timeout_ms) {
        LinkSettings settings;
        settings.port = QString::number(peer_.Port());
        settings.status_period_ms = status_period_ms;
        settings.reply_timeout_ms = timeout_ms;
        link_ = std::make_unique<ControllerLink>(settings, traffic_);
        QObject::connect(link_.get(), &ControllerLink::ReplyReceived,
                         [this](const Reply& reply) { replies_ << reply.letter + reply.payload; });
        QObject::connect(link_.get(), &ControllerLink::ReplyTimedOut, [this] { ++late_; });
        QObject::connect(link_.get(), &ControllerLink::ConnectionLost, [this] {
            if (lost_++ == 0) commands_at_loss_ = peer_.commands.size();
        });
        link_->Start();
        ASSERT_TRUE(test::WaitFor([&] { return replies_.contains("Z"); }, seconds(10)));
    }

    int LogLines(const QString& prefix) const {
        int n = 0;
        for (const QString& line : log_)
            if (line.startsWith(prefix)) ++n;
        return n;
    }

    Peer peer_;
    QStringList log_;
    TrafficLog traffic_{[this](const QString&, const QString& text) { log_ << text; }};
    std::unique_ptr<ControllerLink> link_;
    QStringList replies_;
    int late_ = 0;
    int lost_ = 0;
    qsizetype commands_at_loss_ = -1;
};

TEST_F(ControllerLinkTest, AnActionGoesOutWholeWithAnOldStatusSlippedInAndNothingElse) {
    peer_.script = [](const QByteArray& command) {
        return Peer::Answer{command.left(1) + "#", 150};
    };
    Make(50, 2000);
    link_->Requests().data_request = true; // a record waits: the action still comes first
    CommandSequence sequence;
    sequence.name = QStringLiteral("Vorlauf starten");
    sequence.kind = 1;
    for (int i = 1; i <= 12; ++i)
        sequence.commands.append(Command{QStringLiteral("C%1;").arg(i), {}});
    bool ended = false;
    sequence.on_end = [&] { ended = true; };
    const qsizetype first = peer_.commands.size();
    ASSERT_TRUE(link_->StartSequence(std::move(sequence)));
    EXPECT_EQ(link_->RunningSequenceKind(), 1);
    ASSERT_TRUE(test::WaitFor([&] { return ended; }, seconds(20)));
    EXPECT_FALSE(link_->IsSequenceRunning());

    QStringList during;
    for (qsizetype i = first; i < peer_.commands.size(); ++i)
        during << peer_.commands[i];
    during.removeAll(QStringLiteral("D;")); // after the action, the record is fetched
    QStringList actions = during;
    actions.removeAll(QStringLiteral("Z;"));
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("C%1;").arg(i);
    EXPECT_EQ(actions, expected) << during.join(' ').toStdString();
    // About 1.8 s of commands: the status went out in between, at most once a second.
    const qsizetype statuses = during.count(QStringLiteral("Z;"));
    EXPECT_GE(statuses, 1) << during.join(' ').toStdString();
    EXPECT_LE(statuses, 3) << during.join(' ').toStdString();
    EXPECT_EQ(peer_.overlaps, 0);
}

TEST_F(ControllerLinkTest, ALateReplyIsTheCommandsOwnAndNothingOvertakesIt) {
    peer_.script = [](const QByteArray& command) {
        if (command == "D;") return Peer::Answer{"D7,240310081522,5#", 700};
        return Peer::Answer{command.left(1) + "#", 0};
    };
    Make(100, 300);
    link_->Requests().data_request = true;
    ASSERT_TRUE(test::WaitFor([&] { return replies_.contains("D7,240310081522,5"); }, seconds(10)));
    EXPECT_EQ(late_, 1); // "Timeout" for the operator, once
    EXPECT_EQ(lost_, 0);
    EXPECT_TRUE(link_->IsLinkUp());
    // Nothing went out between the record request and its late reply.
    const qsizetype at = peer_.commands.indexOf(QStringLiteral("D;"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(peer_.overlaps, 0);
    // Polling goes on afterwards.
    const qsizetype sent = peer_.commands.size();
    ASSERT_TRUE(test::WaitFor([&] { return peer_.commands.size() > sent + 2; }, seconds(10)));
}

TEST_F(ControllerLinkTest, SilenceCountsFromTheSendNotFromTheLastReceipt) {
    Make(60000, 200); // a status once a minute: nothing on the wire after the first
    ASSERT_TRUE(test::WaitFor([&] { return !link_->IsCommandInFlight(); }, seconds(5)));
    // The main thread stalls far beyond 3 × `Timeout` with no command on the wire ...
    std::this_thread::sleep_for(milliseconds(1000));
    const qsizetype answered = replies_.size();
    link_->SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor([&] { return replies_.size() > answered; }, seconds(5)));
    // ... and again right after a command went out, while its reply comes in.
    link_->SendCommand(QStringLiteral("B;"));
    std::this_thread::sleep_for(milliseconds(1000));
    ASSERT_TRUE(test::WaitFor([&] { return replies_.contains("B"); }, seconds(5)));
    EXPECT_EQ(lost_, 0);
    EXPECT_EQ(LogLines(QStringLiteral("Keine Antwort seit ")), 0);
    EXPECT_EQ(peer_.connections, 1);
}

// Garbage instead of replies: each status poll ends at `Timeout` and the next one goes
// out (the displays stay live), and three timeouts after the first unanswered poll the
// connection is given up as silent.
TEST_F(ControllerLinkTest, AControllerThatChattersWithoutAnsweringIsPolledOnThenGivenUp) {
    Make(100, 200);
    peer_.script = [](const QByteArray&) { return Peer::Answer{}; };
    // Bytes keep coming, the reply never does.
    QTimer chatter;
    QObject::connect(&chatter, &QTimer::timeout, [&] { peer_.Write("xx"); });
    chatter.start(50);
    const qsizetype sent = peer_.commands.size();
    QElapsedTimer silent;
    silent.start();
    ASSERT_TRUE(test::WaitFor([&] { return peer_.commands.size() > sent; }, seconds(5)));
    ASSERT_TRUE(test::WaitFor([&] { return lost_ > 0; }, seconds(5)));
    EXPECT_GE(silent.elapsed(), 550);
    EXPECT_EQ(LogLines(QStringLiteral("Keine Antwort seit ")), 1);
    EXPECT_GE(late_, 2);
    EXPECT_GT(commands_at_loss_, sent + 1) << "the status was asked for again";
    EXPECT_LE(commands_at_loss_, sent + 4) << "one poll per timeout";
}

TEST_F(ControllerLinkTest, CancelledActionsSendNothingMoreAndSaySo) {
    peer_.script = [](const QByteArray& command) {
        return Peer::Answer{command.left(1) + "#", 100};
    };
    Make(1000, 2000);
    CommandSequence start;
    start.name = QStringLiteral("Aufzeichnung starten");
    start.kind = 2;
    for (int i = 1; i <= 20; ++i)
        start.commands.append(Command{QStringLiteral("C%1;").arg(i), {}});
    start.commands.append(Command{QStringLiteral("S;"), {}});
    int ended = 0;
    start.on_end = [&] { ++ended; };
    ASSERT_TRUE(link_->StartSequence(std::move(start)));
    ASSERT_TRUE(
        test::WaitFor([&] { return peer_.commands.contains(QStringLiteral("C3;")); }, seconds(10)));

    link_->CancelSequences(QStringLiteral("Versuch stoppen"));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(link_->IsSequenceRunning());
    link_->SendCommand(QStringLiteral("A;"));
    ASSERT_TRUE(test::WaitFor([&] { return replies_.contains("A"); }, seconds(10)));
    const qsizetype stop = peer_.commands.indexOf(QStringLiteral("A;"));
    for (qsizetype i = stop + 1; i < peer_.commands.size(); ++i)
        EXPECT_EQ(peer_.commands[i], "Z;");
    EXPECT_FALSE(peer_.commands.contains(QStringLiteral("S;")));
    EXPECT_LE(peer_.commands.count(QStringLiteral("C4;")), 1); // at most the one on the wire
    EXPECT_EQ(LogLines(QStringLiteral("Aufzeichnung starten abgebrochen (Versuch stoppen): ")), 1);
    EXPECT_EQ(peer_.overlaps, 0);
}

TEST_F(ControllerLinkTest, NothingIsQueuedWhileTheLinkIsDown) {
    LinkSettings settings;
    settings.port = QString::number(test::FreeLoopbackPort());
    ControllerLink link(settings, traffic_);
    bool ended = false;
    CommandSequence sequence;
    sequence.commands = {Command{QStringLiteral("A;"), {}}};
    sequence.on_end = [&] { ended = true; };
    EXPECT_FALSE(link.StartSequence(std::move(sequence)));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(link.IsSequenceRunning());
}

} // namespace
} // namespace prx::link
