/*
 * Pins down the text helpers used for controller replies, INI values and operator input. They
 * cover numbered field access, dates and times, numbers with either decimal separator, yes/no
 * words and text clean-up. Most tests run a table of cases through one function, with SCOPED_TRACE
 * naming the input so a failure shows which row broke. The decimal separator, list separator and
 * program language are process-wide. The fixture therefore restores them around every test, and
 * tests that change them mid-way rely on that.
 */
#include "veklib/TextToolkit.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <limits>

namespace prx::veklib {
namespace {

// The formats are process-wide; every test starts from the station's defaults and leaves
// them that way for the next one.
class TextToolkitTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFormats(); }
    void TearDown() override { ResetFormats(); }
    static void ResetFormats() {
        SetDecimalSeparator(u',');
        SetListSeparator(u';');
        // Language 1031 is the setting for which BoolToText gives "ja"/"nein", as a test below
        // shows.
        SetProgramLanguage(1031);
    }
};

// ---- field access ----

struct FieldCase {
    const char* text;
    int n;
    const char* expected;
};

// Fields are numbered from 1. An empty field, a number past the last field, and n of 0 or less all
// give an empty text. A trailing comma makes an empty extra field, and blanks inside a field are
// kept.
TEST_F(TextToolkitTest, CommaFieldTakesTheNthFieldOrNothing) {
    const FieldCase cases[] = {
        {"1,,3", 2, ""},   {"1,2", 5, ""},    {"", 1, ""},         {"a,b,c", 1, "a"},
        {"a,b,c", 2, "b"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, ""},    {"a,b,c,", 4, ""},
        {",a", 1, ""},     {",a", 2, "a"},    {"abc", 1, "abc"},   {"abc", 2, ""},
        {"a,b", 0, ""},    {"a,b", -1, ""},   {"x y,z", 1, "x y"}, {",,,", 3, ""},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(CommaField(QString::fromLatin1(c.text), c.n), QString::fromLatin1(c.expected));
    }
}

TEST_F(TextToolkitTest, FieldTextUsesTheGivenSeparatorOnly) {
    const QString text = QStringLiteral("a,b;c,d;e");
    EXPECT_EQ(FieldText(text, 1, u';'), QStringLiteral("a,b"));
    EXPECT_EQ(FieldText(text, 2, u';'), QStringLiteral("c,d"));
    EXPECT_EQ(FieldText(text, 3, u';'), QStringLiteral("e"));
    EXPECT_EQ(FieldText(text, 4, u';'), QString());
    // With ',' as separator the semicolons are ordinary characters, so field 2 runs from after the
    // first comma to the next one: "b;c".
    EXPECT_EQ(FieldText(text, 2, u','), QStringLiteral("b;c"));
}

struct IntFieldCase {
    const char* text;
    int n;
    int32_t expected;
};

// A field reads only if the whole field, after surrounding blanks, is an optional sign and decimal
// digits that fit int32. Overflow, hex, decimals, lone or doubled signs and trailing letters all
// give 0. So 0 cannot be told apart from a literal "0".
TEST_F(TextToolkitTest, CommaFieldIntReadsSignedIntegersAndZeroForEverythingElse) {
    const IntFieldCase cases[] = {
        {"12,-34,+5", 1, 12},
        {"12,-34,+5", 2, -34},
        {"12,-34,+5", 3, 5},
        {"12,-34,+5", 4, 0},
        {"1,,3", 2, 0},
        {"1,2x", 2, 0},
        {"1.5", 1, 0},
        {"-", 1, 0},
        {"+", 1, 0},
        {"--1", 1, 0},
        {"", 1, 0},
        {"2147483647", 1, std::numeric_limits<int32_t>::max()},
        {"-2147483648", 1, std::numeric_limits<int32_t>::min()},
        {"2147483648", 1, 0},
        {"-2147483649", 1, 0},
        {"99999999999999999999", 1, 0},
        {"007", 1, 7},
        {" 7 ", 1, 7},
        {"0x10", 1, 0},
    };
    for (const IntFieldCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.n));
        EXPECT_EQ(CommaFieldInt(QString::fromLatin1(c.text), c.n), c.expected);
        // Both the QString and QStringView overloads must agree on every case.
        EXPECT_EQ(CommaFieldInt(QStringView(QString::fromLatin1(c.text)), c.n), c.expected);
    }
}

