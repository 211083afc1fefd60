/*
 * Runs a Firebird server as a child process inside a temporary folder, kept apart from any system
 * instance by the FIREBIRD and FIREBIRD_LOCK environment variables. Prepare, done once per object,
 * copies the engine's message file, character sets, plugins and security database into root_,
 * writes a firebird.conf with a free loopback port, and sets the SYSDBA password through an
 * embedded isql session. Start runs Prepare, launches the server and polls the port until it
 * accepts connections; Stop terminates it and kills it after a timeout. DataPath and RemoteName
 * give the file paths clients use, the latter in host/port:path form.
 */
#include "PrivateFirebirdServer.h"

#include "common/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

namespace prx::store::test {

namespace {

constexpr const char* kFirebirdRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
constexpr const char* kSystemConfig = "/etc/firebird/3.0";
constexpr const char* kSecurityDatabase = "/var/lib/firebird/3.0/system/security3.fdb";

} // namespace

bool PrivateFirebirdServer::IsInstalled() {
    return QFile::exists(QLatin1String(kServerProgram));
}

PrivateFirebirdServer::PrivateFirebirdServer() = default;

PrivateFirebirdServer::~PrivateFirebirdServer() {
    Stop();
}

QProcessEnvironment PrivateFirebirdServer::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every child process gets these, so isql and the server both use the private config, security
    // database and lock files.
    env.insert(QStringLiteral("FIREBIRD"), root_.path());
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root_.filePath(QStringLiteral("lock")));
    return env;
}

bool PrivateFirebirdServer::Run(const QString& program, const QStringList& arguments,
                                const QByteArray& input) {
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, arguments);
    // Each failure leaves its reason in error_; on a nonzero exit or a run over 60 s the program's
    // stderr and stdout go into it.
    if (!process.waitForStarted(10000)) {
        error_ = program + QStringLiteral(" startet nicht");
        return false;
    }
    process.write(input);
    // Closing stdin lets a program reading commands from its input, isql here, finish after the
    // last one.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error_ = program + QStringLiteral(": ") +
                 QString::fromLocal8Bit(process.readAllStandardError() +
                                        process.readAllStandardOutput());
        return false;
    }
    return true;
}

bool PrivateFirebirdServer::Prepare() {
    if (prepared_) return true;
    // Without a usable root_ there is nowhere to set up the server.
    if (!root_.isValid()) return false;
    const QString root = QLatin1String(kFirebirdRoot);
    const QString config = QLatin1String(kSystemConfig);
    // Real copies: a symlinked intl folder loses the WIN1252 character set.
    if (!Run(QStringLiteral("cp"),
             {QStringLiteral("-rL"), root + QStringLiteral("/firebird.msg"),
              root + QStringLiteral("/intl"), root + QStringLiteral("/plugins"),
              root + QStringLiteral("/UDF"), config + QStringLiteral("/plugins.conf"),
              config + QStringLiteral("/fbintl.conf"), QLatin1String(kSecurityDatabase),
              root_.path()}))
        return false;
    QDir(root_.path()).mkpath(QStringLiteral("lock"));
    QDir(root_.path()).mkpath(QStringLiteral("data"));
    // This one port goes into firebird.conf, the readiness probe in Start and RemoteName.
    port_ = prx::test::FreeLoopbackPort();
    QFile conf(root_.filePath(QStringLiteral("firebird.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return false;
    conf.write(QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                              "SecurityDatabase = %2\n")
                   .arg(port_)
                   .arg(root_.filePath(QStringLiteral("security3.fdb")))
                   .toLocal8Bit());
    conf.close();
    // The security database is opened embedded here to give SYSDBA the test's password.
    if (!Run(
            QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
             root_.filePath(QStringLiteral("security3.fdb"))},
            QStringLiteral("create or alter user SYSDBA password '%1' using plugin Srp;\ncommit;\n")
                .arg(QLatin1String(kPassword))
                .toLatin1()))
        return false;
    // A later Start after Stop reuses the copied files, config and port instead of preparing
    // again.
    prepared_ = true;
    return true;
}

bool PrivateFirebirdServer::Start() {
    if (!Prepare()) return false;
    process_.setProcessEnvironment(Environment());
    // Output is merged so the server's messages can go into the error text if it never listens.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QLatin1String(kServerProgram), {});
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("firebird startet nicht");
        return false;
    }
    QDeadlineTimer deadline(20000);
    // Each round waits up to 500 ms for a connect plus 100 ms between tries, for at most 20 s; a
    // server that has exited ends the wait early.
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (probe.waitForConnected(500)) return true;
        if (process_.state() != QProcess::Running) break;
        QThread::msleep(100);
    }
    error_ = QStringLiteral("firebird hört nicht auf Port %1: %2")
                 .arg(port_)
                 .arg(QString::fromLocal8Bit(process_.readAll()));
    Stop();
    return false;
}

void PrivateFirebirdServer::Stop() {
    // Returns at once when nothing runs, so the destructor may follow an explicit Stop.
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // terminate asks the server to exit; kill follows if it is still running after 15 s.
    if (!process_.waitForFinished(15000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString PrivateFirebirdServer::DataPath(const QString& file) const {
    return root_.filePath(QStringLiteral("data/") + file);
}

QString PrivateFirebirdServer::RemoteName(const QString& file) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(DataPath(file));
}

} // namespace prx::store::test
