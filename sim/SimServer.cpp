/*
 * Accepts the station's TCP connection, cuts its bytes into commands and answers each through the
 * handler, letting the fault settings mute, drop, turn into an error, delay, duplicate or prefix
 * the reply. Held replies wait in a queue that a single-shot timer writes, in order, to the
 * current socket. The bench advances toward wall time times speed in budgeted slices, both before
 * each reply and on a tick that runs only during a run. A new or dropped connection clears the
 * read buffer and the reply queue together.
 */
#include "sim/SimServer.h"

#include "sim/ReplyEncoder.h"

#include <QHostAddress>
#include <QTime>
#include <cmath>
#include <cstdio>

namespace prx::sim {

void PrintLine(const QString& line) {
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

SimServer::SimServer(BenchModel& model, double speed, bool verbose, QObject* parent)
    : QObject(parent), model_(model), handler_(model), speed_(speed), verbose_(verbose) {
    wall_.start();
    delay_timer_.setSingleShot(true);
    refuse_timer_.setSingleShot(true);
    connect(&listener_, &QTcpServer::newConnection, this, &SimServer::OnNewConnection);
    connect(&tick_, &QTimer::timeout, this, &SimServer::OnTick);
    connect(&delay_timer_, &QTimer::timeout, this, &SimServer::OnDelayTimer);
    connect(&refuse_timer_, &QTimer::timeout, this, &SimServer::Relisten);
}

bool SimServer::Listen(quint16 port, QString* error) {
    if (!listener_.listen(QHostAddress::LocalHost, port)) {
        if (error) *error = listener_.errorString();
        return false;
    }
    // With port 0 the system picks a port; keeping the actual one lets Port() report it and
    // Relisten reopen that same port.
    port_ = listener_.serverPort();
    UpdateTick();
    return true;
}

double SimServer::BenchNow() const {
    // Example: speed 200 and 0.5 s of wall time give 100 s of bench time.
    return static_cast<double>(wall_.nsecsElapsed()) * 1e-9 * speed_;
}

void SimServer::Log(const QString& text) const {
    if (!verbose_) return;
    PrintLine(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz ")) + text);
}

void SimServer::OnNewConnection() {
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        if (station_) {
            // A controller serves one station; the newer connection wins.
            Log(QStringLiteral("connection replaced"));
            // Cutting the old socket's signals from this first keeps its readyRead and
            // disconnected handlers from running, so it is deleted here instead.
            station_->disconnect(this);
            station_->abort();
            station_->deleteLater();
        }
        station_ = socket;
        // A half-read command or a held reply of the old connection must not reach the new one.
        buffer_.clear();
        delayed_.clear();
        delay_timer_.stop();
        Log(QStringLiteral("station connected from %1:%2")
                .arg(socket->peerAddress().toString())
                .arg(socket->peerPort()));
        connect(socket, &QTcpSocket::readyRead, this, &SimServer::OnStationReadyRead);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            Log(QStringLiteral("station disconnected"));
            socket->deleteLater();
            if (station_ == socket) {
                station_ = nullptr;
                delayed_.clear();
            }
        });
    }
}

void SimServer::OnStationReadyRead() {
    // Handle may drop the connection; the loop below stops once station_ is no longer this socket
    // or it leaves the connected state, leaving the rest of the block unanswered.
    QTcpSocket* socket = station_;
    if (!socket) return;
    buffer_ += socket->readAll();
    // A reply written while this block was read cannot have reached the station before it
    // sent the rest of the block.
    bool reply_owed = false;
    while (station_ == socket && socket->state() == QAbstractSocket::ConnectedState) {
        const auto command = CommandParser::TakeCommand(buffer_);
        if (!command) break;
        // Example: "Z;Z;" arriving in one read counts one overlap, as does any command arriving
        // while a delayed reply is still queued.
        if (reply_owed || !delayed_.empty()) {
            ++overlaps_;
            Log(QStringLiteral("   (sent before the previous reply)"));
        }
        // Handle sits before the ||, so it runs for every command even when a reply is already
        // owed.
        reply_owed = Handle(*command) || reply_owed;
    }
}

