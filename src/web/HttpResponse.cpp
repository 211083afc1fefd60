/*
 * Builds an answer's bytes: the status line with its phrase, the headers every answer carries, the
 * answer's own headers, then the body unless a HEAD request asked. ErrorResponse keeps the default
 * JSON content type and fills the body with one compact object.
 */
#include "web/HttpResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace prx::web {

QByteArray ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // Any other code still gets a phrase, so the status line always has three parts.
    default:
        return "Status";
    }
}

HttpResponse ErrorResponse(int status, const QString& text) {
    HttpResponse r;
    r.status = status;
    r.body =
        QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
    return r;
}

QByteArray Serialize(const HttpResponse& response, bool head_only) {
    QByteArray out;
    // 256 bytes is only a guess at the head's size; out grows past it when needed.
    out.reserve(256 + (head_only ? 0 : response.body.size()));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + ReasonPhrase(response.status) +
           "\r\n";
    if (!response.content_type.isEmpty()) out += "Content-Type: " + response.content_type + "\r\n";
    // This is the body's length even when head_only drops the body, so a HEAD answer states the
    // length a GET would get.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Referrer-Policy: no-referrer\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Without close, no Connection header is written at all.
    if (response.close) out += "Connection: close\r\n";
    out += "\r\n";
    if (!head_only) out += response.body;
    return out;
}

} // namespace prx::web
