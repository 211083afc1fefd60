// Request heads of the lab view, as a browser or anything else on the network may send
// them, in the pieces a connection receives them: whatever arrives, the parser either takes
// whole requests off the front of the buffer, waits for more while it holds no more than
// its bound, or refuses with one of its statuses; a request taken holds only what a route
// can look at (a path from the root without control characters, at most the allowed
// headers). The first byte chooses where the input is cut into pieces.

#include "FuzzCheck.h"
#include "web/HttpRequest.h"

using namespace prx;

namespace {

bool IsRefusal(int status) {
    return status == 400 || status == 413 || status == 414 || status == 431 || status == 505;
}

void CheckRequest(const web::HttpRequest& r, const web::RequestLimits& limits) {
    fuzz::Check(r.path.startsWith('/'), "path from the root");
    for (char c : r.path)
        fuzz::Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "no control in path");
    fuzz::Check(r.headers.size() <= limits.max_headers, "header count bound");
    fuzz::Check(!r.method.isEmpty(), "a method");
    for (const auto& [name, value] : r.headers) {
        fuzz::Check(!name.isEmpty() && name == name.toLower(), "names lower-case");
        fuzz::Check(!value.contains('\r') && !value.contains('\n'), "values are one line");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 64;
    const QByteArray input = fuzz::Bytes(data + 1, size - 1);
    const web::RequestLimits limits{512, 8};
    QByteArray buffer;
    for (qsizetype at = 0; at < input.size(); at += static_cast<qsizetype>(piece)) {
        buffer += input.mid(at, static_cast<qsizetype>(piece));
        for (;;) {
            const qsizetype before = buffer.size();
            const web::ParseResult r = web::ParseRequest(buffer, limits);
            if (r.state == web::ParseState::NeedMore) {
                // Waiting never holds more than a head may be (plus the piece just added).
                fuzz::Check(buffer.size() <= limits.max_head_bytes, "waiting within the bound");
                break;
            }
            if (r.state == web::ParseState::Failed) {
                fuzz::Check(IsRefusal(r.status), "a refusal status");
                return 0; // the connection ends here
            }
            fuzz::Check(buffer.size() < before, "a request taken shortens the buffer");
            CheckRequest(r.request, limits);
        }
    }
    return 0;
}
