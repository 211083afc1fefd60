#pragma once
// A second loopback port on which tests change the simulator's faults and read its state
// while it runs: one instruction per line, one answer per instruction (see ControlCommand).

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

namespace prx::sim {

class SimServer;

class ControlChannel : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxLineBytes = 4096;

    explicit ControlChannel(SimServer& server, QObject* parent = nullptr);

    // Listens on 127.0.0.1:port (0 picks a free port).
    bool Listen(quint16 port, QString* error);
    quint16 Port() const { return listener_.serverPort(); }

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* socket);

    SimServer& server_;
    QTcpServer listener_;
};

} // namespace prx::sim
