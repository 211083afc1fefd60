#pragma once
// The one TCP connection to the bench controller and the 100 ms poll cycle that keeps it
// busy: status polls every `Frequenz_Z` ms, cycle records and calibration points when the
// controller has them, the clock when it drifts. Commands go out one at a time; a command
// waits (on a local event loop, so the program stays alive) for the reply to the previous
// one. While the link is down every tick starts a new connection attempt. A controller that
// stops answering without closing (3 × `Timeout` of silence while commands go out) counts
// as a lost connection, like one that closed.
//
// The link knows the wire, not the bench: received blocks, connection events and the end
// of every tick are signalled, and the station (connected directly, so the handlers run
// synchronously) parses, updates its state and repaints.

#include "link/LinkSettings.h"
#include "link/LinkState.h"
#include "link/OutageLog.h"
#include "link/TrafficLog.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace prx::link {

// Requests that drive the poll cycle; set by the replies, cleared by the tick.
struct PollRequests {
    bool poll_at_once = false;        // send the status poll at the next tick
    bool data_request = false;        // the controller holds cycle records not yet fetched
    bool calibration_request = false; // the controller has calibration points to deliver
    bool clock_sync_request = false;  // the clocks differ by three minutes or more
};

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
    // Closes the connection and waits (processing events) until the socket reports it
    // closed, at most the reply timeout; then the socket is aborted.
    void CloseAndWait();
    bool IsClosing() const { return closing_; }

    bool IsLinkUp() const;

    // The waiting send: the command goes out only when no reply is awaited — however many
    // waits are nested — or when both this send and the command in flight have waited
    // `Timeout` ms ("Timeout" is then reported). Dropped while the link is down or closing.
    void SendCommand(const QString& text);
    // The immediate send. False when closing, the link is down or the write fails.
    bool SendRaw(const QString& text);

    // Parser state shared with the reply handling.
    LinkState& State() { return state_; }
    const LinkState& State() const { return state_; }

    PollRequests& Requests() { return requests_; }
    const PollRequests& Requests() const { return requests_; }

    // Set while a received block is parsed; keeps the tick from sending.
    bool IsBusy() const { return busy_; }
    void SetBusy(bool busy) { busy_ = busy; }

    // Time of the last status: set when a status poll is due, when a status reply
    // arrives, and at the end of an operator action.
    void MarkStatusTime() { last_status_.start(); }
    // Time of last receipt: connect, close and every received block.
    qint64 MsSinceReceipt() const { return last_receipt_.elapsed(); }

    // Source of "now" for the clock command; tests pin it.
    void SetClock(std::function<QDateTime()> now) { now_ = std::move(now); }

signals:
    // Bytes were appended to the receive buffer; the busy flag is set while handlers run.
    void BlockReceived();
    void Connected();
    // The connection closed while the station was not closing (the connection-loss reset).
    void ConnectionLost();
    // The client reported something worth a repaint (a log text).
    void RefreshWanted();
    // A waiting send gave up on the previous reply ("Timeout" for the operator).
    void ReplyTimedOut();
    // End of every poll tick; the status file is written here.
    void TickFinished();

    // Internal: something happened that may end a waiting send.
    void WaitMayEnd();

private:
    void OnTick();
    void PollStep();
    void ConnectStep();
    void OnReadyRead();
    void OnSocketStateChanged(QAbstractSocket::SocketState state);
    void OnConnected();
    void OnDisconnected();
    void OnErrorOccurred(QAbstractSocket::SocketError error);
    // No reply at all for 3 × `Timeout` while commands went out: the connection is lost.
    qint64 SilenceLimitMs() const;
    void ArmReceiptWatchdog();
    void OnReceiptWatchdog();
    // One wait on a local event loop: until no reply is awaited, the link drops, closing
    // starts or `limit_ms` ran out. The caller checks again what it waits for.
    void WaitForPendingReply(qint64 limit_ms);

    LinkSettings settings_;
    TrafficLog& traffic_;
    QTcpSocket* socket_;
    QTimer poll_timer_;
    QTimer receipt_watchdog_;
    LinkState state_;
    PollRequests requests_;
    QElapsedTimer last_status_;
    QElapsedTimer last_receipt_;
    QElapsedTimer connect_attempt_;
    QElapsedTimer command_sent_; // when the command in flight went out
    QElapsedTimer link_clock_;   // steady clock of the outage log
    OutageLog outage_;
    std::function<QDateTime()> now_;
    bool closing_ = false;
    bool busy_ = false;
    bool in_tick_ = false;
    bool started_ = false;
    bool connected_in_attempt_ = false;
    bool lost_by_watchdog_ = false; // aborted by the watchdog, no disconnect seen yet
    QAbstractSocket::SocketState client_state_ = QAbstractSocket::UnconnectedState;
};

} // namespace prx::link
