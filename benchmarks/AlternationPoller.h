#pragma once
// The anchor of bench_catchup: the station's former poll cycle, kept here to be measured
// against. Every 100 ms tick (counted from the end of the last) it asks for the status
// when it is due, then for one record when the last status said one waits; a send waits
// for the previous reply on a nested event loop. After a record the status is asked for
// at once, so status and record strictly alternate. Replies go to the real station
// handling and record processing; only the polling is the old one.

#include "bench/Station.h"
#include "link/CommandBuilders.h"
#include "link/Framing.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace prx::benchmarks {

class AlternationPoller : public QObject {
public:
    static constexpr int kTickMs = 100;

    // `station` is not started: it only interprets the replies this poller receives.
    AlternationPoller(bench::Station& station, quint16 port, int status_period_ms)
        : station_(station), status_period_ms_(status_period_ms) {
        tick_.setSingleShot(true);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] { OnTick(); });
        QObject::connect(&socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.waitForConnected(5000);
        tick_.start(kTickMs);
    }

    bool IsUp() const { return socket_.state() == QAbstractSocket::ConnectedState; }

private:
    void OnTick() {
        if (IsUp()) {
            const bool status_due = requests_.poll_at_once || !last_status_.isValid() ||
                                    last_status_.elapsed() > status_period_ms_;
            if (status_due) {
                last_status_.start();
                if (!requests_.data_request) SendCommand(link::StatusPollCommand());
            }
            if (requests_.data_request) {
                requests_.data_request = false;
                SendCommand(link::FetchRecordCommand());
            }
        }
        tick_.start(kTickMs);
    }

    // The waiting send: out only when no reply is awaited, however many waits are nested.
    void SendCommand(const QString& text) {
        while (state_.awaiting_reply && IsUp()) {
            QEventLoop loop;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            const QMetaObject::Connection done = QObject::connect(
                &socket_, &QTcpSocket::readyRead, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            limit.start(5000);
            loop.exec();
            QObject::disconnect(done);
        }
        socket_.write(text.toLatin1());
        link::NoteCommandSent(state_, text);
    }

    void OnReadyRead() {
        link::AppendReceived(state_, socket_.readAll());
        const std::optional<link::Reply> reply = link::ExtractReply(state_);
        if (!reply) return;
        station_.DispatchReply(*reply);
        // What the former reply handling asked of the poll cycle.
        const link::PollRequests& asked = station_.Link().Requests();
        if (reply->letter == u'Z') {
            requests_.data_request = asked.data_request;
            requests_.poll_at_once = false;
            last_status_.start();
        } else if (reply->letter == u'D') {
            requests_.data_request = false;
            requests_.poll_at_once = true;
        }
    }

    bench::Station& station_;
    int status_period_ms_;
    QTcpSocket socket_;
    QTimer tick_;
    link::LinkState state_;
    link::PollRequests requests_;
    QElapsedTimer last_status_;
};

} // namespace prx::benchmarks