TEST_F(TextToolkitTest, EveryFieldOfAFullStatusReplyReadsBack) {
    // A status reply carries 54 fields; the poll reads each one by number.
    QStringList fields;
    std::vector<int32_t> values;
    for (int i = 1; i <= 54; ++i) {
        // Field i holds i*104729, negated for every third field, so i=3 gives -314187; the largest
        // magnitude, 54*104729 = 5655366, stays well inside int32.
        const int32_t value = (i % 3 == 0 ? -1 : 1) * i * 104729;
        values.push_back(value);
        fields << QString::number(value);
    }
    const QString payload = fields.join(u',');
    for (int i = 1; i <= 54; ++i) {
        EXPECT_EQ(CommaFieldInt(payload, i), values[i - 1]) << "field " << i;
        EXPECT_EQ(CommaField(payload, i), fields[i - 1]) << "field " << i;
    }
    // One past the last field is empty, not the last field again.
    EXPECT_EQ(CommaField(payload, 55), QString());
}

// "-3,5" reads as -3.5 because the decimal separator is ','. "Nr" reads as integer 0, and the
// empty fourth field reads as float 0.
TEST_F(TextToolkitTest, ListFieldFollowsTheListSeparator) {
    const QString text = QStringLiteral("Nr;12 kg;-3,5;;x");
    EXPECT_EQ(ListField(text, 1), QStringLiteral("Nr"));
    EXPECT_EQ(ListField(text, 4), QString());
    EXPECT_EQ(ListField(text, 5), QStringLiteral("x"));
    EXPECT_EQ(ListField(text, 6), QString());
    EXPECT_EQ(ListFieldInt(text, 2), 12);
    EXPECT_EQ(ListFieldInt(text, 1), 0);
    EXPECT_DOUBLE_EQ(ListFieldFloat(text, 3), -3.5);
    EXPECT_DOUBLE_EQ(ListFieldFloat(text, 4), 0.0);

    // After switching to tab, semicolons lose their meaning, and a text with no tab is one field
    // holding the whole text.
    SetListSeparator(u'\t');
    const QString tabbed = QStringLiteral("a;b\t7\t2.25");
    EXPECT_EQ(ListField(tabbed, 1), QStringLiteral("a;b"));
    EXPECT_EQ(ListFieldInt(tabbed, 2), 7);
    EXPECT_DOUBLE_EQ(ListFieldFloat(tabbed, 3), 2.25);
    EXPECT_EQ(ListField(text, 1), text);
}

// ---- dates and times ----

struct DateCase {
    const char* text;
    QDate expected;
};

// Six digits are read as YYMMDD in the 2000s, and eight digits as YYYYMMDD, after trimming blanks.
// Impossible dates, all zeros, other lengths and punctuation all give 2099-12-31.
TEST_F(TextToolkitTest, DateFromTextReadsSixOrEightDigitsAndFallsBackTo2099) {
    const QDate none(2099, 12, 31);
    const DateCase cases[] = {
        {"231204", QDate(2023, 12, 4)},
        {"20231204", QDate(2023, 12, 4)},
        {" 20231204 ", QDate(2023, 12, 4)},
        {"000101", QDate(2000, 1, 1)},
        {"991231", QDate(2099, 12, 31)},
        {"20240229", QDate(2024, 2, 29)},
        {"00000000", none},
        {"000000", none},
        {"0", none},
        {"", none},
        {"    ", none},
        {"20230229", none},
        {"20231304", none},
        {"20231200", none},
        {"2023120", none},
        {"12.04.23", none},
        {"2023-12-04", none},
        {"abcdefgh", none},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFromText(QString::fromLatin1(c.text)), c.expected);
    }
}

struct TimeCase {
    const char* text;
    QTime expected;
};

