#include "link/ControllerLink.h"

#include "link/CommandBuilders.h"
#include "link/Framing.h"
#include "link/OutageLog.h"
#include "link/SocketKeepAlive.h"

#include <QEventLoop>

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>

namespace prx::link {

namespace {

constexpr quint16 kDefaultPort = 1209;

quint16 PortNumber(const QString& text) {
    bool ok = false;
    const quint16 port = text.trimmed().toUShort(&ok);
    return ok && port != 0 ? port : kDefaultPort;
}

bool IsConnecting(QAbstractSocket::SocketState state) {
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

// Clears the busy flag when the handling of a received block ends, however it ends.
class BusyGuard {
public:
    explicit BusyGuard(ControllerLink& link) : link_(link) { link_.SetBusy(true); }
    ~BusyGuard() { link_.SetBusy(false); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    ControllerLink& link_;
};

} // namespace

QString SocketStateName(QAbstractSocket::SocketState state) {
    switch (state) {
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        return QStringLiteral("Closed");
    case QAbstractSocket::HostLookupState:
        return QStringLiteral("Resolving");
    case QAbstractSocket::BoundState:
        return QStringLiteral("Resolved");
    case QAbstractSocket::ConnectingState:
        return QStringLiteral("Connecting");
    case QAbstractSocket::ConnectedState:
        return QStringLiteral("Connected");
    case QAbstractSocket::ListeningState:
        return QStringLiteral("Listening");
    }
    return QStringLiteral("Closed");
}

QString ClientStateName(QAbstractSocket::SocketState state) {
    if (IsConnecting(state)) return QStringLiteral("Connecting");
    if (state == QAbstractSocket::ConnectedState) return QStringLiteral("Connected");
    return QStringLiteral("Closed");
}

ControllerLink::ControllerLink(LinkSettings settings, TrafficLog& traffic, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), traffic_(traffic),
      socket_(new QTcpSocket(this)), now_([] { return QDateTime::currentDateTime(); }) {
    poll_timer_.setSingleShot(true);
    connect(&poll_timer_, &QTimer::timeout, this, &ControllerLink::OnTick);
    connect(socket_, &QTcpSocket::readyRead, this, &ControllerLink::OnReadyRead);
    connect(socket_, &QTcpSocket::stateChanged, this, &ControllerLink::OnSocketStateChanged);
    connect(socket_, &QTcpSocket::connected, this, &ControllerLink::OnConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &ControllerLink::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &ControllerLink::OnErrorOccurred);
    last_receipt_.start();
    link_clock_.start();
    receipt_watchdog_.setSingleShot(true);
    connect(&receipt_watchdog_, &QTimer::timeout, this, &ControllerLink::OnReceiptWatchdog);

    traffic_.Write(TrafficMark::Note, QStringLiteral("IPAdr ") + settings_.host);
    traffic_.Write(TrafficMark::Note, QStringLiteral("Port  ") + settings_.port);
}

ControllerLink::~ControllerLink() {
    // No handler may run into a half-destroyed link.
    socket_->disconnect(this);
    socket_->abort();
}

void ControllerLink::Start() {
    if (started_ || closing_) return;
    started_ = true;
    poll_timer_.start(kTickMs);
}

void ControllerLink::FinishCommandInFlight() {
    if (closing_) return;
    // A cycle record the controller has handed out is gone from it: the station that asked
    // for it takes it in before it closes, or it is lost for good.
    poll_timer_.stop();
    const qint64 timeout = std::max(settings_.reply_timeout_ms, 0);
    while (!closing_ && IsLinkUp() && state_.awaiting_reply) {
        const qint64 left = timeout - command_sent_.elapsed();
        if (left <= 0) break;
        WaitForPendingReply(left);
    }
    poll_timer_.stop();
}

void ControllerLink::BeginClosing() {
    closing_ = true;
    poll_timer_.stop();
    receipt_watchdog_.stop();
    emit WaitMayEnd();
}

void ControllerLink::CloseAndWait() {
    poll_timer_.stop();
    if (socket_->state() == QAbstractSocket::UnconnectedState) return;
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(socket_, &QTcpSocket::stateChanged, &loop,
                [&loop](QAbstractSocket::SocketState state) {
                    if (state == QAbstractSocket::UnconnectedState) loop.quit();
                });
        // A controller that never acknowledges the close must not keep the station from
        // ending.
        limit.start(std::max(settings_.reply_timeout_ms, kTickMs));
        loop.exec();
    }
    if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->abort();
}

bool ControllerLink::IsLinkUp() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void ControllerLink::SendCommand(const QString& text) {
    QElapsedTimer waiting;
    waiting.start();
    const qint64 timeout = std::max(settings_.reply_timeout_ms, 0);
    // The condition is checked again after every wake-up: a poll tick that ran inside this
    // wait may have put its own command on the wire with the very reply this wait was
    // woken by, and that command's reply is awaited now. So this command goes out only when
    // no reply is awaited at all, or when this send and the command in flight have both
    // waited the reply timeout.
    for (;;) {
        if (closing_ || !IsLinkUp()) return;
        if (!state_.awaiting_reply) break;
        const qint64 left =
            std::max(timeout - waiting.elapsed(), timeout - command_sent_.elapsed());
        if (left <= 0) {
            emit ReplyTimedOut();
            if (closing_ || !IsLinkUp()) return;
            break;
        }
        WaitForPendingReply(left);
    }
    SendRaw(text);
}

void ControllerLink::WaitForPendingReply(qint64 limit_ms) {
    const auto wait_over = [this] { return !state_.awaiting_reply || closing_ || !IsLinkUp(); };
    if (wait_over()) return;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ControllerLink::WaitMayEnd, &loop, [&] {
        if (wait_over()) loop.quit();
    });
    deadline.start(static_cast<int>(std::clamp<qint64>(limit_ms, 1, INT_MAX)));
    loop.exec();
}

bool ControllerLink::SendRaw(const QString& text) {
    if (closing_ || !IsLinkUp()) return false;
    const QByteArray bytes = text.toLatin1();
    if (socket_->write(bytes) != bytes.size()) return false;
    command_sent_.start();
    traffic_.Write(TrafficMark::Out, text);
    NoteCommandSent(state_, text);
    ArmReceiptWatchdog();
    return true;
}

qint64 ControllerLink::SilenceLimitMs() const {
    return 3 * static_cast<qint64>(std::max(settings_.reply_timeout_ms, kTickMs));
}

void ControllerLink::ArmReceiptWatchdog() {
    if (receipt_watchdog_.isActive()) return;
    const qint64 left = SilenceLimitMs() - last_receipt_.elapsed();
    receipt_watchdog_.start(static_cast<int>(std::clamp<qint64>(left, 0, INT_MAX)));
}

void ControllerLink::OnReceiptWatchdog() {
    // Armed by a command sent and stopped by any received block: firing means silence.
    if (closing_ || !IsLinkUp()) return;
    const qint64 silent = last_receipt_.elapsed();
    if (silent < SilenceLimitMs()) {
        ArmReceiptWatchdog();
        return;
    }
    // Commands went out and nothing at all came back: a controller that vanished without
    // closing (cable pulled, power lost) looks exactly like this. It is treated as the
    // closed connection it is; the next tick connects afresh.
    traffic_.Write(
        TrafficMark::Socket,
        QStringLiteral("Keine Antwort seit %1 ms: Verbindung wird getrennt").arg(silent));
    lost_by_watchdog_ = true;
    socket_->abort();
    // The socket reports the end of a connection it aborts itself only on some platforms.
    if (lost_by_watchdog_) OnDisconnected();
}

void ControllerLink::OnTick() {
    poll_timer_.stop();
    if (closing_) return;
    in_tick_ = true;
    try {
        if (IsLinkUp() && !busy_) PollStep();
        if (!IsLinkUp()) ConnectStep();
    } catch (...) {
        // A failing poll must not stop the heartbeat; the next tick tries again.
    }
    in_tick_ = false;
    emit TickFinished();
    if (!closing_) poll_timer_.start(kTickMs);
}

void ControllerLink::PollStep() {
    const bool status_due = requests_.poll_at_once || !last_status_.isValid() ||
                            last_status_.elapsed() > settings_.status_period_ms;
    if (status_due) {
        last_status_.start();
        if (!requests_.data_request) SendCommand(StatusPollCommand());
    }
    if (requests_.clock_sync_request) {
        requests_.clock_sync_request = false;
        SendCommand(SetClockCommand(now_()));
    }
    if (requests_.data_request) {
        requests_.data_request = false;
        SendCommand(FetchRecordCommand());
    }
    if (requests_.calibration_request) SendCommand(FetchCalibrationCommand());
}

void ControllerLink::ConnectStep() {
    const QAbstractSocket::SocketState state = socket_->state();
    if (IsConnecting(state)) {
        // An attempt is under way. Only one that hangs (a controller that swallows the
        // handshake) is given up, so the next tick can start afresh.
        if (connect_attempt_.isValid() &&
            connect_attempt_.elapsed() <= std::max(settings_.reply_timeout_ms, kTickMs))
            return;
        socket_->abort();
    } else if (state != QAbstractSocket::UnconnectedState) {
        return;
    }
    if (const std::optional<QString> summary = outage_.SummaryDue(
            link_clock_.elapsed(), settings_.host + QLatin1Char(':') + settings_.port))
        traffic_.Write(TrafficMark::Socket, *summary);
    outage_.AttemptStarted(link_clock_.elapsed());
    connected_in_attempt_ = false;
    connect_attempt_.start();
    socket_->connectToHost(settings_.host, PortNumber(settings_.port));
}

void ControllerLink::OnReadyRead() {
    if (closing_) return;
    {
        BusyGuard busy(*this);
        const QByteArray bytes = socket_->readAll();
        last_receipt_.start();
        receipt_watchdog_.stop();
        traffic_.Write(TrafficMark::In, QString::fromLatin1(bytes));
        if (!bytes.isEmpty()) AppendReceived(state_, bytes);
        try {
            emit BlockReceived();
        } catch (...) {
            // The block is in the log already; the next poll carries on.
        }
    }
    emit WaitMayEnd();
}

void ControllerLink::OnSocketStateChanged(QAbstractSocket::SocketState state) {
    // Deep in an outage the attempts go unlogged; the summary line counts them.
    if (!outage_.Detailed() && state != QAbstractSocket::ConnectedState) {
        client_state_ = state;
        return;
    }
    traffic_.Write(TrafficMark::Socket, QStringLiteral("Socket ") +
                                            QString::number(socket_->socketDescriptor()) +
                                            QLatin1Char(' ') + SocketStateName(state));
    const QString client = ClientStateName(state);
    if (client != ClientStateName(client_state_))
        traffic_.Write(TrafficMark::Socket, QStringLiteral("TCP ") + client);
    client_state_ = state;
}

void ControllerLink::OnConnected() {
    connected_in_attempt_ = true;
    outage_.Connected();
    if (closing_) return;
    EnableKeepAlive(*socket_, SilenceLimitMs(), SilenceLimitMs());
    last_receipt_.start();
    emit Connected();
}

void ControllerLink::OnDisconnected() {
    lost_by_watchdog_ = false;
    receipt_watchdog_.stop();
    last_receipt_.start();
    if (!in_tick_) poll_timer_.stop();
    // Nothing sent over the old connection can be answered any more, and a half reply left
    // in the buffer would be glued to the first reply of the next connection.
    state_.receive_buffer.clear();
    state_.pending_letter.reset();
    state_.awaiting_reply = false;
    if (!closing_) {
        emit ConnectionLost();
        if (!in_tick_) poll_timer_.start(kTickMs);
    }
    emit WaitMayEnd();
}

void ControllerLink::OnErrorOccurred(QAbstractSocket::SocketError /*error*/) {
    if (!connected_in_attempt_) {
        if (!outage_.Detailed()) return;
        traffic_.Write(TrafficMark::Socket,
                       QStringLiteral("Connection failed : ") + socket_->errorString());
        return;
    }
    if (closing_) return;
    traffic_.Write(TrafficMark::Socket, socket_->errorString());
    emit RefreshWanted();
}

} // namespace prx::link
