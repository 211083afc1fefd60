/*
 * Sends raw bytes to a loopback HTTP server and parses one answer by hand. ReadAnswer gathers
 * bytes until the blank line that ends the head, then parses the status and headers. It then reads
 * on until Content-Length bytes of body have arrived, the peer closes, or time runs out. Exchange
 * and Get wrap this with a fresh connection and then check whether the server closed it.
 */
#include "HttpClient.h"

#include <QElapsedTimer>

namespace prx::web::test {

QByteArray HttpAnswer::Header(const QByteArray& name) const {
    // Searches linearly for the first header with that name. Names are lowered when parsed, so
    // callers pass lower case; a missing header gives an empty array.
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

HttpAnswer ReadAnswer(QTcpSocket& socket, int timeout_ms, bool head_only) {
    HttpAnswer answer;
    QByteArray in;
    QElapsedTimer clock;
    clock.start();
    qsizetype head_end = -1;
    qint64 length = -1;
    while (clock.elapsed() < timeout_ms) {
        // Waits in 50 ms steps so the overall timeout is checked between them. A failed wait on a
        // socket that is no longer connected means the peer closed, and what is left is read once
        // more.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50)) {
            if (socket.state() != QAbstractSocket::ConnectedState) {
                answer.closed = true;
                in += socket.readAll();
                break;
            }
        }
        in += socket.readAll();
        if (head_end < 0) {
            head_end = in.indexOf("\r\n\r\n");
            if (head_end < 0) continue;
            const QList<QByteArray> lines = in.left(head_end).split('\n');
            // "HTTP/1.1 200 OK" splits into three parts, giving status 200; a line with no blank
            // leaves status 0.
            const QList<QByteArray> status = lines.front().split(' ');
            if (status.size() >= 2) answer.status = status.at(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // Starting at i = 1 skips the status line, and colon > 0 skips lines without a
                // name.
                if (colon > 0)
                    answer.headers.append(
                        {line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
            }
            if (answer.Header("content-length").size() > 0)
                length = answer.Header("content-length").toLongLong();
            // An answer to HEAD has no body, whatever Content-Length says.
            if (head_only) length = 0;
        }
        // With head_end 40 and length 5, reading stops once 49 bytes are in. Without
        // Content-Length, length stays -1 and reading goes on until close or time-out.
        if (length >= 0 && in.size() >= head_end + 4 + length) break;
    }
    if (head_end >= 0) {
        // Bytes beyond Content-Length are dropped.
        answer.body = length >= 0 ? in.mid(head_end + 4, length) : in.mid(head_end + 4);
    }
    if (!answer.closed && socket.state() != QAbstractSocket::ConnectedState) answer.closed = true;
    return answer;
}

HttpAnswer Exchange(quint16 port, const QByteArray& bytes, int timeout_ms) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(timeout_ms)) return {};
    socket.write(bytes);
    socket.waitForBytesWritten(timeout_ms);
    const bool head_only = bytes.startsWith("HEAD ");
    HttpAnswer answer = ReadAnswer(socket, timeout_ms, head_only);
    if (!answer.closed && answer.status != 0) {
        // Whether the server closes after this answer: wait briefly for the close.
        socket.waitForDisconnected(answer.Header("connection") == "close" ? timeout_ms : 1);
        answer.closed = socket.state() != QAbstractSocket::ConnectedState;
    }
    return answer;
}

HttpAnswer Get(quint16 port, const QByteArray& target, const QByteArray& extra,
               const QByteArray& method) {
    // Always sends Connection: close, so an answering server is asked to end the connection after
    // it.
    return Exchange(port, method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                              "Connection: close\r\n\r\n");
}

} // namespace prx::web::test
