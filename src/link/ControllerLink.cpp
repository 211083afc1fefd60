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

// Sets the busy flags while a received block is handled and clears them however the
// handling ends.
class BusyGuard {
public:
    BusyGuard(ControllerLink& link, bool& in_reply) : link_(link), in_reply_(in_reply) {
        link_.SetBusy(true);
        in_reply_ = true;
    }
    ~BusyGuard() {
        link_.SetBusy(false);
        in_reply_ = false;
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    ControllerLink& link_;
    bool& in_reply_;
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
    due_timer_.setSingleShot(true);
    connect(&due_timer_, &QTimer::timeout, this, &ControllerLink::Pump);
    late_timer_.setSingleShot(true);
    connect(&late_timer_, &QTimer::timeout, this, &ControllerLink::OnReplyLate);
    reply_watchdog_.setSingleShot(true);
    connect(&reply_watchdog_, &QTimer::timeout, this, &ControllerLink::OnReplyWatchdog);
    connect(socket_, &QTcpSocket::readyRead, this, &ControllerLink::OnReadyRead);
    connect(socket_, &QTcpSocket::stateChanged, this, &ControllerLink::OnSocketStateChanged);
    connect(socket_, &QTcpSocket::connected, this, &ControllerLink::OnConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &ControllerLink::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &ControllerLink::OnErrorOccurred);
    last_receipt_.start();
    link_clock_.start();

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
    finishing_ = true;
    poll_timer_.stop();
    due_timer_.stop();
    const qint64 timeout = ReplyTimeoutMs();
    const auto settled = [this] { return closing_ || !IsLinkUp() || !in_flight_; };
    if (settled()) return;
    const qint64 left = timeout - command_sent_.elapsed();
    if (left <= 0) return;
    // The close has a deadline: a local loop until the reply is in or the time is up.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &ControllerLink::CommandSettled, &loop, [&] {
        if (settled()) loop.quit();
    });
    deadline.start(static_cast<int>(std::clamp<qint64>(left, 1, INT_MAX)));
    loop.exec();
}

