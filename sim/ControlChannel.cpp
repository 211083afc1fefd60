/*
 * Accepts control clients on the loopback address only and reads newline-terminated instructions
 * from each socket. For every non-blank line it writes exactly one answer line: the server's
 * result, or "error" followed by the parser's reason.
 */
#include "sim/ControlChannel.h"

#include "sim/ControlCommand.h"
#include "sim/SimServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace prx::sim {

ControlChannel::ControlChannel(SimServer& server, QObject* parent)
    : QObject(parent), server_(server) {
    connect(&listener_, &QTcpServer::newConnection, this, &ControlChannel::OnNewConnection);
}

bool ControlChannel::Listen(quint16 port, QString* error) {
    if (listener_.listen(QHostAddress::LocalHost, port)) return true;
    if (error) *error = listener_.errorString();
    return false;
}

void ControlChannel::OnNewConnection() {
    // All pending connections are drained in one signal, and each socket is freed once it
    // disconnects.
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ControlChannel::OnReadyRead(QTcpSocket* socket) {
    // Only complete lines are handled here; a partial line stays in the socket until a later
    // readyRead.
    while (socket->canReadLine()) {
        const QString line = QString::fromLatin1(socket->readLine(kMaxLineBytes));
        if (line.trimmed().isEmpty()) continue;
        QString why;
        const auto command = ControlCommand::Parse(line, &why);
        const QString answer = command ? server_.Apply(*command) : QStringLiteral("error ") + why;
        socket->write(answer.toLatin1() + '\n');
    }
    // A line that never ends is not an instruction.
    if (socket->bytesAvailable() > kMaxLineBytes) {
        socket->write("error line too long\n");
        socket->disconnectFromHost();
    }
}

} // namespace prx::sim
