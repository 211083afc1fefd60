#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>

namespace prx::test {

quint16 FreeLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString SimulatorPath() {
    const QByteArray env = qgetenv("PRX_SIM_EXE");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral(PRX_SIM_EXE_PATH);
}

QString BinaryPath(const QString& relative) {
    return QDir(QStringLiteral(PRX_BINARY_DIR)).filePath(relative);
}

QString SourcePath(const QString& relative) {
    return QDir(QStringLiteral(PRX_SOURCE_DIR)).filePath(relative);
}

} // namespace prx::test
