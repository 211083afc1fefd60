/*
 * LabServerCore is a TCP server that wraps each accepted socket, over TLS when a certificate is
 * configured, in an HttpConnection; the connection parses one request at a time and passes it to
 * Handle. Handle either answers at once, starts an event stream, or returns nothing. In that last
 * case a job runs on the DataReader's thread and its result is posted back to the server thread,
 * where it reaches the connection through Answer, tagged with the request's number. Snapshots
 * arrive through TakeSnapshot; they feed the journal, and each stream receives a status event. The
 * server thread owns the shared state: the snapshot, the journal, the cached lifetime evaluation
 * and the count of reader jobs.
 */
#include "web/LabServerCore.h"

#include "db/FbError.h"
#include "veklib/PasswordHash.h"
#include "web/DataReader.h"

#include <QFile>
#include <QJsonArray>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>
#include <array>

namespace prx::web {

namespace {

// How old a lifetime evaluation may grow while records arrive before it is read anew.
constexpr qint64 kLifetimeRefreshMs = 10000;
// A graceful close that the client does not complete is cut off after this.
constexpr int kCloseTimeoutMs = 5000;

// The path is matched exactly against a request's path, the resource is a compiled-in Qt resource
// name, and the type is sent as the Content-Type.
struct StaticFile {
    const char* path;
    const char* resource;
    const char* type;
};

// Everything the pages need, compiled into the program. A request's path only ever picks
// an entry of this table; no path from a request reaches a file system.
constexpr std::array<StaticFile, 9> kStaticFiles = {{
    {"/", ":/web/bench.html", "text/html; charset=utf-8"},
    {"/index.html", ":/web/bench.html", "text/html; charset=utf-8"},
    {"/lab", ":/web/lab.html", "text/html; charset=utf-8"},
    {"/static/style.css", ":/web/style.css", "text/css; charset=utf-8"},
    {"/static/bench.js", ":/web/bench.js", "text/javascript; charset=utf-8"},
    {"/static/lab.js", ":/web/lab.js", "text/javascript; charset=utf-8"},
    {"/static/uPlot.iife.min.js", ":/web/vendor/uPlot.iife.min.js",
     "text/javascript; charset=utf-8"},
    {"/static/uPlot.min.css", ":/web/vendor/uPlot.min.css", "text/css; charset=utf-8"},
    {"/static/uPlot.LICENSE", ":/web/vendor/uPlot.LICENSE", "text/plain; charset=utf-8"},
}};

// Returns nullopt when the text is absent, is not a base-10 integer, or lies outside [low, high],
// both ends inclusive; for example "37" with 1..36 or "x" gives nullopt, and the caller turns that
// into a 400.
std::optional<int> WholeNumber(const std::optional<QByteArray>& text, int low, int high) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

} // namespace

// --- HttpConnection -------------------------------------------------------------------

HttpConnection::HttpConnection(QTcpSocket* socket, LabServerCore& server)
    : QObject(&server), socket_(socket), server_(server) {
    // The socket becomes the connection's child, so the deleteLater in Close removes both.
    socket_->setParent(this);
    // What the socket holds for us unread is bounded too: a head never needs more.
    socket_->setReadBufferSize(2 * server_.Limits().request.max_head_bytes);
    // One timer serves every deadline: head, answer, stream heartbeat, idle and graceful close.
    // The timeout handler tells which one fired from the flags.
    timer_.setSingleShot(true);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &HttpConnection::Close);
    // Errors that arrive after a graceful close has begun are left to the close timer or the
    // disconnect.
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] {
        if (!closing_) Close();
    });
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The reader did not answer within answer_timeout_ms. The 503 goes out under the current
        // request number, and Reply clears waiting_, so the reader's late answer is dropped by
        // Answer.
        if (waiting_) {
            HttpResponse busy = ErrorResponse(503, QStringLiteral("Datenbank ausgelastet"));
            busy.AddHeader("Retry-After", "2");
            Answer(busy, request_number_);
            return;
        }
        // A line starting with a colon is an event-stream comment, which the browser ignores.
        if (stream_) {
            Send(": \n\n"); // keeps proxies and the browser from giving the stream up
            timer_.start(server_.Limits().stream_heartbeat_ms);
            return;
        }
        // This covers a head or idle deadline that passed, or a graceful close the client did not
        // finish.
        Close();
    });
    timer_.start(server_.Limits().head_timeout_ms);
}

