#pragma once
// The bench simulator as a separate process on 127.0.0.1, started like a real controller,
// with its control channel for fault injection.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

namespace prx::test {

class SimProcess {
public:
    // Ports are chosen free on construction; the same ports are used by every Start().
    explicit SimProcess(QStringList extra_arguments = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    quint16 Port() const { return port_; }
    // The options of the next Start(), e.g. a test registered once the station's database
    // holds its order.
    void SetArguments(QStringList extra_arguments) {
        extra_arguments_ = std::move(extra_arguments);
    }

    // Starts the process and waits until it listens; false when it did not come up.
    bool Start();
    // Ends the process at once, as a controller that loses power.
    void Kill();
    // Freezes the process (SIGSTOP) or lets it go on (SIGCONT): a controller that hangs
    // with its connections open.
    void Freeze();
    void Thaw();
    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }

    // Sends one control instruction and returns the answer line ("ok ..." or "error ...").
    QString Control(const QString& instruction);

private:
    QStringList extra_arguments_;
    quint16 port_;
    quint16 control_port_;
    QProcess process_;
};

// A number from the simulator's status line ("... records=12 pending=0 ..."); -1 when the
// line does not name it.
int SimStatusNumber(const QString& status, const QString& name);

} // namespace prx::test
