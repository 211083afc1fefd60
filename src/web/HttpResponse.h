#pragma once
// The lab view's answers as bytes on the wire: status line, headers, body. Every answer
// says how long it is (or that it is an event stream) and forbids caching and sniffing,
// since it shows a bench's live state.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace prx::web {

struct HttpResponse {
    int status = 200;
    QByteArray content_type = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // beyond the ones every answer has
    bool close = false;                           // the connection ends after it

    void AddHeader(const QByteArray& name, const QByteArray& value) {
        headers.append({name, value});
    }
};

QByteArray ReasonPhrase(int status);
// An answer of `status` with a short JSON body {"error": text}.
HttpResponse ErrorResponse(int status, const QString& text);
// The bytes of `response`; a HEAD request gets the same head without the body.
QByteArray Serialize(const HttpResponse& response, bool head_only);

} // namespace prx::web
