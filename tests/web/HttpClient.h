#pragma once
// A plain HTTP client on a loopback socket for the lab view's tests: it sends the bytes
// it is given, so a test can send what no library would (oversized heads, bodies, broken
// lines), and reads the answer as it comes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpSocket>
#include <memory>

namespace prx::web::test {

struct HttpAnswer {
    int status = 0;                               // 0: no answer
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-case
    QByteArray body;
    bool closed = false; // the server closed the connection after it

    QByteArray Header(const QByteArray& name) const;
};

// Sends `bytes` on a new connection and reads one answer (up to `timeout_ms`).
HttpAnswer Exchange(quint16 port, const QByteArray& bytes, int timeout_ms = 5000);
// "GET <target>" with the usual headers and `extra` lines (each ending in CRLF).
HttpAnswer Get(quint16 port, const QByteArray& target, const QByteArray& extra = {},
               const QByteArray& method = "GET");

// Reads one answer off an open connection (bytes after it are dropped).
HttpAnswer ReadAnswer(QTcpSocket& socket, int timeout_ms = 5000, bool head_only = false);

} // namespace prx::web::test