bool SimServer::Handle(const SimCommand& command) {
    Log(QStringLiteral("<- ") + QString::fromLatin1(command.text) + QLatin1Char(';'));
    ++commands_;
    if (faults_.TakeDrop()) {
        DropStation(QStringLiteral("drop-after reached"));
        return false;
    }
    if (faults_.IsMuted(command.word)) {
        Log(QStringLiteral("   (muted, no reply)"));
        return false;
    }
    // Brings the bench close to now, within a short budget, so the reply reflects its current
    // state.
    CatchUp(kBeforeReplyNs);
    // A controller that loses a record numbers the next one all the same: the station
    // sees the gap in the running numbers.
    if (command.word == "D" && model_.PendingRecords() > 1 && faults_.TakeLostRecord())
        Log(QStringLiteral("   (record lost: ") + QString::fromLatin1(handler_.Answer(command)) +
            QLatin1Char(')'));
    QByteArray reply;
    if (const int error = faults_.ErrorFor(command.word)) {
        reply = ErrorReply(command.ReplyLetter(), error);
    } else {
        reply = handler_.Answer(command);
    }
    faults_.CountReply();
    const int delay = faults_.DelayFor(command.word);
    // Stray bytes go in front of the reply in the same send, sharing its delay.
    Send(faults_.TakeStray() + reply, delay);
    // A reply delivered twice (a controller that repeats itself, a network that does).
    if (command.word == "D" && reply.size() > 3 && reply[1] != 'E')
        if (const std::optional<int> copy_after = faults_.TakeRepeat()) {
            Log(QStringLiteral("   (reply sent twice)"));
            Send(reply, delay + *copy_after);
        }
    UpdateTick();
    return true;
}

void SimServer::Send(const QByteArray& bytes, int delay_ms) {
    if (delay_ms <= 0 && delayed_.empty()) {
        Write(bytes);
        return;
    }
    // Replies keep their order: a reply never overtakes one held back before it.
    qint64 due = wall_.elapsed() + std::max(0, delay_ms);
    // Example: at 1000 ms with a 200 ms delay the reply is due at 1200, or at the last held
    // reply's due time if that is later.
    if (!delayed_.empty()) due = std::max(due, delayed_.back().due_ms);
    delayed_.push_back({due, bytes});
    // With the timer idle this writes whatever is already due and arms the timer for the rest.
    if (!delay_timer_.isActive()) OnDelayTimer();
}

void SimServer::OnDelayTimer() {
    const qint64 now = wall_.elapsed();
    while (!delayed_.empty() && delayed_.front().due_ms <= now) {
        const QByteArray bytes = delayed_.front().bytes;
        delayed_.pop_front();
        Write(bytes);
    }
    if (!delayed_.empty()) {
        delay_timer_.start(static_cast<int>(delayed_.front().due_ms - now));
    }
}

void SimServer::Write(const QByteArray& bytes) {
    // Without a connected station the bytes are discarded, so replies still held when the station
    // goes are lost.
    if (!station_ || station_->state() != QAbstractSocket::ConnectedState) return;
    station_->write(bytes);
    Log(QStringLiteral("-> ") + QString::fromLatin1(bytes));
}

void SimServer::DropStation(const QString& why) {
    if (!station_) return;
    Log(QStringLiteral("dropping the station connection: ") + why);
    // station_ stays set until its disconnected signal clears it; disconnectFromHost lets bytes
    // already written go out before closing.
    buffer_.clear();
    delayed_.clear();
    delay_timer_.stop();
    station_->disconnectFromHost();
}

void SimServer::Refuse(int ms) {
    Log(QStringLiteral("refusing connections for %1 ms").arg(ms));
    listener_.close();
    refuse_timer_.start(ms);
}

