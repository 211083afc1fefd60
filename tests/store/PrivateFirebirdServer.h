#pragma once
// A Firebird server of the test's own: its own configuration, security database, lock
// folder and loopback port, started from /usr/sbin/firebird and stopped again, so server
// tests neither need nor touch a system instance.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace prx::store::test {

class PrivateFirebirdServer {
public:
    static constexpr const char* kServerProgram = "/usr/sbin/firebird";
    static constexpr const char* kPassword = "srv-test-pw";

    static bool IsInstalled();

    PrivateFirebirdServer();
    ~PrivateFirebirdServer();

    // Sets up the folder (once) and starts the server; false with Error() on failure.
    bool Start();
    void Stop();
    bool IsRunning() const { return process_.state() == QProcess::Running; }

    quint16 Port() const { return port_; }
    // A file in the server's data folder, named as a client names it over TCP.
    QString RemoteName(const QString& file) const;
    QString DataPath(const QString& file) const;
    const QString& Error() const { return error_; }

private:
    bool Prepare();
    bool Run(const QString& program, const QStringList& arguments, const QByteArray& input = {});
    QProcessEnvironment Environment() const;

    QTemporaryDir root_;
    bool prepared_ = false;
    quint16 port_ = 0;
    QProcess process_;
    QString error_;
};

} // namespace prx::store::test
