/*
 * Runs the simulator as a child process on two loopback ports, one for the station's link and one
 * for the control channel. Start kills any earlier instance, launches the new one and polls stdout
 * until it prints "listening on" or exits. Freeze and Thaw send SIGSTOP and SIGCONT, and Kill
 * thaws before killing. Control opens a new connection for each instruction and reads one answer
 * line.
 */
#include "SimProcess.h"

#include "common/TestSupport.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <csignal>

#include <utility>

namespace prx::test {

SimProcess::SimProcess(QStringList extra_arguments)
    : extra_arguments_(std::move(extra_arguments)), port_(FreeLoopbackPort()),
      control_port_(FreeLoopbackPort()) {
    // Separate channels keep stderr out of the stdout text that Start searches.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

SimProcess::~SimProcess() {
    Kill();
}

bool SimProcess::Start() {
    Kill();
    QStringList arguments = {QStringLiteral("--port"), QString::number(port_),
                             QStringLiteral("--control-port"), QString::number(control_port_)};
    arguments += extra_arguments_;
    process_.start(SimulatorPath(), arguments);
    if (!process_.waitForStarted(5000)) return false;
    QByteArray out;
    // Output is collected across polls because the marker may arrive in pieces; an exit ends the
    // wait early, and the final check tells the two outcomes apart.
    return WaitFor(
               [&] {
                   out += process_.readAllStandardOutput();
                   return out.contains("listening on") || process_.state() == QProcess::NotRunning;
               },
               std::chrono::seconds(10)) &&
           out.contains("listening on");
}

void SimProcess::Freeze() {
    if (IsRunning()) ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
}

void SimProcess::Thaw() {
    if (IsRunning()) ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
}

void SimProcess::Kill() {
    Thaw();
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

QString SimProcess::Control(const QString& instruction) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, control_port_);
    if (!socket.waitForConnected(3000)) return QStringLiteral("error no control channel");
    socket.write(instruction.toLatin1() + '\n');
    if (!WaitFor([&] { return socket.canReadLine(); }, std::chrono::seconds(3)))
        return QStringLiteral("error no answer");
    return QString::fromLatin1(socket.readLine()).trimmed();
}

int SimStatusNumber(const QString& status, const QString& name) {
    for (const QString& part : status.split(u' '))
        if (part.startsWith(name + u'=')) return part.mid(name.size() + 1).toInt();
    return -1;
}

} // namespace prx::test
