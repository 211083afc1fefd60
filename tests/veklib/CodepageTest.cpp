/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions. Every byte
 * value must survive a read and write round trip, selected bytes must map to and from given code
 * points, and characters with no byte must be written as a question mark.
 */
#include "veklib/Codepage.h"

#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

TEST(CodepageTest, EveryByteReadsBackUnchanged) {
    // Files written by an existing station must survive being read and written again,
    // including the five bytes Windows-1252 leaves unassigned.
    QByteArray all_bytes;
    // Builds all 256 byte values in order, so one conversion covers the whole range at once.
    for (int b = 0; b < 256; ++b)
        all_bytes.append(static_cast<char>(b));
    const QString text = FromWin1252(all_bytes);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToWin1252(text), all_bytes);
    // Repeats the round trip one byte at a time, so a failure names the byte that broke instead of
    // only reporting a mismatched array.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, static_cast<char>(b));
        EXPECT_EQ(ToWin1252(FromWin1252(one)), one) << "byte " << b;
    }
}

TEST(CodepageTest, BytesMapToTheirCharacters) {
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x41, u'A'},   {0x00, 0x0000}, {0x7F, 0x007F}, {0x80, 0x20AC}, // euro sign
        {0x82, 0x201A}, {0x84, 0x201E}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x8C, 0x0152},
        {0x8E, 0x017D}, {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x99, 0x2122}, {0x9A, 0x0161}, {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xB0, 0x00B0}, {0xB5, 0x00B5}, {0xC4, 0x00C4}, {0xD6, 0x00D6},
        {0xDC, 0x00DC}, {0xDF, 0x00DF}, {0xE4, 0x00E4}, {0xF6, 0x00F6}, {0xFC, 0x00FC},
        {0xFF, 0x00FF}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x9D, 0x009D},
    };
    for (const auto& [byte, code] : cases) {
        // Traces the byte as an int, so a failing case reports its number rather than a raw char.
        SCOPED_TRACE(int(byte));
        const QByteArray bytes(1, static_cast<char>(byte));
        EXPECT_EQ(FromWin1252(bytes), QString(QChar(code)));
        EXPECT_EQ(ToWin1252(QString(QChar(code))), bytes);
    }
}

TEST(CodepageTest, CharactersWithoutACodeBecomeQuestionMarks) {
    // Each case checks only the write direction. The empty string must give an empty byte array,
    // and a pair of UTF-16 units counts as one character.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("\u03a9"), "?"},       // Greek capital omega
        {QStringLiteral("a\u4e2db"), "a?b"},   // CJK
        {QStringLiteral("\U0001F600!"), "?!"}, // one character, two units
        {QString(QChar(0xD800)) + u'x', "?x"}, // lone surrogate half
        {QString(QChar(0x0080)), "?"},         // C1 control with no byte
        {QString(QChar(0x009F)), "?"},
        {QStringLiteral("St\u00f6rung \u20ac 5 \u00b5s"), "St\xf6rung \x80 5 \xb5s"},
        {QString(), QByteArray()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ToWin1252(text), expected) << text.toStdString();
}

} // namespace
} // namespace prx::veklib