// Out-of-range hours, minutes or seconds give midnight rather than being clamped, and other
// lengths or non-digits do the same.
TEST_F(TextToolkitTest, TimeFromTextReadsSixDigitsAndFallsBackToMidnight) {
    const TimeCase cases[] = {
        {"153012", QTime(15, 30, 12)}, {"000001", QTime(0, 0, 1)}, {"235959", QTime(23, 59, 59)},
        {"256000", QTime(0, 0, 0)},    {"236000", QTime(0, 0, 0)}, {"235960", QTime(0, 0, 0)},
        {"000000", QTime(0, 0, 0)},    {"0", QTime(0, 0, 0)},      {"", QTime(0, 0, 0)},
        {"1530", QTime(0, 0, 0)},      {"12ab00", QTime(0, 0, 0)}, {"-10000", QTime(0, 0, 0)},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QTime t = TimeFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(t, c.expected);
        // The result never carries milliseconds.
        EXPECT_EQ(t.msec(), 0);
    }
}

struct ControllerTimeCase {
    const char* text;
    QDateTime expected;
    const char* clock;
};

// Date and time fall back on their own: a zero date keeps the time, and "153012" alone gets the
// 2099 date with a valid time. ControllerClockText copies the hour and minute digits unchecked, so
// "256000" shows "25:60" while ControllerTime falls back to midnight. Texts too short for a time
// give an empty clock.
TEST_F(TextToolkitTest, ControllerTimeAndClockComeFromTheSameText) {
    const ControllerTimeCase cases[] = {
        {"20231204153012", QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)), "15:30"},
        {"231204153012", QDateTime(QDate(2023, 12, 4), QTime(15, 30, 12)), "15:30"},
        {"240101080005", QDateTime(QDate(2024, 1, 1), QTime(8, 0, 5)), "08:00"},
        {"00000000153012", QDateTime(QDate(2099, 12, 31), QTime(15, 30, 12)), "15:30"},
        {"20231204256000", QDateTime(QDate(2023, 12, 4), QTime(0, 0, 0)), "25:60"},
        {"153012", QDateTime(QDate(2099, 12, 31), QTime(15, 30, 12)), "15:30"},
        {"", QDateTime(QDate(2099, 12, 31), QTime(0, 0, 0)), ""},
        {"12345", QDateTime(QDate(2099, 12, 31), QTime(0, 0, 0)), ""},
    };
    for (const ControllerTimeCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(ControllerTime(text), c.expected);
        EXPECT_EQ(ControllerClockText(text), QString::fromLatin1(c.clock));
    }
}

// StationTimeText is YYMMDDhhmmss with no milliseconds, and TimeWithMillisText always uses three
// millisecond digits (7 becomes "007").
TEST_F(TextToolkitTest, StationAndLogTimeTexts) {
    const QDateTime morning(QDate(2009, 1, 9), QTime(5, 3, 2, 7));
    const QDateTime late(QDate(2023, 12, 31), QTime(23, 59, 59, 999));
    EXPECT_EQ(StationTimeText(morning), QStringLiteral("090109050302"));
    EXPECT_EQ(StationTimeText(late), QStringLiteral("231231235959"));
    EXPECT_EQ(TimeWithMillisText(morning), QStringLiteral("05:03:02:007"));
    EXPECT_EQ(TimeWithMillisText(late), QStringLiteral("23:59:59:999"));
    // What the station sends with "T" must read back as the same moment.
    EXPECT_EQ(ControllerTime(StationTimeText(morning)), morning.addMSecs(-7));
}

// ---- numbers ----

struct IntCase {
    const char* text;
    int expected;
};

// Leading blanks are skipped and a sign is allowed. A number ended by a letter, blank or semicolon
// reads ("42abc" is 42, "007;" is 7). A comma, point or second sign right after the digits gives
// 0, as does overflow.
TEST_F(TextToolkitTest, LeadingIntReadsTheLeadingNumberRun) {
    const IntCase cases[] = {
        {"42", 42},  {" 42abc", 42}, {"-17 kg", -17}, {"+8", 8}, {"12,5", 0},
        {"12.5", 0}, {"1-2", 0},     {"abc", 0},      {"", 0},   {"   ", 0},
        {",", 0},    {"007;", 7},    {"3 4", 3},      {"-0", 0}, {"2147483648", 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingInt(QString::fromLatin1(c.text)), c.expected);
    }
}

