#pragma once
// The server's side of the lab view, on the server thread: the listening socket, the
// connections with their bounds, the routes, the latest snapshot, the event journal and
// the lifetime evaluation last read. Only LabServer creates it.

#include "web/BenchSnapshot.h"
#include "web/EventJournal.h"
#include "web/HttpRequest.h"
#include "web/HttpResponse.h"
#include "web/LabJson.h"
#include "web/LabSettings.h"

#include <QHash>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class QTcpSocket;

namespace prx::web {

class DataReader;
class LabServerCore;

// The bounds that keep a misbehaving client from costing the station more than a little.
struct ConnectionLimits {
    RequestLimits request;
    int head_timeout_ms = 10000; // a request head must be complete within this
    int idle_timeout_ms = 30000; // a kept-alive connection without a request is closed
    qint64 max_unsent_bytes = 16 * 1024 * 1024;  // a client that does not read is cut off
    qint64 max_unsent_stream_bytes = 512 * 1024; // the same for a live-update stream
    int stream_heartbeat_ms = 15000;
    int max_reader_jobs = 8; // database reads waiting or under way
    // A request that waits for the reader longer than this is told to come again (503 with
    // Retry-After): a page that asks while a long evaluation runs gets an answer either way.
    int answer_timeout_ms = 8000;
};

class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, LabServerCore& server);
    ~HttpConnection() override;

    bool IsStream() const { return stream_; }
    // Sends one event to a live-update stream.
    void SendEvent(const QByteArray& name, const QByteArray& data);
    // Answers the request that waits for a database read; the answer of a request already
    // told to come again (or of none) is dropped. May be called while the request is
    // still being handled.
    void Answer(const HttpResponse& response, quint64 request);
    // The number of the request taken last on this connection.
    quint64 RequestNumber() const { return request_number_; }
    // Turns the connection into a live-update stream (Server-Sent Events); `head` carries
    // the extra headers.
    void StartStream(const HttpResponse& head);
    void Close();

private:
    void OnReadyRead();
    void TakeRequests();
    void Send(const QByteArray& bytes);
    // Sends the answer of the request taken last and goes on with the connection.
    void Reply(HttpResponse response);

    QTcpSocket* socket_;
    LabServerCore& server_;
    QByteArray in_;
    QTimer timer_;          // head, idle or heartbeat, by state
    bool waiting_ = false;  // an answer waits for the reader
    bool handling_ = false; // inside LabServerCore::Handle
    quint64 request_number_ = 0;
    std::optional<HttpResponse> early_; // an answer given before Handle returned
    bool head_only_ = false;
    bool close_after_ = false;
    bool stream_ = false;
    bool closing_ = false;
    bool closed_ = false;
};

class LabServerCore : public QTcpServer {
    Q_OBJECT
public:
    LabServerCore(LabSettings settings, ConnectionLimits limits, DataReader* reader);
    ~LabServerCore() override;

    // On the server thread. The port listened on, or 0 with the reason in `error`.
    quint16 Listen(QString* error);
    // Ends every connection and listens no more; no database read is started after it.
    void Shutdown();
    void TakeSnapshot(const BenchSnapshot& snapshot);

    const ConnectionLimits& Limits() const { return limits_; }
    // What a request gets; nothing when the answer waits for the reader (it then comes
    // through HttpConnection::Answer).
    std::optional<HttpResponse> Handle(const HttpRequest& request, HttpConnection& connection);
    void Forget(HttpConnection* connection);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool Authorized(const HttpRequest& request) const;
    void AddCrossOrigin(const HttpRequest& request, HttpResponse& response) const;
    std::optional<HttpResponse> Route(const HttpRequest& request, HttpConnection& connection);
    HttpResponse StaticResponse(const QByteArray& path, const QByteArray& type) const;
    QByteArray StatusEventData() const;
    std::optional<HttpResponse> TrendResponse(const HttpRequest& request,
                                              HttpConnection& connection);
    // Calls `done` once the lifetime evaluation of the snapshot's order is at hand (at
    // once when a recent one is; a stale one is served while a new one is read).
    void WithLifetime(std::function<void()> done);
    void StartLifetimeRead();
    bool RunOnReader(std::function<void()> job);

    LabSettings settings_;
    ConnectionLimits limits_;
    QStringList origins_;
    DataReader* reader_;
    std::optional<QSslCertificate> certificate_;
    std::optional<QSslKey> private_key_;
    QHash<QByteArray, QByteArray> files_; // by path
    std::set<HttpConnection*> connections_;
    BenchSnapshot snapshot_;
    EventJournal journal_;
    std::optional<LifetimeView> life_;
    bool life_reading_ = false;
    std::vector<std::function<void()>> life_waiters_;
    int reader_jobs_ = 0;
    int32_t prepared_order_ = 0; // the order whose trend summary the reader was asked for
    bool shut_down_ = false;
};

} // namespace prx::web