HttpConnection::~HttpConnection() = default;

// readyRead handler; it appends received bytes and parses only while no answer is pending.
void HttpConnection::OnReadyRead() {
    if (closing_ || stream_) {
        // The bytes are drained and discarded, so a stream or closing client cannot fill the
        // bounded read buffer.
        socket_->readAll(); // nothing more is taken from this client
        return;
    }
    // While an answer waits for the reader, what the client sends on stays in the socket's
    // bounded buffer (and then in the network): reading resumes after the answer.
    if (waiting_) return;
    in_ += socket_->readAll();
    TakeRequests();
}

// Handles pipelined requests strictly in order. The loop stops as soon as a request waits for the
// reader, a stream starts or the connection is closing, and Answer resumes it.
void HttpConnection::TakeRequests() {
    while (!waiting_ && !stream_ && !closing_) {
        ParseResult parsed = ParseRequest(in_, server_.Limits().request);
        if (parsed.state == ParseState::NeedMore) {
            // A timer that is already running is not restarted by new bytes, so a head sent byte
            // by byte still ends at the earlier deadline, including the idle deadline left by the
            // previous reply.
            if (!in_.isEmpty() && !timer_.isActive())
                timer_.start(server_.Limits().head_timeout_ms);
            return;
        }
        // A malformed request gets the parser's status and the connection closes. head_only_ is
        // reset so the refusal carries its body.
        if (parsed.state == ParseState::Failed) {
            HttpResponse refusal =
                ErrorResponse(parsed.status, QStringLiteral("Anfrage abgelehnt"));
            refusal.close = true;
            head_only_ = false;
            Reply(refusal);
            return;
        }
        // Both flags are kept for a Reply that may only come later, from the reader.
        head_only_ = parsed.request.method == "HEAD";
        close_after_ = !parsed.request.KeepAlive();
        // Only an answer carrying this number is accepted; answers meant for earlier requests are
        // ignored.
        ++request_number_;
        // The request waits from here until it is answered, whether the answer comes from
        // Handle, from within it (a read already at hand), or later from the reader.
        waiting_ = true;
        timer_.start(server_.Limits().answer_timeout_ms);
        // While Handle runs, an Answer that comes back synchronously, for example when
        // WithLifetime calls its callback at once, is parked in early_ instead of replying and
        // re-entering this loop.
        handling_ = true;
        std::optional<HttpResponse> response = server_.Handle(parsed.request, *this);
        handling_ = false;
        // The stream now owns the connection; StartStream has already replaced the answer timer
        // with the heartbeat.
        if (stream_) {
            waiting_ = false;
            return;
        }
        if (!response && early_) {
            response = std::move(early_);
            early_.reset();
        }
        if (!response) return; // the reader answers through Answer
        Reply(std::move(*response));
    }
}

// Drops the answer when the connection is closing, when nothing is waiting (a 503 already went out
// on timeout), or when it belongs to an older request.
void HttpConnection::Answer(const HttpResponse& response, quint64 request) {
    if (closing_ || !waiting_ || request != request_number_) return;
    if (handling_) {
        early_ = response;
        return;
    }
    Reply(response);
    TakeRequests();
    // Bytes that arrived while waiting were left in the socket and will not raise readyRead again,
    // so they are read here.
    if (!waiting_ && !closing_ && !stream_ && socket_->bytesAvailable() > 0) OnReadyRead();
}

