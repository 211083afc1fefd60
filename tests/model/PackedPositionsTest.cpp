/*
 * Tests the text forms of per-position tables, using 1-based positions that PositionIndex turns
 * into array indexes. Occupancy is one character per position, with several characters read as
 * yes. Gate voltages and temperature channels are semicolon-separated integer fields.
 * Parameterised cases feed odd texts to the unpack functions, and the pack tests write a table and
 * read it back through the matching unpack.
 */
#include "model/PackedPositions.h"

#include <gtest/gtest.h>
#include <ostream>

namespace prx::model {
namespace {

// occupied lists the 1-based positions expected true; every other position must come out false.
struct OccupancyCase {
    const char* text;
    std::vector<int> occupied; // positions
};

// Lets gtest name a failing case by its quoted text instead of a byte dump.
void PrintTo(const OccupancyCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class UnpackOccupancyTest : public ::testing::TestWithParam<OccupancyCase> {};

TEST_P(UnpackOccupancyTest, MarksExactlyTheYesCharacters) {
    const OccupancyCase& c = GetParam();
    const PerPosition<bool> occupied = UnpackOccupancy(QString::fromUtf8(c.text));
    // Every position from 1 to kPositionCount is checked, so a stray true anywhere fails, not only
    // a missing expected one.
    for (int position = 1; position <= kPositionCount; ++position) {
        const bool expected =
            std::find(c.occupied.begin(), c.occupied.end(), position) != c.occupied.end();
        EXPECT_EQ(occupied[PositionIndex(position)], expected) << "position " << position;
    }
}

// The empty text must leave every position free, the same as a text of zeros.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnpackOccupancyTest,
    ::testing::Values(OccupancyCase{"", {}},
                      OccupancyCase{"100000000000000000000000000000000001", {1, 36}},
                      // Every spelling of "yes" an older program may have written.
                      OccupancyCase{"1JTYjty0NnFf x", {1, 2, 3, 4, 5, 6, 7}},
                      // A short text leaves the missing positions free.
                      OccupancyCase{"0001", {4}},
                      // Characters beyond 36 are not positions.
                      OccupancyCase{"0000000000000000000000000000000000001111", {}}));

TEST(PackOccupancy, WritesOneDigitPerPositionAndReadsBack) {
    PerPosition<bool> occupied{};
    occupied[PositionIndex(2)] = true;
    occupied[PositionIndex(13)] = true;
    occupied[PositionIndex(36)] = true;
    const QString text = PackOccupancy(occupied);
    // Positions 2, 13 and 36 appear as '1' at character offsets 1, 12 and 35 of a 36-character
    // text, with '0' everywhere else.
    EXPECT_EQ(text, QStringLiteral("010000000000100000000000000000000001"));
    EXPECT_EQ(UnpackOccupancy(text), occupied);
}

// The same text is read both as gate voltages and as channels; the two expectations differ only
// where the integer does not fit in 8 bits.
struct ListCase {
    const char* text;
    int position;
    int expected_voltage;
    int expected_channel;
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" position " << c.position;
}

class UnpackListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(UnpackListTest, ReadsTheLeadingIntegerOfTheField) {
    const ListCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(UnpackGateVoltages(text)[PositionIndex(c.position)], c.expected_voltage);
    // Channels are uint8_t and keep the low 8 bits of the field. So -500 gives 12 (-500 + 512),
    // 300 gives 44 (300 - 256), and 2147483647 gives 255.
    EXPECT_EQ(UnpackChannels(text)[PositionIndex(c.position)], c.expected_channel);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UnpackListTest,
    ::testing::Values(ListCase{"5;6;7;", 2, 6, 6}, ListCase{"5;6;7;", 4, 0, 0}, // missing field
                      ListCase{" 12 ;x", 1, 12, 12},                            // trimmed
                      ListCase{"1;2", 2, 2, 2},   // last field without ";"
                      ListCase{"12.5;", 1, 0, 0}, // not an integer
                      ListCase{"7x;", 1, 7, 7},   // leading run only
                      ListCase{"+7;", 1, 7, 7},
                      ListCase{"-500;", 1, -500, 12}, // channel keeps the low 8 bits
                      ListCase{"300;", 1, 300, 44}, ListCase{"2147483647;", 1, 2147483647, 255},
                      ListCase{"abc;", 1, 0, 0}, ListCase{";;9;", 3, 9, 9}));

TEST(PackLists, WriteEveryPositionFollowedBySemicolonAndReadBack) {
    // The expected text "1;2;…;36;" requires the default table to give position i channel i.
    const PerPosition<uint8_t> channels = DefaultTemperatureChannels();
    QString expected;
    for (int i = 1; i <= kPositionCount; ++i)
        expected += QString::number(i) + u';';
    EXPECT_EQ(PackChannels(channels), expected);
    EXPECT_EQ(UnpackChannels(PackChannels(channels)), channels);

    PerPosition<int32_t> voltages{};
    for (int i = 0; i < kPositionCount; ++i)
        voltages[i] = (i % 2 == 0 ? 1 : -1) * (i * 997);
    voltages[35] = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(UnpackGateVoltages(PackGateVoltages(voltages)), voltages);
    EXPECT_TRUE(PackGateVoltages(voltages).startsWith(QStringLiteral("0;-997;1994;")));
}

} // namespace
} // namespace prx::model
