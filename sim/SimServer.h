#pragma once
// The controller's end of the station link: listens on 127.0.0.1, keeps one station
// connection (a new one replaces the old, as on the real controller), answers each command
// through the command handler, shows the faults it is told to show and drives the bench
// clock with a timer while a run is going.

#include "sim/BenchModel.h"
#include "sim/CommandHandler.h"
#include "sim/ControlCommand.h"
#include "sim/FaultSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>

namespace prx::sim {

// One line on standard output, flushed at once so that a pipe sees it.
void PrintLine(const QString& line);

class SimServer : public QObject {
    Q_OBJECT

public:
    // While a run is going the bench advances this often (wall clock).
    static constexpr int kTickMs = 50;
    // Wall time the bench may spend on its cycles in one turn of the event loop, and before
    // a command is answered: a bench behind its clock catches up in such slices, answering
    // the station's commands between them, so a reply never waits long for the bench.
    static constexpr qint64 kSliceNs = 1'000'000;
    static constexpr qint64 kBeforeReplyNs = 300'000;

    SimServer(BenchModel& model, double speed, bool verbose, QObject* parent = nullptr);

    // Listens on 127.0.0.1:port (0 picks a free port); a run already going (a test started
    // with the program) runs from now on.
    bool Listen(quint16 port, QString* error);
    quint16 Port() const { return port_; }

    // Carries out one control instruction; returns the answer line(s) ("ok ..." / "error ...").
    QString Apply(const ControlCommand& command);
    // The answer to "life": the drawn life of one position (1-36) or of all (0).
    QString LifeAnswer(int position) const;

    // Bench time now: wall time since start times the speed.
    double BenchNow() const;

private:
    void OnNewConnection();
    void OnStationReadyRead();
    void OnTick();
    // Advances the bench towards its clock for at most `budget_ns` of wall time.
    void CatchUp(qint64 budget_ns);
    void OnDelayTimer();
    // Answers one command; false when it gets no reply (muted, or the connection dropped).
    bool Handle(const SimCommand& command);
    void Send(const QByteArray& bytes, int delay_ms);
    void Write(const QByteArray& bytes);
    void DropStation(const QString& why);
    void Refuse(int ms);
    void Relisten();
    void UpdateTick();
    void Log(const QString& text) const;

    struct DelayedReply {
        qint64 due_ms;
        QByteArray bytes;
    };

    BenchModel& model_;
    CommandHandler handler_;
    FaultSettings faults_;
    double speed_;
    bool verbose_;
    QElapsedTimer wall_;
    QTcpServer listener_;
    quint16 port_ = 0;
    QPointer<QTcpSocket> station_;
    QByteArray buffer_;
    std::deque<DelayedReply> delayed_;
    QTimer tick_;
    QTimer delay_timer_;
    QTimer refuse_timer_;
    // Commands that arrived while the reply to an earlier one was still owed: a station
    // that waits for each reply never causes one.
    int overlaps_ = 0;
    // Every command the station sent, heard or muted: how hard it polls.
    int commands_ = 0;
};

} // namespace prx::sim
