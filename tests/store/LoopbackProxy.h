#pragma once
// A small TCP proxy on a free loopback port in front of a server on another loopback port,
// on a thread of its own. It can go silent: it stops forwarding in both directions without
// closing anything, the way a switch that drops packets or a hung server host looks from
// the station's side — connections stay open, nothing comes back. New connections are
// taken but not passed on meanwhile. When it forwards again, everything held back goes on.

#include <QThread>
#include <QtGlobal>
#include <memory>

namespace prx::store::test {

class ProxyCore;

class LoopbackProxy {
public:
    explicit LoopbackProxy(quint16 target_port);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    // Listens on a free loopback port; false when it cannot.
    bool Start();
    quint16 Port() const { return port_; }

    void SetSilent(bool silent);
    // Connections taken since the start.
    int Connections() const;

private:
    quint16 target_port_;
    quint16 port_ = 0;
    QThread thread_;
    ProxyCore* core_ = nullptr; // lives on thread_
};

} // namespace prx::store::test
