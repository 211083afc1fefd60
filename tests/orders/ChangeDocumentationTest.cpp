/*
 * Checks two order-store helpers. FitHistory cuts a CRLF-separated history down to a byte budget
 * and reports whether it cut anything. ChangeDocumentation turns an operator's memo, string and
 * element entries into an answer and remembers the order key it last documented. Each test builds
 * its own objects, so nothing carries over between them.
 */
#include "orders/ChangeDocumentation.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

// FitHistory shortens the history in place and returns whether it removed anything. For
// "alt\r\nneu1\r\nneu2" (15 bytes, limit 12), dropping "alt\r\n" leaves 10 bytes. For the
// four-line case (22 bytes, limit 7), even "3333\r\n4444" is 10 bytes, so only "4444" stays.
TEST(FitHistory, DropsTheOldestLinesFirst) {
    struct Case {
        const char* name;
        QString history;
        int max_bytes;
        QString fitted;
        bool cut;
    };
    // The separators count as bytes and the limit is inclusive: "a\r\nb" is exactly 4 bytes and
    // passes uncut. When the last line alone is too long, its leading characters go, as "abcdefgh"
    // becomes "defgh".
    const Case cases[] = {
        {"fits", QStringLiteral("a\r\nb"), 4, QStringLiteral("a\r\nb"), false},
        {"oldest line goes", QStringLiteral("alt\r\nneu1\r\nneu2"), 12,
         QStringLiteral("neu1\r\nneu2"), true},
        {"several lines go", QStringLiteral("1111\r\n2222\r\n3333\r\n4444"), 7,
         QStringLiteral("4444"), true},
        // Umlauts are one byte each in the database's code page.
        {"umlauts count once", QStringLiteral("äöü\r\nÄÖÜ"), 5, QStringLiteral("ÄÖÜ"), true},
        {"one long line loses its start", QStringLiteral("x\r\nabcdefgh"), 5,
         QStringLiteral("defgh"), true},
    };
    for (const Case& c : cases) {
        QString history = c.history;
        // The case name is streamed so a failing row can be identified in the loop.
        EXPECT_EQ(FitHistory(history, c.max_bytes), c.cut) << c.name;
        EXPECT_EQ(history, c.fitted) << c.name;
    }
}

// Accept trims the memo. It replaces string and element only when an entry reads as a whole
// number, so " 1 " and "-4" are taken. "", "zwei", "7a", "2.5" and "1e3" keep the 2 and 7 the
// answer came in with. A memo of blanks only yields a null text.
TEST(ChangeDocumentation, TakesTrimmedTextAndWholeNumbersOnly) {
    struct Case {
        const char* memo;
        const char* string;
        const char* element;
        QString text;
        int string_out;
        int element_out;
    };
    // The caller comes in with string 2 and element 7.
    const Case cases[] = {
        {"  Strang 2 neu bestückt \n", "3", "12", QStringLiteral("Strang 2 neu bestückt"), 3, 12},
        {"x", " 1 ", "-4", QStringLiteral("x"), 1, -4},
        {"x", "", "", QStringLiteral("x"), 2, 7},
        {"x", "zwei", "7a", QStringLiteral("x"), 2, 7},
        {"x", "2.5", "1e3", QStringLiteral("x"), 2, 7},
        {"   ", "1", "1", QString(), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memo);
        ChangeDocumentation documentation;
        // The text starts as "alt" so each row proves the text is always overwritten, even by the
        // null result of a blank memo.
        ChangeDocumentationAnswer answer{QStringLiteral("alt"), 2, 7};
        documentation.Accept(
            {QString::fromUtf8(c.memo), QString::fromUtf8(c.string), QString::fromUtf8(c.element)},
            5, answer);
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(answer.string, c.string_out);
        EXPECT_EQ(answer.element, c.element_out);
    }
}

// StartsEmpty(key) is false only for the key last documented with non-blank text. Documenting
// another key, here 6, makes key 5 start empty again.
TEST(ChangeDocumentation, FieldsStayForTheOrderLastDocumented) {
    ChangeDocumentation documentation;
    EXPECT_TRUE(documentation.StartsEmpty(5));
    ChangeDocumentationAnswer answer;
    // Without text nothing is documented: the next call starts empty again.
    documentation.Accept({QStringLiteral("  "), {}, {}}, 5, answer);
    EXPECT_TRUE(documentation.StartsEmpty(5));
    documentation.Accept({QStringLiteral("Gate geändert"), {}, {}}, 5, answer);
    EXPECT_FALSE(documentation.StartsEmpty(5));
    EXPECT_TRUE(documentation.StartsEmpty(6));
    documentation.Accept({QStringLiteral("anderer Versuch"), {}, {}}, 6, answer);
    EXPECT_TRUE(documentation.StartsEmpty(5));
    EXPECT_EQ(documentation.LastDocumentedKey(), 6);
}

} // namespace
} // namespace prx::store