// The connection closes if either the response or the client asked for it.
void HttpConnection::Reply(HttpResponse response) {
    waiting_ = false;
    response.close = response.close || close_after_;
    Send(Serialize(response, head_only_));
    // Send may already have closed the connection because the client does not read; nothing is
    // left to do then.
    if (closed_) return;
    if (response.close) {
        closing_ = true;
        // A graceful close lets the queued bytes go out. If the client does not finish within
        // kCloseTimeoutMs, the timer's Close aborts the socket.
        socket_->disconnectFromHost();
        timer_.start(kCloseTimeoutMs);
        return;
    }
    timer_.start(server_.Limits().idle_timeout_ms);
}

void HttpConnection::Send(const QByteArray& bytes) {
    // Once closing has begun and the socket is no longer connected, writes are dropped.
    if (closing_ && socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(bytes);
    // Streams have a bound of their own, separate from ordinary answers.
    const qint64 bound =
        stream_ ? server_.Limits().max_unsent_stream_bytes : server_.Limits().max_unsent_bytes;
    // A client that does not read its answers is not worth the station's memory.
    if (socket_->bytesToWrite() > bound) Close();
}

// The event-stream head is written by hand with no length, so the body stays open. "retry: 2000"
// asks the browser's EventSource to reconnect after 2000 ms.
void HttpConnection::StartStream(const HttpResponse& head) {
    stream_ = true;
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
                     "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : head.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\nretry: 2000\n\n";
    Send(out);
    timer_.start(server_.Limits().stream_heartbeat_ms);
}

// The data is sent as a single data line, so it must contain no line break.
void HttpConnection::SendEvent(const QByteArray& name, const QByteArray& data) {
    if (!stream_ || closing_) return;
    Send("event: " + name + "\ndata: " + data + "\n\n");
}

// Close can be called repeatedly; only the first call acts. Deletion is deferred because callers
// further up the stack, such as Reply after Send, still check closed_.
void HttpConnection::Close() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    timer_.stop();
    socket_->abort();
    // Close removes this connection from the server's set, so the server never sends to a deleted
    // connection.
    server_.Forget(this);
    deleteLater();
}

// --- LabServerCore ----------------------------------------------------------------------

LabServerCore::LabServerCore(LabSettings settings, ConnectionLimits limits, DataReader* reader)
    : settings_(std::move(settings)), limits_(limits), origins_(StationOrigins(settings_.stations)),
      reader_(reader) {
    // All static files are read once at construction. A resource that cannot be opened leaves no
    // entry, and StaticResponse then serves an empty body.
    for (const StaticFile& file : kStaticFiles) {
        QFile resource(QString::fromLatin1(file.resource));
        if (resource.open(QIODevice::ReadOnly)) files_[QByteArray(file.path)] = resource.readAll();
    }
}

LabServerCore::~LabServerCore() = default;

// Returns the port being listened on, or 0 with the reason in error; Start treats 0 as failure.
// With port 0 in the settings, serverPort reports the port that was chosen.
quint16 LabServerCore::Listen(QString* error) {
    if (!settings_.certificate_file.isEmpty()) {
        if (!QSslSocket::supportsSsl()) {
            if (error) *error = QStringLiteral("Laboransicht: TLS ist nicht verfügbar");
            return 0;
        }
        const auto certificates = QSslCertificate::fromPath(settings_.certificate_file);
        QFile key_file(settings_.private_key_file);
        QByteArray key_bytes;
        if (key_file.open(QIODevice::ReadOnly)) key_bytes = key_file.readAll();
        // The key is tried as RSA first, then as EC.
        QSslKey key(key_bytes, QSsl::Rsa);
        if (key.isNull()) key = QSslKey(key_bytes, QSsl::Ec);
        if (certificates.isEmpty() || key.isNull()) {
            if (error)
                *error = QStringLiteral("Laboransicht: Zertifikat oder Schlüssel nicht lesbar");
            return 0;
        }
        certificate_ = certificates.front();
        private_key_ = key;
    }
    // "localhost", in any case, means the IPv4 loopback address; any other text is passed to
    // QHostAddress as it stands.
    const QHostAddress address =
        settings_.address.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0
            ? QHostAddress(QHostAddress::LocalHost)
            : QHostAddress(settings_.address);
    if (!listen(address, settings_.port)) {
        if (error)
            *error = QStringLiteral("Laboransicht: %1:%2 nicht verfügbar (%3)")
                         .arg(settings_.address)
                         .arg(settings_.port)
                         .arg(errorString());
        return 0;
    }
    return serverPort();
}

