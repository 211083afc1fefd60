#pragma once
// The prx412-sim program in a test: started on free loopback ports (it picks them and
// prints them), spoken to over raw TCP like a station, steered over its control port.

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <memory>

namespace prx::sim_test {

class SimProcess {
public:
    ~SimProcess();

    // Starts the simulator with `arguments` plus its own port options; true when both ports
    // are announced.
    bool Start(const QStringList& arguments);
    void Stop();
    quint16 Port() const { return port_; }
    quint16 ControlPort() const { return control_port_; }
    QString Output() const { return QString::fromLocal8Bit(output_); }

    // Sends one control line and returns the answer's last line ("ok ..." / "error ...").
    QString Control(const QString& line);
    // The whole answer, every line up to the closing "ok ..." / "error ..." line.
    QStringList ControlAnswer(const QString& line);

private:
    QProcess process_;
    QByteArray output_;
    quint16 port_ = 0;
    quint16 control_port_ = 0;
};

// The station's end of the link, raw text in and out.
class RawLink {
public:
    bool Connect(quint16 port);
    bool IsConnected() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    QAbstractSocket::SocketError Error() const { return socket_.error(); }
    void Close() { socket_.abort(); }

    void Write(const QByteArray& text);
    // Sends a command and returns everything received up to and including the first "#";
    // empty when nothing complete arrives within `timeout_ms`.
    QByteArray Exchange(const QByteArray& command, int timeout_ms = 5000);
    // The next "#"-terminated text received within `timeout_ms`.
    QByteArray Next(int timeout_ms = 5000);
    // Waits until the simulator closes the connection.
    bool WaitClosed(int timeout_ms = 5000);

private:
    QTcpSocket socket_;
    QByteArray buffer_;
};

} // namespace prx::sim_test
