/*
 * Helpers shared by the tests: a free loopback port, waiting on the event loop, build and source
 * paths, and a database lock folder per program set through an environment variable.
 */
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QThread>
#include <unistd.h>

namespace prx::test {

quint16 FreeLoopbackPort() {
    QTcpServer server;
    // Port 0 lets the system choose; 0 is returned when listening fails, and the port may be taken
    // again once the server closes.
    if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        // The condition is checked once more after the deadline so a late success still counts;
        // each round handles events for up to 20 ms, then sleeps 2 ms.
        if (deadline.hasExpired()) return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

QString SimulatorPath() {
    const QByteArray env = qgetenv("PRX_SIM_EXE");
    // A non-empty PRX_SIM_EXE overrides the path fixed at build time.
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral(PRX_SIM_EXE_PATH);
}

QString BinaryPath(const QString& relative) {
    return QDir(QStringLiteral(PRX_BINARY_DIR)).filePath(relative);
}

QString SourcePath(const QString& relative) {
    return QDir(QStringLiteral(PRX_SOURCE_DIR)).filePath(relative);
}

void UseOwnDatabaseLockFolder(const char* program) {
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")) return;
    const QString name = QFileInfo(QString::fromLocal8Bit(program)).fileName();
    // The folder name joins the program's file name and the user id, so each program and user get
    // a folder of their own in the temp directory.
    const QString folder = QDir::temp().filePath(
        QStringLiteral("prx-test-lock-%1-%2").arg(name).arg(static_cast<qulonglong>(getuid())));
    QDir().mkpath(folder);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

} // namespace prx::test