// Stops listening, then closes every connection. It loops over a copy because Close erases entries
// through Forget. Pending lifetime callbacks are discarded, not run.
void LabServerCore::Shutdown() {
    shut_down_ = true;
    close();
    const std::set<HttpConnection*> open = connections_;
    for (HttpConnection* c : open)
        c->Close();
    life_waiters_.clear();
}

// The TLS handshake starts before the limit check, so an over-limit client is refused through the
// same socket type it connected with.
void LabServerCore::incomingConnection(qintptr descriptor) {
    QTcpSocket* socket = nullptr;
    if (certificate_) {
        auto* tls = new QSslSocket;
        if (!tls->setSocketDescriptor(descriptor)) {
            delete tls;
            return;
        }
        tls->setLocalCertificate(*certificate_);
        tls->setPrivateKey(*private_key_);
        // No client certificate is requested.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    // During shutdown or at max_connections, the client gets a 503 with Retry-After. The socket is
    // deleted once it disconnects and aborted if it has not disconnected after kCloseTimeoutMs.
    if (shut_down_ || static_cast<int>(connections_.size()) >= settings_.max_connections) {
        // Told why, then let go; the station keeps what it has.
        HttpResponse busy = ErrorResponse(503, QStringLiteral("Zu viele Verbindungen"));
        busy.close = true;
        busy.AddHeader("Retry-After", "5");
        socket->write(Serialize(busy, false));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kCloseTimeoutMs, socket, [socket] { socket->abort(); });
        return;
    }
    // The connection is a child of this server, so any connections that remain are deleted with
    // it.
    connections_.insert(new HttpConnection(socket, *this));
}

void LabServerCore::Forget(HttpConnection* connection) {
    connections_.erase(connection);
}

// Runs on the server thread, posted there by LabServer::Publish.
void LabServerCore::TakeSnapshot(const BenchSnapshot& snapshot) {
    snapshot_ = snapshot;
    journal_.Take(snapshot_);
    // A new order: the reader builds its trend summary now, so that the operator's first
    // trend finds it (one pass over the order's records, once per order).
    const int32_t key = snapshot_.order ? snapshot_.order->auftragkey : 0;
    // prepared_order_ makes Prepare run once per order key; a key of zero or below means there is
    // no order.
    if (key > 0 && key != prepared_order_ && reader_ != nullptr && !shut_down_) {
        prepared_order_ = key;
        DataReader* reader = reader_;
        QMetaObject::invokeMethod(reader_,
                                  [reader, key] { reader->Prepare(key, kFirstTrendQuantity); });
    }
    QByteArray data;
    // The loop works on a copy because SendEvent can close a connection and so erase it from the
    // set. The status data is built at most once, and only if some stream exists.
    const std::set<HttpConnection*> open = connections_;
    for (HttpConnection* c : open) {
        if (!c->IsStream()) continue;
        if (data.isEmpty()) data = StatusEventData();
        c->SendEvent("status", data);
    }
}

// An empty key_hash means no key is required. A Bearer header takes precedence over ?key=; for
// example "Bearer  abc " gives "abc".
bool LabServerCore::Authorized(const HttpRequest& request) const {
    if (settings_.key_hash.isEmpty()) return true;
    QByteArray key;
    const QByteArray authorization = request.Header("authorization");
    if (authorization.startsWith("Bearer "))
        key = authorization.mid(7).trimmed();
    else if (const auto query = request.Query("key"))
        key = *query;
    if (key.isEmpty()) return false;
    return veklib::PasswordMatches(QString::fromUtf8(key), settings_.key_hash);
}