void ControllerLink::BeginClosing() {
    closing_ = true;
    poll_timer_.stop();
    due_timer_.stop();
    late_timer_.stop();
    reply_watchdog_.stop();
    emit CommandSettled();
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

// ---- the queue ----

void ControllerLink::SendCommand(const QString& text) {
    CommandSequence sequence;
    sequence.name = text;
    sequence.commands = {Command{text, {}}};
    StartSequence(std::move(sequence));
}

bool ControllerLink::StartSequence(CommandSequence sequence) {
    if (closing_ || finishing_ || !IsLinkUp() || sequence.commands.isEmpty()) {
        if (sequence.on_end) sequence.on_end();
        return false;
    }
    queue_.Add(std::move(sequence));
    emit SequencesChanged();
    Pump();
    return true;
}

void ControllerLink::CancelSequences(const QString& by) {
    if (queue_.IsEmpty()) return;
    DropSequences(by);
    emit SequencesChanged();
}

void ControllerLink::EndSequence(const CommandQueue::Ended& ended, const QString& why) {
    if (ended.unsent > 0 && !why.isEmpty() && !closing_)
        traffic_.Write(
            TrafficMark::Note,
            QStringLiteral("%1 abgebrochen (%2): %3 %4 nicht gesendet")
                .arg(ended.name, why)
                .arg(ended.unsent)
                .arg(ended.unsent == 1 ? QStringLiteral("Befehl") : QStringLiteral("Befehle")));
    if (ended.on_end) ended.on_end();
    if (ended.unsent > 0 && !why.isEmpty() && !closing_)
        emit SequenceCutShort(ended.name, ended.kind, ended.sent_commands, ended.unsent_commands,
                              why);
}

void ControllerLink::DropSequences(const QString& why) {
    for (const CommandQueue::Ended& ended : queue_.Clear())
        EndSequence(ended, why);
}

void ControllerLink::Pump() {
    due_timer_.stop();
    if (closing_ || finishing_ || busy_ || in_reply_ || in_flight_ || !IsLinkUp()) return;
    PollInputs in;
    in.requests = requests_;
    if (last_status_.isValid()) in.status_age_ms = last_status_.elapsed();
    in.status_period_ms = settings_.status_period_ms;
    in.calibration_asked = calibration_asked_;
    in.round_trip_ms = round_trip_ms_;
    in.sequence_waiting = queue_.HasCommand();

    using Kind = NextCommand::Kind;
    const NextCommand next = ChooseNextCommand(in);
    switch (next.kind) {
    case Kind::None:
        if (next.due_in_ms >= 0)
            due_timer_.start(static_cast<int>(std::clamp<qint64>(next.due_in_ms, 1, INT_MAX)));
        return;
    case Kind::Status:
        last_status_.start();
        // What a status reply means for the polling itself; the station takes the rest.
        SendRaw({StatusPollCommand(),
                 [this](const Reply& reply) {
                     if (reply.error == ReplyError::None) calibration_asked_ = false;
                 }},
                0);
        return;
    case Kind::Clock:
        requests_.clock_sync_request = false;
        SendRaw({SetClockCommand(now_()), {}}, 0);
        return;
    case Kind::Calibration:
        calibration_asked_ = true;
        SendRaw({FetchCalibrationCommand(), {}}, 0);
        return;
    case Kind::Record:
        requests_.data_request = false;
        SendRaw({FetchRecordCommand(), {}}, 0);
        return;
    case Kind::Sequence: {
        CommandQueue::Taken taken = queue_.TakeCommand();
        const int id = taken.sequence_id;
        if (!SendRaw(std::move(taken.command), id)) {
            // The socket did not take it: the action cannot go on as the bench expects.
            if (const auto ended = queue_.CommandSettled(id)) EndSequence(*ended, {});
            DropSequences(QStringLiteral("Schreibfehler"));
            emit SequencesChanged();
        }
        return;
    }
    }
}

bool ControllerLink::SendRaw(Command command, int sequence_id) {
    const QByteArray bytes = command.text.toLatin1();
    if (socket_->write(bytes) != bytes.size()) return false;
    // Onto the wire now, not when the event loop next runs.
    socket_->flush();
    traffic_.Write(TrafficMark::Out, command.text);
    LogStrays(NoteCommandSent(state_, command.text));
    in_flight_ = InFlight{std::move(command), sequence_id};
    command_sent_.start();
    late_timer_.start(static_cast<int>(std::min<qint64>(ReplyTimeoutMs(), INT_MAX)));
    if (!unanswered_) {
        silence_.start();
        silence_grace_ = false;
        reply_watchdog_.start(static_cast<int>(std::min<qint64>(SilenceLimitMs(), INT_MAX)));
    }
    return true;
}

void ControllerLink::LogStrays(const QByteArray& stale) {
    for (const QByteArray& frame : stale.split('#')) {
        const QByteArray text = frame.trimmed();
        if (text.isEmpty()) continue;
        if (stray_kinds_.contains(text[0])) continue;
        stray_kinds_.insert(text[0]);
        traffic_.Write(TrafficMark::Note, QStringLiteral("Ohne Befehl empfangen, verworfen: ") +
                                              QString::fromLatin1(text.left(60)));
    }
}

void ControllerLink::TakeReply() {
    std::optional<Reply> reply;
    while ((reply = ExtractReply(state_))) {
        if (!reply_check_ || reply_check_(*reply)) break;
        // A copy of what the station already holds: never the reply to this command.
        traffic_.Write(TrafficMark::Note, QStringLiteral("Doppelt empfangen, verworfen: ") +
                                              reply->letter + reply->payload.left(60));
        AwaitAgain(state_, reply->letter);
    }
    if (!reply) return;
    // One command is on the wire: the reply is that command's, however late it comes.
    std::optional<InFlight> done = std::move(in_flight_);
    in_flight_.reset();
    if (done) round_trip_ms_ = command_sent_.elapsed();
    late_timer_.stop();
    reply_watchdog_.stop();
    unanswered_ = false;
    try {
        emit ReplyReceived(*reply);
        if (done && done->command.on_reply) done->command.on_reply(*reply);
    } catch (...) {
        // The block is in the log already; the next command goes out all the same.
    }
    if (done && done->sequence_id != 0) {
        if (const auto ended = queue_.CommandSettled(done->sequence_id)) {
            EndSequence(*ended, {});
            emit SequencesChanged();
        }
    }
}

// ---- timing of the command on the wire ----

qint64 ControllerLink::ReplyTimeoutMs() const {
    return std::max(settings_.reply_timeout_ms, 0);
}

qint64 ControllerLink::SilenceLimitMs() const {
    return 3 * static_cast<qint64>(std::max(settings_.reply_timeout_ms, kTickMs));
}

bool ControllerLink::GraceAfterStall(qint64 since_ms, qint64 due_ms, bool& grace, QTimer& timer) {
    if (grace || since_ms - due_ms <= 2 * kTickMs) return false;
    grace = true;
    timer.start(kTickMs);
    return true;
}

void ControllerLink::OnReplyLate() {
    if (!in_flight_ || in_flight_->late || closing_) return;
    if (GraceAfterStall(command_sent_.elapsed(), ReplyTimeoutMs(), in_flight_->late_grace,
                        late_timer_))
        return;
    in_flight_->late = true;
    emit ReplyTimedOut();
    // A status poll that got nothing usable (silence, garbage, a foreign frame) ends here:
    // the displays must not freeze until the silence watchdog's three timeouts. Its reply,
    // should it still come, is discarded when the next command goes out or fits the next
    // status poll. A record request waits on: its record is already handed out.
    if (!in_flight_ || in_flight_->sequence_id != 0 || !in_flight_->command.text.startsWith(u'Z'))
        return;
    in_flight_.reset();
    state_.pending_letter.reset();
    state_.awaiting_reply = false;
    late_timer_.stop();
    // The silence watchdog keeps counting: a controller that never answers is given up
    // after its three timeouts all the same.
    unanswered_ = true;
    emit CommandSettled();
    Pump();
}

void ControllerLink::OnReplyWatchdog() {
    if ((!in_flight_ && !unanswered_) || closing_ || !IsLinkUp()) return;
    if (GraceAfterStall(silence_.elapsed(), SilenceLimitMs(), silence_grace_, reply_watchdog_))
        return;
    // A command went out and its reply has not come in three reply timeouts: a controller
    // that vanished without closing (cable pulled, power lost) or one that chatters without
    // answering looks exactly like this. It is treated as the closed connection it is; the
    // next tick connects afresh.
    traffic_.Write(TrafficMark::Socket,
                   QStringLiteral("Keine Antwort seit %1 ms: Verbindung wird getrennt")
                       .arg(command_sent_.elapsed()));
    lost_by_watchdog_ = true;
    socket_->abort();
    // The socket reports the end of a connection it aborts itself only on some platforms.
    if (lost_by_watchdog_) OnDisconnected();
}

// ---- the poll tick and the connection ----

void ControllerLink::OnTick() {
    poll_timer_.stop();
    if (closing_) return;
    in_tick_ = true;
    try {
        if (IsLinkUp()) Pump();
        if (!IsLinkUp()) ConnectStep();
    } catch (...) {
        // A failing poll must not stop the heartbeat; the next tick tries again.
    }
    in_tick_ = false;
    emit TickFinished();
    if (!closing_) poll_timer_.start(kTickMs);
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
        BusyGuard busy(*this, in_reply_);
        const QByteArray bytes = socket_->readAll();
        last_receipt_.start();
        traffic_.Write(TrafficMark::In, QString::fromLatin1(bytes));
        if (!bytes.isEmpty()) AppendReceived(state_, bytes);
        TakeReply();
        try {
            emit BlockReceived();
        } catch (...) {
            // The block is in the log already; the next poll carries on.
        }
    }
    emit CommandSettled();
    Pump();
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
    stray_kinds_.clear();
    outage_.Connected();
    if (closing_) return;
    EnableKeepAlive(*socket_, SilenceLimitMs(), SilenceLimitMs());
    last_receipt_.start();
    emit Connected();
    Pump();
}

void ControllerLink::OnDisconnected() {
    lost_by_watchdog_ = false;
    late_timer_.stop();
    reply_watchdog_.stop();
    due_timer_.stop();
    last_receipt_.start();
    if (!in_tick_) poll_timer_.stop();
    // Nothing sent over the old connection can be answered any more, and a half reply left
    // in the buffer would be glued to the first reply of the next connection.
    state_.receive_buffer.clear();
    state_.pending_letter.reset();
    state_.awaiting_reply = false;
    in_flight_.reset();
    unanswered_ = false;
    calibration_asked_ = false;
    if (!queue_.IsEmpty()) {
        // An action half sent over a lost connection is not resumed on the next one.
        DropSequences(QStringLiteral("Verbindung getrennt"));
        emit SequencesChanged();
    }
    if (!closing_) {
        emit ConnectionLost();
        if (!in_tick_) poll_timer_.start(kTickMs);
    }
    emit CommandSettled();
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
