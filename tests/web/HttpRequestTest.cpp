// Reading a request head: what a browser sends is taken, with its path, query and
// headers; what is too large or malformed is refused with the right status before the
// station spends more on it.

#include "web/HttpRequest.h"

#include <gtest/gtest.h>

namespace prx::web {
namespace {

// One table row: the fields after state are checked only for the state named in their comment.
struct ParseCase {
    const char* name;
    QByteArray bytes;
    ParseState state;
    int status;           // with Failed
    const char* path;     // with Done
    int header_count = 0; // with Done
};

// gtest prints a failing row by its name instead of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseRequestTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseRequestTable, TakesOrRefuses) {
    const ParseCase& c = GetParam();
    // Copied because ParseRequest takes the buffer by reference and removes what it consumed.
    QByteArray buffer = c.bytes;
    const ParseResult r = ParseRequest(buffer);
    ASSERT_EQ(r.state, c.state);
    if (c.state == ParseState::Failed) {
        EXPECT_EQ(r.status, c.status);
    }
    if (c.state == ParseState::Done) {
        EXPECT_EQ(r.request.path, QByteArray(c.path));
        EXPECT_EQ(r.request.headers.size(), c.header_count);
    }
}

// ManyHeaders(2) gives "GET / HTTP/1.1\r\nX-H0: v\r\nX-H1: v\r\n\r\n". The rows with 32 and 33
// headers probe the bound from both sides.
QByteArray ManyHeaders(int count) {
    QByteArray out = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i)
        out += "X-H" + QByteArray::number(i) + ": v\r\n";
    return out + "\r\n";
}

// The three 9000-byte rows are a complete head over the bound, a header line that never ends, and
// a request line that never ends. They are refused with 431, 431 and 414 instead of waiting for
// more. "nothing_yet" and "head_incomplete" show that a short buffer asks for more rather than
// failing.
INSTANTIATE_TEST_SUITE_P(
    Heads, ParseRequestTable,
    testing::Values(
        ParseCase{"plain_get", "GET /api/status HTTP/1.1\r\nHost: a\r\n\r\n", ParseState::Done, 0,
                  "/api/status", 1},
        ParseCase{"bare_line_feeds", "GET / HTTP/1.0\nHost: a\n\n", ParseState::Done, 0, "/", 1},
        ParseCase{"leading_empty_lines", "\r\n\r\nGET /lab HTTP/1.1\r\n\r\n", ParseState::Done, 0,
                  "/lab", 0},
        ParseCase{"percent_decoded_path", "GET /static/style%2Ecss HTTP/1.1\r\n\r\n",
                  ParseState::Done, 0, "/static/style.css", 0},
        ParseCase{"head_incomplete", "GET /api/status HTTP/1.1\r\nHost: a\r\n",
                  ParseState::NeedMore, 0, ""},
        ParseCase{"nothing_yet", "", ParseState::NeedMore, 0, ""},
        ParseCase{"absolute_target", "GET http://x/ HTTP/1.1\r\n\r\n", ParseState::Failed, 400, ""},
        ParseCase{"no_version", "GET /\r\n\r\n", ParseState::Failed, 400, ""},
        ParseCase{"other_version", "GET / HTTP/2.0\r\n\r\n", ParseState::Failed, 505, ""},
        ParseCase{"blank_in_target", "GET /a b HTTP/1.1\r\n\r\n", ParseState::Failed, 400, ""},
        ParseCase{"broken_escape", "GET /a%zz HTTP/1.1\r\n\r\n", ParseState::Failed, 400, ""},
        ParseCase{"escaped_control", "GET /a%00b HTTP/1.1\r\n\r\n", ParseState::Failed, 400, ""},
        ParseCase{"broken_query_escape", "GET /a?x=%4 HTTP/1.1\r\n\r\n", ParseState::Failed, 400,
                  ""},
        ParseCase{"header_without_colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", ParseState::Failed, 400,
                  ""},
        ParseCase{"blank_before_colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n", ParseState::Failed,
                  400, ""},
        ParseCase{"folded_header", "GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n", ParseState::Failed, 400,
                  ""},
        ParseCase{"control_in_value", "GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", ParseState::Failed, 400,
                  ""},
        ParseCase{"headers_at_bound", ManyHeaders(32), ParseState::Done, 0, "/", 32},
        ParseCase{"headers_over_bound", ManyHeaders(33), ParseState::Failed, 431, ""},
        ParseCase{"head_over_bound", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n",
                  ParseState::Failed, 431, ""},
        ParseCase{"endless_header_line", "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a'),
                  ParseState::Failed, 431, ""},
        ParseCase{"endless_request_line", "GET /" + QByteArray(9000, 'a'), ParseState::Failed, 414,
                  ""}));

// Each Done removes exactly one request from the buffer, so after two the trailing "GET" remains,
// and being incomplete it gives NeedMore. The first request has no Connection header and is kept
// alive; the second asks to close.
TEST(ParseRequest, KeepsPipelinedBytesForTheNextRequest) {
    QByteArray buffer = "GET /a HTTP/1.1\r\n\r\nHEAD /b HTTP/1.1\r\nConnection: close\r\n\r\nGET";
    const ParseResult first = ParseRequest(buffer);
    ASSERT_EQ(first.state, ParseState::Done);
    EXPECT_EQ(first.request.path, "/a");
    EXPECT_TRUE(first.request.KeepAlive());
    const ParseResult second = ParseRequest(buffer);
    ASSERT_EQ(second.state, ParseState::Done);
    EXPECT_EQ(second.request.method, "HEAD");
    EXPECT_FALSE(second.request.KeepAlive());
    EXPECT_EQ(buffer, "GET");
    EXPECT_EQ(ParseRequest(buffer).state, ParseState::NeedMore);
}

// Query values are percent- and plus-decoded, so %2C becomes a comma and + a blank. A key without
// = is present with an empty value, while an absent key gives no value at all. Header names match
// regardless of case, and values lose their surrounding blanks.
TEST(ParseRequest, DecodesQueryAndHeaders) {
    QByteArray buffer = "GET /api/trend?quantity=vf_ende&positions=1%2C2&note=a+b&flag HTTP/1.1\r\n"
                        "Authorization:  Bearer abc \r\nORIGIN: http://x:1\r\n\r\n";
    const ParseResult r = ParseRequest(buffer);
    ASSERT_EQ(r.state, ParseState::Done);
    EXPECT_EQ(r.request.Query("quantity"), QByteArray("vf_ende"));
    EXPECT_EQ(r.request.Query("positions"), QByteArray("1,2"));
    EXPECT_EQ(r.request.Query("note"), QByteArray("a b"));
    EXPECT_EQ(r.request.Query("flag"), QByteArray());
    EXPECT_FALSE(r.request.Query("missing").has_value());
    EXPECT_EQ(r.request.Header("authorization"), "Bearer abc");
    EXPECT_EQ(r.request.Header("origin"), "http://x:1");
}

} // namespace
} // namespace prx::web