struct FloatCase {
    const char* text;
    double expected;
};

// Point and comma both work as the decimal point whatever the setting. Blanks between digits are
// dropped (" 1 000 " is 1000), and text after a blank is ignored ("-2,25 V" is -2.25). Both
// separators together, doubled signs and an inner minus give 0.
TEST_F(TextToolkitTest, TextToFloatAcceptsPointOrCommaWithEitherSeparatorSetting) {
    const FloatCase cases[] = {
        {"1,5", 1.5}, {"1.5", 1.5},     {"-2,25 V", -2.25},  {"+3", 3.0},  {"12", 12.0},
        {",5", 0.5},  {"5,", 5.0},      {" 1 000 ", 1000.0}, {"", 0.0},    {"abc", 0.0},
        {"-", 0.0},   {"1.234,5", 0.0}, {"1-2", 0.0},        {"--1", 0.0}, {"0,001", 0.001},
    };
    // The whole table runs once with each separator setting to prove the setting does not change
    // parsing.
    for (const QChar separator : {QChar(u','), QChar(u'.')}) {
        SetDecimalSeparator(separator);
        for (const FloatCase& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " with separator " + char(separator.toLatin1()));
            EXPECT_DOUBLE_EQ(TextToFloat(QString::fromLatin1(c.text)), c.expected);
        }
    }
}

// "inf" and "nan" are recognised in any case and with surrounding blanks, but the longer
// "Infinity" is not and reads as 0.
TEST_F(TextToolkitTest, TextToFloatKnowsInfinityAndNotANumber) {
    for (const char* text : {"Inf", "inf", "INF", " iNf "})
        EXPECT_EQ(TextToFloat(QString::fromLatin1(text)), std::numeric_limits<double>::infinity())
            << text;
    for (const char* text : {"NaN", "nan", "NAN"})
        EXPECT_TRUE(std::isnan(TextToFloat(QString::fromLatin1(text)))) << text;
    EXPECT_EQ(TextToFloat(QStringLiteral("Infinity")), 0.0);
}

// Only digits, signs, separators and surrounding blanks are allowed, so "+" alone passes. Empty or
// blank-only text fails, as do an exponent or a blank between digits.
TEST_F(TextToolkitTest, IsNumericTextAllowsOnlyNumberCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"12,5", true}, {" -1 ", true}, {"1.000,00", true}, {"+", true},     {"0", true},
        {"", false},    {"   ", false}, {"1e5", false},     {"12 3", false}, {"x1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(IsNumericText(QString::fromLatin1(text)), expected) << text;
}

// No thousands grouping is added, and a negative decimal count behaves like 0, so 2.0 with -1
// decimals gives "2".
TEST_F(TextToolkitTest, FixedTextUsesTheDecimalSeparator) {
    struct Case {
        double value;
        int decimals;
        const char* with_comma;
        const char* with_point;
    };
    const Case cases[] = {
        {1.5, 2, "1,50", "1.50"},
        {3.0, 0, "3", "3"},
        {1234.5, 1, "1234,5", "1234.5"},
        {-0.25, 2, "-0,25", "-0.25"},
        {1e7, 1, "10000000,0", "10000000.0"},
        {2.0, -1, "2", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.with_comma);
        SetDecimalSeparator(u',');
        EXPECT_EQ(FixedText(c.value, c.decimals), QString::fromLatin1(c.with_comma));
        SetDecimalSeparator(u'.');
        EXPECT_EQ(FixedText(c.value, c.decimals), QString::fromLatin1(c.with_point));
    }
    // What the station writes it reads back.
    SetDecimalSeparator(u',');
    // Output in comma format parses back to the same value.
    EXPECT_DOUBLE_EQ(TextToFloat(FixedText(-12.375, 3)), -12.375);
}

