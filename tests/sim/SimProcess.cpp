/*
 * Runs the simulator as a child process and talks to it over loopback TCP. Start launches it,
 * reads its merged output until the listening line appears and parses both ports from that text.
 * Control and ControlAnswer open a fresh connection for each control line. RawLink keeps one
 * socket and a buffer that Next splits at each "#".
 */
#include "SimProcess.h"

#include "common/TestSupport.h"

#include <QRegularExpression>

namespace prx::sim_test {

using prx::test::WaitFor;
using namespace std::chrono_literals;

SimProcess::~SimProcess() {
    Stop();
}

bool SimProcess::Start(const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(prx::test::SimulatorPath(),
                   arguments + QStringList{"--port", "0", "--control-port", "0"});
    if (!process_.waitForStarted(10000)) return false;
    static const QRegularExpression kListening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression kControl(QStringLiteral("control on 127\\.0\\.0\\.1:(\\d+)"));
    const bool up = WaitFor(
        [&] {
            output_ += process_.readAllStandardOutput();
            // Ending the wait when the process has exited avoids waiting the full ten seconds
            // after a crash; the port checks below then fail.
            return kListening.match(QString::fromLocal8Bit(output_)).hasMatch() ||
                   process_.state() == QProcess::NotRunning;
        },
        10s);
    const QString text = QString::fromLocal8Bit(output_);
    port_ = static_cast<quint16>(kListening.match(text).captured(1).toUInt());
    control_port_ = static_cast<quint16>(kControl.match(text).captured(1).toUInt());
    // A missing announcement gives an empty capture, toUInt turns that into 0, so Start returns
    // false even when the wait succeeded.
    return up && port_ != 0 && control_port_ != 0;
}

void SimProcess::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // The wait bounds teardown to five seconds.
    process_.kill();
    process_.waitForFinished(5000);
}

QString SimProcess::Control(const QString& line) {
    const QStringList lines = ControlAnswer(line);
    return lines.isEmpty() ? QStringLiteral("(no answer)") : lines.last();
}

QStringList SimProcess::ControlAnswer(const QString& line) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), control_port_);
    if (!socket.waitForConnected(5000)) return {QStringLiteral("(no control connection)")};
    socket.write(line.toLatin1() + '\n');
    QByteArray answer;
    WaitFor(
        [&] {
            answer += socket.readAll();
            const QList<QByteArray> lines = answer.split('\n');
            for (const QByteArray& l : lines) {
                // The answer counts as complete only after an "ok"/"error" line and a trailing
                // newline, so a line still arriving is not cut off.
                if (l.startsWith("ok") || l.startsWith("error")) return answer.endsWith('\n');
            }
            return false;
        },
        5s);
    // After a timeout, whatever arrived is returned; trimming drops the final newline so the list
    // has no empty last entry.
    return QString::fromLatin1(answer.trimmed()).split(QLatin1Char('\n'));
}

bool RawLink::Connect(quint16 port) {
    // Dropping the old connection and its buffer keeps leftover text from being read as a reply on
    // the new link.
    socket_.abort();
    buffer_.clear();
    socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
    return WaitFor(
               [&] {
                   // Waiting for either state ends early on a refused connection; IsConnected then
                   // tells the two apart.
                   return socket_.state() == QAbstractSocket::ConnectedState ||
                          socket_.state() == QAbstractSocket::UnconnectedState;
               },
               5s) &&
           IsConnected();
}

void RawLink::Write(const QByteArray& text) {
    socket_.write(text);
    socket_.flush();
}

QByteArray RawLink::Next(int timeout_ms) {
    WaitFor(
        [&] {
            buffer_ += socket_.readAll();
            return buffer_.contains('#');
        },
        std::chrono::milliseconds(timeout_ms));
    // Text after the first "#" stays buffered for the next call: "Z1,2#E1" returns "Z1,2#" and
    // keeps "E1".
    const qsizetype end = buffer_.indexOf('#');
    if (end < 0) return {};
    const QByteArray text = buffer_.left(end + 1);
    buffer_.remove(0, end + 1);
    return text;
}

QByteArray RawLink::Exchange(const QByteArray& command, int timeout_ms) {
    Write(command);
    return Next(timeout_ms);
}

bool RawLink::WaitClosed(int timeout_ms) {
    return WaitFor(
        [&] {
            // Data arriving before the close is kept in buffer_.
            buffer_ += socket_.readAll();
            return socket_.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::milliseconds(timeout_ms));
}

} // namespace prx::sim_test
