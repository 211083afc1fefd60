#pragma once
// The one TCP connection to the bench controller, run as a command queue. The wire carries
// one command at a time, always: the link sends the next command only when the reply to
// the previous one has arrived (or the connection closed), and decides which command that
// is at that moment (NextCommand.h): a command of the operator action that runs, or a
// poll — the status every `Frequenz_Z` ms, cycle records and calibration points while the
// controller has them, the clock when it drifts. Nothing waits inside a send.
//
// A reply that does not come within `Timeout` is reported late ("Timeout") and still
// awaited: with one command on the wire it can only be that command's reply, and a record
// the controller has handed out is taken in when it comes. A controller that has not
// answered 3 × `Timeout` after the command went out counts as lost (a pulled cable, a hung
// controller), like one that closed. While the link is down every 100 ms tick starts a new
// connection attempt.
//
// The link knows the wire, not the bench: replies, connection events and the end of every
// tick are signalled, and the station (connected directly, so the handlers run
// synchronously) interprets them and repaints.

#include "link/Command.h"
#include "link/CommandQueue.h"
#include "link/Framing.h"
#include "link/LinkSettings.h"
#include "link/LinkState.h"
#include "link/NextCommand.h"
#include "link/OutageLog.h"
#include "link/TrafficLog.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <optional>

namespace prx::link {

// State names as the traffic log writes them.
QString SocketStateName(QAbstractSocket::SocketState state);
QString ClientStateName(QAbstractSocket::SocketState state);

class ControllerLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    ControllerLink(LinkSettings settings, TrafficLog& traffic, QObject* parent = nullptr);
    ~ControllerLink() override;

    const LinkSettings& Settings() const { return settings_; }

    // Starts the poll timer; the first tick opens the connection.
    void Start();
    // Before the station closes: no new command goes out, and the reply to the command on
    // the wire is still taken in (for at most what is left of its reply timeout).
    void FinishCommandInFlight();
    // Sets the closing flag: from now on nothing is sent, parsed or polled.
    void BeginClosing();
    // Closes the connection and waits until the socket reports it closed, at most the
    // reply timeout; then the socket is aborted.
    void CloseAndWait();
    bool IsClosing() const { return closing_; }

    bool IsLinkUp() const;

    // `SendCommand`: queues one command as an action of its own; it goes out when the wire
    // is free. Dropped while the link is down or closing.
    void SendCommand(const QString& text);
    // Queues an operator action's commands; they go out in order, polls do not split them
    // (see NextCommand.h). False when the link is down or closing: nothing is sent and
    // `on_end` runs at once.
    bool StartSequence(CommandSequence sequence);
    // Stop and log-off: what is left of every queued action is dropped (the command on the
    // wire still gets its reply) and the log says so, naming the operator's action `by`.
    void CancelSequences(const QString& by);
    bool IsSequenceRunning() const { return !queue_.IsEmpty(); }
    // The tag of the action whose commands go out now.
    std::optional<int> RunningSequenceKind() const { return queue_.RunningKind(); }
    // A command is on the wire and its reply not taken yet.
    bool IsCommandInFlight() const { return in_flight_.has_value(); }

    // Parser state shared with the reply handling.
    LinkState& State() { return state_; }
    const LinkState& State() const { return state_; }

    PollRequests& Requests() { return requests_; }
    const PollRequests& Requests() const { return requests_; }
    // The requests changed outside a reply (the store worker has the last record): what is
    // due goes out now instead of at the next poll tick.
    void RequestsChanged() { Pump(); }

    // Set while a received block is handled; nothing is sent meanwhile.
    bool IsBusy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // Time of the last status: set when a status poll goes out, when a status reply
    // arrives, and at the end of an operator action.
    void MarkStatusTime() { last_status_.start(); }
    // Time of last receipt: connect, close and every received block.
    qint64 MsSinceReceipt() const { return last_receipt_.elapsed(); }

    // Whether a frame with the awaited letter really is the reply to the command on the
    // wire; false for a copy of a reply already taken (a record the station holds, sent
    // again): it is logged and discarded, and the command goes on waiting for its reply.
    void SetReplyCheck(std::function<bool(const Reply&)> check) { reply_check_ = std::move(check); }

