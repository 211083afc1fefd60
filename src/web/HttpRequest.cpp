#include "web/HttpRequest.h"

namespace prx::web {

namespace {

// Characters of a method or header name (a token).
bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool IsToken(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

// A header value may hold visible characters, blanks and tabs, and bytes above 127.
bool IsFieldValue(const QByteArray& text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t') return false;
        if (u == 0x7f) return false;
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes `text`; nothing when an escape is malformed or decodes to a control
// character (no path or value of ours holds one).
std::optional<QByteArray> PercentDecode(const QByteArray& text, bool plus_is_blank) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plus_is_blank) {
            c = ' ';
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        out.append(c);
    }
    return out;
}

ParseResult Fail(int status) {
    ParseResult r;
    r.state = ParseState::Failed;
    r.status = status;
    return r;
}

// The request line "METHOD /target HTTP/1.1"; the status of the refusal, or 0.
int ParseRequestLine(const QByteArray& line, HttpRequest& request) {
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    if (first <= 0 || last <= first + 1) return 400;
    request.method = line.left(first);
    request.target = line.mid(first + 1, last - first - 1);
    request.version = line.mid(last + 1);
    if (!IsToken(request.method)) return 400;
    // Only the origin form: a path from the root, never a whole address or "*".
    if (!request.target.startsWith('/') || request.target.contains(' ')) return 400;
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        return request.version.startsWith("HTTP/") ? 505 : 400;
    }
    const qsizetype question = request.target.indexOf('?');
    const QByteArray raw_path = question < 0 ? request.target : request.target.left(question);
    const auto path = PercentDecode(raw_path, false);
    if (!path) return 400;
    request.path = *path;
    if (question >= 0) {
        const QByteArray raw_query = request.target.mid(question + 1);
        // Every escape of the query must be sound too.
        for (const QByteArray& part : raw_query.split('&'))
            if (!PercentDecode(part, true)) return 400;
        request.query = ParseQuery(raw_query);
    }
    return 0;
}

} // namespace

QByteArray HttpRequest::Header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

bool HttpRequest::HasHeader(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first == name) return true;
    return false;
}

std::optional<QByteArray> HttpRequest::Query(const QByteArray& name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return std::nullopt;
}

bool HttpRequest::KeepAlive() const {
    const QByteArray connection = Header("connection").toLower();
    if (version == "HTTP/1.0") return connection.contains("keep-alive");
    return !connection.contains("close");
}

QList<QPair<QByteArray, QByteArray>> ParseQuery(const QByteArray& text) {
    QList<QPair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& part : text.split('&')) {
        if (part.isEmpty()) continue;
        const qsizetype equals = part.indexOf('=');
        const auto name = PercentDecode(equals < 0 ? part : part.left(equals), true);
        const auto value = PercentDecode(equals < 0 ? QByteArray() : part.mid(equals + 1), true);
        if (!name || !value) continue;
        pairs.append({*name, *value});
    }
    return pairs;
}

ParseResult ParseRequest(QByteArray& buffer, const RequestLimits& limits) {
    // Empty lines before a request are left over from the one before; they are skipped.
    qsizetype start = 0;
    while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n'))
        ++start;
    if (start > 0) buffer.remove(0, start);
    if (buffer.isEmpty()) return {};

    // The head ends at the first empty line; a line ends with CRLF (a bare LF is taken too).
    qsizetype end = -1;
    qsizetype head_length = 0;
    for (qsizetype i = buffer.indexOf('\n'); i >= 0; i = buffer.indexOf('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
            end = i;
            head_length = i + 2;
            break;
        }
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
            end = i;
            head_length = i + 3;
            break;
        }
        if (i >= limits.max_head_bytes) break;
    }
    if (end < 0) {
        if (buffer.size() <= limits.max_head_bytes) return {};
        // A request line alone longer than the bound names a target too long to serve.
        const qsizetype first_line = buffer.indexOf('\n');
        return Fail(first_line < 0 || first_line > limits.max_head_bytes ? 414 : 431);
    }
    if (head_length > limits.max_head_bytes) return Fail(431);

    const QByteArray head = buffer.left(end);
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);

    ParseResult result;
    HttpRequest& request = result.request;
    if (const int status = ParseRequestLine(lines.front(), request); status != 0)
        return Fail(status);
    if (lines.size() - 1 > limits.max_headers) return Fail(431);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // A folded line continues the one before; that form is obsolete and refused.
        if (line.startsWith(' ') || line.startsWith('\t')) return Fail(400);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return Fail(400);
        const QByteArray name = line.left(colon);
        if (!IsToken(name)) return Fail(400);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!IsFieldValue(value)) return Fail(400);
        request.headers.append({name.toLower(), value});
    }
    buffer.remove(0, head_length);
    result.state = ParseState::Done;
    return result;
}

} // namespace prx::web