void SimServer::Relisten() {
    if (listener_.isListening()) return;
    if (!listener_.listen(QHostAddress::LocalHost, port_)) {
        Log(QStringLiteral("cannot listen again: ") + listener_.errorString());
        refuse_timer_.start(200);
        return;
    }
    Log(QStringLiteral("accepting connections again"));
}

void SimServer::OnTick() {
    CatchUp(kSliceNs);
    UpdateTick();
}

void SimServer::CatchUp(qint64 budget_ns) {
    // A step (one cycle measured, or a stretch of cycles that record nothing) of a full
    // bench takes some ten microseconds; the clock is read every few steps.
    constexpr int kStepsBetweenLooks = 4;
    QElapsedTimer spent;
    spent.start();
    // The target is read once, so the loop catches up to a fixed time rather than chasing the
    // moving clock.
    const double target = BenchNow();
    do {
        // Each call runs at most four steps; the do-while makes at least one call even when the
        // budget is already spent.
        model_.AdvanceTo(target, kStepsBetweenLooks);
    } while (model_.Lagging() && spent.nsecsElapsed() < budget_ns);
}

void SimServer::UpdateTick() {
    // No run, nothing to advance: the timer rests and the idle simulator costs nothing.
    // A bench behind its clock catches up in chunks, returning to the event loop between
    // them so the station's commands are still answered promptly.
    if (!model_.IsRunning()) {
        tick_.stop();
    } else if (model_.Lagging()) {
        tick_.start(0);
    } else if (!tick_.isActive() || tick_.interval() != kTickMs) {
        tick_.start(kTickMs);
    }
}

QString SimServer::LifeAnswer(int position) const {
    auto line = [this](int p) {
        const DeviceLife& life = model_.Life(p);
        return QStringLiteral("pos=%1 nf=%2 mode=%3")
            .arg(p)
            .arg(life.Nf())
            .arg(FailureModeName(life.Mode()));
    };
    const LifeSettings& settings = model_.LifeConfig();
    if (!settings.ageing) return QStringLiteral("error ageing is off (--no-ageing)");
    if (position > 0) return QStringLiteral("ok ") + line(position);
    QString answer = QStringLiteral("beta=%1 eta=%2\n")
                         .arg(settings.beta)
                         .arg(static_cast<qint64>(std::llround(settings.eta)));
    for (int p = 1; p <= kPositions; ++p)
        answer += line(p) + QLatin1Char('\n');
    return answer + QStringLiteral("ok");
}

QString SimServer::Apply(const ControlCommand& command) {
    using Verb = ControlCommand::Verb;
    // Fault instructions end here, answered with the fault settings, without advancing the bench.
    if (faults_.Apply(command)) return QStringLiteral("ok ") + faults_.Describe();
    // Other instructions advance the bench first, so their effect and the status line apply to the
    // bench at now.
    CatchUp(kSliceNs);
    switch (command.verb) {
    case Verb::Drop:
        if (!station_) return QStringLiteral("ok no station connected");
        DropStation(QStringLiteral("control"));
        return QStringLiteral("ok");
    case Verb::Refuse:
        Refuse(command.number);
        return QStringLiteral("ok");
    case Verb::Fail:
        model_.RaisePlantFault(command.number);
        break;
    case Verb::Recover:
        model_.ClearPlantFault();
        break;
    case Verb::StopPosition:
        if (const int error = model_.StopPosition(command.number, command.error))
            return QStringLiteral("error %1: position %2 is not recording")
                .arg(error)
                .arg(command.number);
        break;
    case Verb::Help:
        return ControlCommand::HelpText() + QStringLiteral("ok");
    case Verb::Life:
        return LifeAnswer(command.number);
    default:
        break;
    }
    UpdateTick();
    return QStringLiteral("ok %1 connected=%2 listening=%3 overlaps=%4 commands=%5 %6")
        .arg(model_.Describe())
        .arg(station_ ? 1 : 0)
        .arg(listener_.isListening() ? 1 : 0)
        .arg(overlaps_)
        .arg(commands_)
        .arg(faults_.Describe());
}

} // namespace prx::sim