// Vary is always set because the answer depends on Origin. The origin is normalised before it is
// compared, but the header echoes it exactly as the client sent it.
void LabServerCore::AddCrossOrigin(const HttpRequest& request, HttpResponse& response) const {
    response.AddHeader("Vary", "Origin");
    const QByteArray origin = request.Header("origin");
    if (origin.isEmpty()) return;
    const QStringList normal = StationOrigins({QString::fromLatin1(origin)});
    if (!normal.isEmpty() && origins_.contains(normal.front()))
        response.AddHeader("Access-Control-Allow-Origin", origin);
}

// Checks run in order: method, body, key, route. nullopt means the answer comes later, through
// Answer, or that a stream has started.
std::optional<HttpResponse> LabServerCore::Handle(const HttpRequest& request,
                                                  HttpConnection& connection) {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse r = ErrorResponse(405, QStringLiteral("Nur Lesen erlaubt"));
        r.AddHeader("Allow", "GET, HEAD");
        r.close = true; // a body it may have sent is not read
        return r;
    }
    const QByteArray length = request.Header("content-length");
    // Only an absent length or exactly "0" passes; any other value, including non-numeric text, is
    // refused.
    if ((!length.isEmpty() && length != "0") || request.HasHeader("transfer-encoding")) {
        HttpResponse r = ErrorResponse(413, QStringLiteral("Anfrage mit Inhalt"));
        r.close = true;
        return r;
    }
    if (!Authorized(request)) {
        HttpResponse r = ErrorResponse(401, QStringLiteral("Zugangsschlüssel fehlt oder falsch"));
        r.AddHeader("WWW-Authenticate", "Bearer realm=\"PRX412\"");
        // The 401 carries the cross-origin header so a page from another station can read the
        // refusal.
        AddCrossOrigin(request, r);
        return r;
    }
    std::optional<HttpResponse> r = Route(request, connection);
    if (r) AddCrossOrigin(request, *r);
    return r;
}

