/*
 * Forwards TCP bytes between loopback clients and a loopback target port on a worker thread, with
 * a switch that holds all traffic back. LoopbackProxy creates a ProxyCore, moves it to its own
 * QThread and reaches it only through blocking queued calls, so Listen, SetSilent and deletion all
 * run on that thread while the caller waits. ProxyCore accepts clients, pairs each with a server
 * socket it opens, and runs Forward on every connect, readyRead or disconnect of either side.
 * While silent, Forward does nothing and new clients get no server socket; ending silence opens
 * the missing server sockets and flushes what piled up.
 */
#include "LoopbackProxy.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <list>

namespace prx::store::test {

// One client connection and its connection to the server.
struct ProxyPair {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> server;
    bool client_gone = false;
    bool server_gone = false;
};

class ProxyCore : public QObject {
public:
    explicit ProxyCore(quint16 target_port) : target_port_(target_port) {
        connect(&listener_, &QTcpServer::newConnection, this, &ProxyCore::Take);
    }

    quint16 Listen() {
        // Port 0 lets the system pick a free port; a failed listen yields 0, which Start turns
        // into false.
        return listener_.listen(QHostAddress::LocalHost, 0) ? listener_.serverPort() : 0;
    }

    void SetSilent(bool silent) {
        silent_ = silent;
        if (silent_) return;
        // Pairs taken while silent have no server socket yet and get one here; every pair then
        // passes on whatever waited in its socket buffers.
        for (ProxyPair& pair : pairs_) {
            if (!pair.server) ConnectServer(pair);
            Forward(pair);
        }
    }

    // Atomic because Connections reads it on the caller's thread while Take increments it on the
    // proxy thread.
    std::atomic<int> connections{0};

private:
    void Take() {
        while (QTcpSocket* client = listener_.nextPendingConnection()) {
            ++connections;
            // std::list keeps each element's address fixed as more pairs arrive, which the
            // lambdas' captured pointer p relies on; pairs are never erased.
            ProxyPair& pair = pairs_.emplace_back();
            pair.client = client;
            ProxyPair* p = &pair;
            connect(client, &QTcpSocket::readyRead, this, [this, p] { Forward(*p); });
            connect(client, &QTcpSocket::disconnected, this, [this, p] {
                p->client_gone = true;
                Forward(*p);
            });
            if (!silent_) ConnectServer(pair);
        }
    }

    void ConnectServer(ProxyPair& pair) {
        auto* server = new QTcpSocket(this);
        pair.server = server;
        ProxyPair* p = &pair;
        connect(server, &QTcpSocket::connected, this, [this, p] { Forward(*p); });
        connect(server, &QTcpSocket::readyRead, this, [this, p] { Forward(*p); });
        connect(server, &QTcpSocket::disconnected, this, [this, p] {
            p->server_gone = true;
            Forward(*p);
        });
        server->connectToHost(QHostAddress::LocalHost, target_port_);
    }

    // Passes on what both sides sent, and a close once everything before it went through;
    // nothing while silent.
    void Forward(ProxyPair& pair) {
        if (silent_ || !pair.client || !pair.server) return;
        // Waits until the server socket is connected, but still goes on once the server has gone
        // so that the client side gets closed.
        if (pair.server->state() != QAbstractSocket::ConnectedState && !pair.server_gone) return;
        if (pair.client->bytesAvailable() > 0 && pair.server->state() == QTcpSocket::ConnectedState)
            pair.server->write(pair.client->readAll());
        if (pair.server->bytesAvailable() > 0 && pair.client->state() == QTcpSocket::ConnectedState)
            pair.client->write(pair.server->readAll());
        if (pair.client_gone && pair.server->state() == QTcpSocket::ConnectedState)
            pair.server->disconnectFromHost();
        if (pair.server_gone && pair.client->state() == QTcpSocket::ConnectedState)
            pair.client->disconnectFromHost();
    }

    quint16 target_port_;
    QTcpServer listener_;
    std::list<ProxyPair> pairs_; // stable addresses for the connections' lambdas
    bool silent_ = false;
};

LoopbackProxy::LoopbackProxy(quint16 target_port) : target_port_(target_port) {}

LoopbackProxy::~LoopbackProxy() {
    if (core_ != nullptr) {
        // The core and its sockets live on the proxy thread, so it is deleted there, and the
        // destructor blocks until that is done before stopping the thread.
        ProxyCore* core = core_;
        QMetaObject::invokeMethod(
            core, [core] { delete core; }, Qt::BlockingQueuedConnection);
    }
    thread_.quit();
    thread_.wait();
}

bool LoopbackProxy::Start() {
    // The thread must run before the blocking call below, otherwise the queued Listen would never
    // execute and the caller would wait forever.
    thread_.start();
    core_ = new ProxyCore(target_port_);
    core_->moveToThread(&thread_);
    ProxyCore* core = core_;
    quint16 port = 0;
    QMetaObject::invokeMethod(
        core, [core, &port] { port = core->Listen(); }, Qt::BlockingQueuedConnection);
    port_ = port;
    return port_ != 0;
}

void LoopbackProxy::SetSilent(bool silent) {
    ProxyCore* core = core_;
    QMetaObject::invokeMethod(
        core, [core, silent] { core->SetSilent(silent); }, Qt::BlockingQueuedConnection);
}

int LoopbackProxy::Connections() const {
    // Reads the atomic counter directly from the caller's thread, without a call into the proxy
    // thread.
    return core_ != nullptr ? core_->connections.load() : 0;
}

} // namespace prx::store::test
