#pragma once
// What a browser asks of the lab view, read from the bytes of one connection. The lab view
// only ever reads, so a request is its head alone: a request line, a bounded number of
// header lines of bounded size, and no body. Anything larger or malformed is refused
// before it costs the station more than the few kilobytes the bounds allow.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace prx::web {

// The bounds of one request head.
struct RequestLimits {
    int max_head_bytes = 8192; // request line and header lines together
    int max_headers = 32;
};

struct HttpRequest {
    QByteArray method;                            // as sent, e.g. "GET"
    QByteArray target;                            // as sent, e.g. "/api/trend?quantity=vf_ende"
    QByteArray path;                              // the target before '?', percent-decoded
    QByteArray version;                           // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> query;   // decoded names and values
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-case, values trimmed

    // The first header of that (lower-case) name; empty when there is none.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
    // The first query value of that name.
    std::optional<QByteArray> Query(const QByteArray& name) const;
    // The client asked to keep the connection open after the answer.
    bool KeepAlive() const;
};

// How far the parser got with the bytes it has.
enum class ParseState {
    NeedMore, // the head is not complete yet
    Done,     // one request was taken; its bytes are removed from the buffer
    Failed,   // the bytes are no request the lab view takes; answer `status` and close
};

struct ParseResult {
    ParseState state = ParseState::NeedMore;
    HttpRequest request;
    int status = 0; // with Failed: 400, 414, 431, 413, 505
};

// Takes one request head off the front of `buffer` (bytes received on one connection).
// Pipelined bytes after the head stay in the buffer for the next call.
ParseResult ParseRequest(QByteArray& buffer, const RequestLimits& limits = {});

// Splits "a=1&b=x%20y" into decoded pairs; '+' stands for a blank.
QList<QPair<QByteArray, QByteArray>> ParseQuery(const QByteArray& text);

} // namespace prx::web