// The number is padded with zeros on the left. A longer number is cut from the right, keeping its
// leading digits (123 at width 2 is "12", 1000 at width 3 is "100"). A minus sign counts toward
// the width, giving "-07".
TEST_F(TextToolkitTest, ZeroPadPadsAndCutsToTheWidth) {
    struct Case {
        int value;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {7, 2, "07"},    {123, 2, "12"},   {0, 3, "000"}, {42, 5, "00042"},
        {999, 3, "999"}, {1000, 3, "100"}, {5, 0, ""},    {-7, 3, "-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.width));
        EXPECT_EQ(ZeroPad(c.value, c.width), QString::fromLatin1(c.expected));
    }
}

// Blanks are added on the right, and longer text keeps its first width characters.
TEST_F(TextToolkitTest, PadRightPadsAndCutsToTheWidth) {
    const std::tuple<const char*, int, const char*> cases[] = {
        {"ErrInfo", 10, "ErrInfo   "},
        {"LOG", 10, "LOG       "},
        {"ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
        {"", 3, "   "},
        {"abc", 0, ""},
    };
    for (const auto& [text, width, expected] : cases)
        EXPECT_EQ(PadRight(QString::fromLatin1(text), width), QString::fromLatin1(expected))
            << text;
}

// ---- booleans ----

TEST_F(TextToolkitTest, IsYesCharLooksAtOnePosition) {
    // The yes characters are 1, J, T, Y and the lowercase j, t, y; any other character is no.
    for (const char c : std::string("1JTYjty"))
        EXPECT_TRUE(IsYesChar(QString(QChar::fromLatin1(c)), 1)) << c;
    for (const char c : std::string("0NnFfxX "))
        EXPECT_FALSE(IsYesChar(QString(QChar::fromLatin1(c)), 1)) << c;
    // Positions count from 1, and position 0, a position past the end or an empty text all read as
    // no.
    const QString flags = QStringLiteral("NJN");
    EXPECT_FALSE(IsYesChar(flags, 1));
    EXPECT_TRUE(IsYesChar(flags, 2));
    EXPECT_FALSE(IsYesChar(flags, 3));
    EXPECT_FALSE(IsYesChar(flags, 4));
    EXPECT_FALSE(IsYesChar(flags, 0));
    EXPECT_FALSE(IsYesChar(QString(), 1));
}

// The whole trimmed text must match a yes word, ignoring case. "-1" counts as yes but "2" does
// not, "i.o." does but "i.o" does not, and prefixes such as "j" or "yes please" are no.
TEST_F(TextToolkitTest, TextToBoolKnowsTheYesWords) {
    const char* yes[] = {"yes",  "TRUE",   "Ja",    "on", "pass", "1",  "-1",  "ein",
                         "Wahr", "active", "AKTIV", "io", "i.o.", "ok", " ja "};
    const char* no[] = {"no",  "nein", "0", "",    "false", "yes please",
                        "i.o", "IO.",  "2", "aus", "j",     "o.k."};
    for (const char* text : yes)
        EXPECT_TRUE(TextToBool(QString::fromLatin1(text))) << text;
    for (const char* text : no)
        EXPECT_FALSE(TextToBool(QString::fromLatin1(text))) << text;
}

TEST_F(TextToolkitTest, BoolToTextFollowsTheProgramLanguage) {
    EXPECT_EQ(BoolToText(true), QStringLiteral("ja"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("nein"));
    // Language 1033 switches the written words to "true"/"false".
    SetProgramLanguage(1033);
    EXPECT_EQ(BoolToText(true), QStringLiteral("true"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("false"));
    // Whatever the language, the text written reads back as the same flag.
    for (const int language : {1031, 1033}) {
        SetProgramLanguage(language);
        EXPECT_TRUE(TextToBool(BoolToText(true)));
        EXPECT_FALSE(TextToBool(BoolToText(false)));
    }
}

// ---- texts ----

TEST_F(TextToolkitTest, PrintableTextBlanksControlCharacters) {
    // Each control character, including DEL 0x7F, C1 0x85 and NUL, becomes exactly one blank, so
    // CRLF becomes two and the length never changes. Accented letters, the euro sign and micro
    // sign stay as they are.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a  b")},
        {QStringLiteral("x\ty"), QStringLiteral("x y")},
        {QStringLiteral("St\u00f6rung \u20ac 5 \u00b5s"),
         QStringLiteral("St\u00f6rung \u20ac 5 \u00b5s")},
        {QString(QChar(0x7F)) + u'a', QStringLiteral(" a")},
        {QString(QChar(0x85)) + u'a', QStringLiteral(" a")},
        {QString(QChar(0)), QStringLiteral(" ")},
        {QStringLiteral("D1,2,3#"), QStringLiteral("D1,2,3#")},
        {QString(), QString()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PrintableText(text), expected) << text.toStdString();
}

// Letters are upper-cased, umlauts become AE/OE/UE and ß becomes SS. Anything inside <...> is
// dropped, and an unclosed '<' drops the rest of the text. A stray '>', blanks, '-', punctuation
// and other non-ASCII letters such as é are dropped, '"' becomes '_' and '_' is kept.
TEST_F(TextToolkitTest, ToIdentifierBuildsUpperCaseNames) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Pr\u00fcfling <alt> Nr.1"), QStringLiteral("PRUEFLINGNR1")},
        {QStringLiteral("Gr\u00f6\u00dfe"), QStringLiteral("GROESSE")},
        {QStringLiteral("\u00c4 \u00d6 \u00dc \u00e4\u00f6\u00fc"), QStringLiteral("AEOEUEAEOEUE")},
        {QStringLiteral("a\"b"), QStringLiteral("A_B")},
        {QStringLiteral("x_y-z 9"), QStringLiteral("X_YZ9")},
        {QStringLiteral("<a>b<c>d"), QStringLiteral("BD")},
        {QStringLiteral("vor<offen"), QStringLiteral("VOR")},
        {QStringLiteral("a>b"), QStringLiteral("AB")},
        {QStringLiteral("caf\u00e9/..\\x"), QStringLiteral("CAFX")},
        {QString(), QString()},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ToIdentifier(text), expected) << text.toStdString();
}

// Matching ignores case, and scanning continues after the inserted text. So replacing "a" with
// "aa" in "aa" gives "aaaa" instead of looping, and an empty old text leaves the text unchanged.
TEST_F(TextToolkitTest, ReplaceTextIgnoresCase) {
    struct Case {
        const char* text;
        const char* old_text;
        const char* new_text;
        const char* first;
        const char* all;
    };
    const Case cases[] = {
        {"Hallo hallo", "HALLO", "x", "x hallo", "x x"},
        {"aa", "a", "aa", "aaa", "aaaa"},
        {"abc", "", "x", "abc", "abc"},
        {"abc", "z", "x", "abc", "abc"},
        {"%NR%-%nr%", "%Nr%", "12", "12-%nr%", "12-12"},
        {"", "a", "b", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const QString old_text = QString::fromLatin1(c.old_text);
        const QString new_text = QString::fromLatin1(c.new_text);
        EXPECT_EQ(ReplaceFirstText(text, old_text, new_text), QString::fromLatin1(c.first));
        EXPECT_EQ(ReplaceAllText(text, old_text, new_text), QString::fromLatin1(c.all));
    }
}

// Character i shows bit i. For 0xA005, bits 0, 2, 13 and 15 are set, giving '1' at positions 0, 2,
// 13 and 15 of the 16-character text.
TEST_F(TextToolkitTest, BitMaskTextShowsBitZeroFirst) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0x0000, "0000000000000000"}, {0x0001, "1000000000000000"}, {0x8000, "0000000000000001"},
        {0x00FF, "1111111100000000"}, {0xA005, "1010000000000101"}, {0xFFFF, "1111111111111111"},
    };
    for (const auto& [mask, expected] : cases)
        EXPECT_EQ(BitMaskText(mask), QString::fromLatin1(expected)) << mask;
}

} // namespace
} // namespace prx::veklib