// connect-src lists the configured station origins so the page may call their APIs.
HttpResponse LabServerCore::StaticResponse(const QByteArray& path, const QByteArray& type) const {
    HttpResponse r;
    r.content_type = type;
    r.body = files_.value(path);
    if (type.startsWith("text/html")) {
        QByteArray connect_sources = "'self'";
        for (const QString& origin : origins_)
            connect_sources += ' ' + origin.toLatin1();
        r.AddHeader("Content-Security-Policy",
                    "default-src 'self'; connect-src " + connect_sources +
                        "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                        "frame-ancestors 'none'");
    }
    return r;
}

// last_event_id lets a client fetch what it has missed with /api/events?since=.
QByteArray LabServerCore::StatusEventData() const {
    QJsonObject status = StatusJson(snapshot_, settings_.name);
    status.insert(QStringLiteral("last_event_id"), static_cast<qint64>(journal_.LastId()));
    return Compact(status);
}

std::optional<HttpResponse> LabServerCore::Route(const HttpRequest& request,
                                                 HttpConnection& connection) {
    const QByteArray& path = request.path;
    for (const StaticFile& file : kStaticFiles)
        if (path == file.path) return StaticResponse(path, file.type);

    HttpResponse r;
    if (path == "/api/status") {
        r.body = StatusEventData();
        return r;
    }
    if (path == "/api/events") {
        // A missing or non-numeric since becomes 0, which asks for everything the journal holds.
        const auto after = request.Query("since").value_or("0").toULongLong();
        r.body = Compact(EventsJson(journal_.Since(after), journal_.LastId()));
        return r;
    }
    if (path == "/api/lab") {
        r.body = Compact(QJsonObject{
            {QStringLiteral("station"), settings_.name},
            {QStringLiteral("stations"), QJsonArray::fromStringList(settings_.stations)}});
        return r;
    }
    if (path == "/api/positions" || path == "/api/weibull") {
        // The QPointer detects a connection deleted before the evaluation arrives; the number
        // detects a request that has since been answered or replaced.
        QPointer<HttpConnection> target(&connection);
        const quint64 number = connection.RequestNumber();
        const bool positions = path == "/api/positions";
        WithLifetime([this, target, number, positions, request] {
            if (!target) return;
            // Positions receive the evaluation for whatever order it belongs to, and PositionsJson
            // ignores a foreign one. Weibull receives it only when it matches the current order.
            const LifetimeView* life = life_ ? &*life_ : nullptr;
            HttpResponse answer;
            answer.body = Compact(
                positions ? PositionsJson(snapshot_, life)
                          : WeibullJson(life && snapshot_.order &&
                                                life->order_key == snapshot_.order->auftragkey
                                            ? life
                                            : nullptr));
            AddCrossOrigin(request, answer);
            target->Answer(answer, number);
        });
        return std::nullopt;
    }
    if (path == "/api/trend") return TrendResponse(request, connection);
    if (path == "/api/stream") {
        // HEAD on the stream returns the headers alone and starts no stream.
        if (request.method == "HEAD") {
            r.content_type = "text/event-stream; charset=utf-8";
            return r;
        }
        HttpResponse head;
        AddCrossOrigin(request, head);
        // The first status event goes out at once, so the client does not wait for the next
        // snapshot.
        connection.StartStream(head);
        connection.SendEvent("status", StatusEventData());
        return std::nullopt;
    }
    return ErrorResponse(404, QStringLiteral("Nicht gefunden"));
}

// Parameters are validated before any read. For example, positions=3,3,7 gives [3,7]; positions=0
// or 37 gives 400; from and to default to 0, and points defaults to 2000 within
// 2..kMaxTrendPoints.
std::optional<HttpResponse> LabServerCore::TrendResponse(const HttpRequest& request,
                                                         HttpConnection& connection) {
    TrendRequest t;
    t.quantity = request.Query("quantity").value_or(QByteArray());
    if (!TrendColumn(t.quantity)) {
        QStringList names;
        for (const QByteArray& q : TrendQuantities())
            names.append(QString::fromLatin1(q));
        return ErrorResponse(400, QStringLiteral("quantity: eine von ") +
                                      names.join(QStringLiteral(", ")));
    }
    const auto& order = snapshot_.order;
    if (const auto positions = request.Query("positions")) {
        for (const QByteArray& part : positions->split(',')) {
            const auto p = WholeNumber(part.trimmed(), 1, model::kPositionCount);
            if (!p) return ErrorResponse(400, QStringLiteral("positions: 1 bis 36, mit Komma"));
            if (std::find(t.positions.begin(), t.positions.end(), *p) == t.positions.end())
                t.positions.push_back(*p);
        }
    } else {
        // Without a positions parameter, the trend uses the positions currently occupied in the
        // order; with no order the list stays empty.
        for (int p = 1; p <= model::kPositionCount; ++p)
            if (order && order->belegung_aktuell[static_cast<size_t>(p - 1)])
                t.positions.push_back(p);
    }
    const auto from = request.Query("from");
    const auto to = request.Query("to");
    const auto points = request.Query("points");
    const auto first = from ? WholeNumber(from, 0, INT32_MAX) : std::optional<int>(0);
    const auto last = to ? WholeNumber(to, 0, INT32_MAX) : std::optional<int>(0);
    const auto max_points =
        points ? WholeNumber(points, 2, kMaxTrendPoints) : std::optional<int>(2000);
    if (!first || !last || !max_points)
        return ErrorResponse(
            400, QStringLiteral("from, to: Zyklen; points: 2 bis %1").arg(kMaxTrendPoints));
    t.first_cycle = *first;
    t.last_cycle = *last;
    t.max_points = *max_points;
    t.order_key = order ? order->auftragkey : 0;
    // With no order or no positions, an empty trend is answered at once and the reader is not
    // asked.
    if (t.order_key <= 0 || t.positions.empty()) {
        HttpResponse r;
        r.body = Compact(TrendJson(t, TrendResult{}));
        return r;
    }
    if (t.last_cycle == 0) {
        // Up to the last cycle the station knows of; the engine is asked only without one.
        t.last_cycle = std::max(order->anzahlzyklenbisher, snapshot_.live.controller_cycle_count);
    }

    QPointer<HttpConnection> target(&connection);
    const quint64 number = connection.RequestNumber();
    DataReader* reader = reader_;
    // The job runs on the reader's thread; its outcome is posted back to the server thread. A
    // database error becomes a 503 with its text, and an empty result without an error becomes
    // "Keine Datenbank".
    const bool started = RunOnReader([this, reader, target, number, t, request] {
        std::optional<TrendResult> result;
        QString error;
        try {
            result = reader->Trend(t);
        } catch (const db::FbError& e) {
            error = e.Text();
        }
        QMetaObject::invokeMethod(this, [this, target, number, t, request, result, error] {
            --reader_jobs_;
            if (!target) return;
            HttpResponse answer;
            if (result)
                answer.body = Compact(TrendJson(t, *result));
            else
                answer =
                    ErrorResponse(503, error.isEmpty() ? QStringLiteral("Keine Datenbank") : error);
            AddCrossOrigin(request, answer);
            target->Answer(answer, number);
        });
    });
    if (!started) {
        HttpResponse busy = ErrorResponse(503, QStringLiteral("Datenbankabfragen ausgelastet"));
        busy.AddHeader("Retry-After", "1");
        return busy;
    }
    return std::nullopt;
}

// Caps queued and running reader jobs at max_reader_jobs. Every job must post a decrement of
// reader_jobs_ back to the server thread, as both callers' jobs do. Nothing runs after shutdown or
// without a reader.
bool LabServerCore::RunOnReader(std::function<void()> job) {
    if (shut_down_ || reader_ == nullptr || reader_jobs_ >= limits_.max_reader_jobs) return false;
    ++reader_jobs_;
    QMetaObject::invokeMethod(reader_, std::move(job));
    return true;
}

// The evaluation counts as recent when the record count is unchanged or it is younger than 10 s;
// otherwise a read starts while the old evaluation still answers now. The callback waits only when
// there is no evaluation for this order and a read is running. For example, order 12 with a cached
// evaluation for order 9 queues it; if RunOnReader refused, it runs at once.
void LabServerCore::WithLifetime(std::function<void()> done) {
    const auto& order = snapshot_.order;
    const int32_t key = order ? order->auftragkey : 0;
    if (key <= 0) {
        done();
        return;
    }
    const bool have = life_ && life_->order_key == key;
    const bool recent =
        have && (life_->records == order->anzahldatensaetze ||
                 life_->made.msecsTo(QDateTime::currentDateTime()) < kLifetimeRefreshMs);
    if (!recent) StartLifetimeRead();
    if (!have && life_reading_)
        life_waiters_.push_back(std::move(done));
    else
        done();
}

// One read runs at a time, over the order as the snapshot shows it now.
void LabServerCore::StartLifetimeRead() {
    if (life_reading_) return;
    DataReader* reader = reader_;
    const auto order = snapshot_.order;
    life_reading_ = RunOnReader([this, reader, order] {
        std::optional<LifetimeView> view;
        try {
            view = reader->Lifetime(order);
        } catch (const db::FbError&) {
            // Served as not evaluated; the next request tries again.
        }
        // A failed read keeps the previous evaluation. The waiters are moved out before they run,
        // and each one checks its own connection.
        QMetaObject::invokeMethod(this, [this, view] {
            --reader_jobs_;
            life_reading_ = false;
            if (view) life_ = view;
            const auto waiters = std::move(life_waiters_);
            life_waiters_.clear();
            for (const auto& w : waiters)
                w();
        });
    });
}

} // namespace prx::web