    // Source of "now" for the clock command; tests pin it.
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

signals:
    // Bytes were appended to the receive buffer and the reply among them, if any, handled.
    void BlockReceived();
    // A reply was cut out of the received bytes: the station interprets it.
    void ReplyReceived(const prx::link::Reply& reply);
    void Connected();
    // The connection closed while the station was not closing (the connection-loss reset).
    void ConnectionLost();
    // The client reported something worth a repaint (a log text).
    void RefreshWanted();
    // The command on the wire has waited `Timeout` for its reply ("Timeout" for the
    // operator); its reply is still awaited.
    void ReplyTimedOut();
    // End of every poll tick; the status file is written here.
    void TickFinished();
    // An operator action started or ended: the buttons follow.
    void SequencesChanged();
    // An operator action ended before all of its commands went out (cancelled by `why`,
    // or its connection closed): what reached the controller and what did not.
    void SequenceCutShort(const QString& name, int kind, const QStringList& sent,
                          const QStringList& unsent, const QString& why);

    // Internal: the command on the wire settled (answered, or the connection closed).
    void CommandSettled();

private:
    void LogStrays(const QByteArray& stale);
    struct InFlight {
        Command command;
        int sequence_id = 0; // 0: a poll
        bool late = false;   // `Timeout` passed
        bool late_grace = false;
    };

    void OnTick();
    void ConnectStep();
    // Sends the next command if the wire is free; otherwise, or when nothing is due, does
    // nothing (and arms the timer for the next status poll).
    void Pump();
    // `SendRaw`: writes the command and makes it the one on the wire. False when the socket
    // did not take it.
    bool SendRaw(Command command, int sequence_id);
    void TakeReply();
    void EndSequence(const CommandQueue::Ended& ended, const QString& why);
    void DropSequences(const QString& why);
    void OnReadyRead();
    void OnSocketStateChanged(QAbstractSocket::SocketState state);
    void OnConnected();
    void OnDisconnected();
    void OnErrorOccurred(QAbstractSocket::SocketError error);
    qint64 SilenceLimitMs() const;
    qint64 ReplyTimeoutMs() const;
    // A timer of the command on the wire that fires far behind its time was held up by a
    // stalled main thread: the reply may be waiting unread. Gives it one more pass.
    bool GraceAfterStall(qint64 since_ms, qint64 due_ms, bool& grace, QTimer& timer);
    void OnReplyLate();
    void OnReplyWatchdog();

    LinkSettings settings_;
    TrafficLog& traffic_;
    QTcpSocket* socket_;
    QTimer poll_timer_;
    QTimer due_timer_;      // the next status poll falls due
    QTimer late_timer_;     // `Timeout` after the send
    QTimer reply_watchdog_; // 3 × `Timeout` after the send
    LinkState state_;
    PollRequests requests_;
    CommandQueue queue_;
    std::optional<InFlight> in_flight_;
    QElapsedTimer last_status_;
    QElapsedTimer last_receipt_;
    QElapsedTimer connect_attempt_;
    QElapsedTimer command_sent_; // when the command in flight went out
    // Since the first of the status polls in a row that went unanswered (each ended at
    // `Timeout`): the silence watchdog counts from there, not from the latest poll.
    QElapsedTimer silence_;
    bool unanswered_ = false;
    bool silence_grace_ = false;
    qint64 round_trip_ms_ = 0; // send to reply of the last answered command
    QElapsedTimer link_clock_; // steady clock of the outage log
    OutageLog outage_;
    std::function<QDateTime()> now_;
    std::function<bool(const Reply&)> reply_check_;
    // Kinds of text received without a command waiting for it (by first character), each
    // logged once per connection.
    QSet<char> stray_kinds_;
    bool closing_ = false;
    bool finishing_ = false; // the station closes: nothing new goes out
    bool busy_ = false;
    bool in_reply_ = false; // a received block is being handled
    bool calibration_asked_ = false;
    bool in_tick_ = false;
    bool started_ = false;
    bool connected_in_attempt_ = false;
    bool lost_by_watchdog_ = false; // aborted by the watchdog, no disconnect seen yet
    QAbstractSocket::SocketState client_state_ = QAbstractSocket::UnconnectedState;
};

} // namespace prx::link
