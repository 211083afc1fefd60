/*
 * Checks the message-text table used by the controller link and the mail queue the station builds
 * on it. A parameterised table fixes, for each message number, its default text, settings key and
 * default mail mark. Two plain tests check how comma lists, headers and SetText override these.
 * The notify tests run Station::MessageText, which returns the text and queues one mail line, with
 * the event or error header as subject. In the cases shown, it queues only when notify is asked,
 * mail is active and the number is marked.
 */
#include "link/MessageTexts.h"
#include "StationRecorders.h"
#include "bench/Station.h"

#include <gtest/gtest.h>

namespace prx::bench {
namespace {

using link::MessageTexts;

// One row of the table. Events 1 to 11 have keys Ereignistext_NN, and errors 101 to 199 have
// Fehlertext_ with the number minus 100, so 113 gives Fehlertext_13. The numbers 0, -1, 12, 100
// and 200 have no text, no key and no mark.
struct TextCase {
    int number;
    const char16_t* text;
    const char* key;
    bool marked_by_default;
};

class MessageTextsTableTest : public testing::TestWithParam<TextCase> {};

TEST_P(MessageTextsTableTest, DefaultTextKeyAndMark) {
    const TextCase& c = GetParam();
    const MessageTexts texts;
    EXPECT_EQ(texts.Text(c.number), QString::fromUtf16(c.text));
    EXPECT_EQ(MessageTexts::SettingsKey(c.number), QString::fromLatin1(c.key));
    EXPECT_EQ(texts.IsMailMarked(c.number), c.marked_by_default);
}

// Rows 119, 128 and 199 show that an error keeps its key even with an empty text. In these rows,
// errors up to 122 are marked by default and those from 123 on are not.
INSTANTIATE_TEST_SUITE_P(
    Numbers, MessageTextsTableTest,
    testing::Values(TextCase{1, u"Vorlauf Start", "Ereignistext_01", true},
                    TextCase{7, u"User Reset", "Ereignistext_07", true},
                    TextCase{8, u"User Stop ", "Ereignistext_08", true},
                    TextCase{11, u"Anlage Neustart", "Ereignistext_11", true},
                    TextCase{12, u"", "", false}, TextCase{0, u"", "", false},
                    TextCase{-1, u"", "", false}, TextCase{100, u"", "", false},
                    TextCase{101, u"Fehler beim Speichern", "Fehlertext_01", true},
                    TextCase{105, u"Fehler beim Lesen", "Fehlertext_05", true},
                    TextCase{108, u"Fehler bei Dü", "Fehlertext_08", true},
                    TextCase{113, u"Delta I", "Fehlertext_13", true},
                    TextCase{119, u"", "Fehlertext_19", true},
                    TextCase{122, u"Fehler Netzteil", "Fehlertext_22", true},
                    TextCase{123, u"Fehler Druckluft", "Fehlertext_23", false},
                    TextCase{124, u"Fehler Kühlsystem", "Fehlertext_24", false},
                    TextCase{127, u"Wasseralarm", "Fehlertext_27", false},
                    TextCase{128, u"", "Fehlertext_28", false},
                    TextCase{199, u"", "Fehlertext_99", false}, TextCase{200, u"", "", false}));

TEST(MessageTextsTest, MailMarksFollowTheCommaLists) {
    MessageTexts texts;
    // Only the entries "1" mark. Number 1 ("0"), 3 (empty) and 4 ("2") stay unmarked, and 6 lies
    // past the list's end. Among errors, 101 and 105 are marked and 102 to 104 and 106 are not.
    // Number 1 is marked by default, so a listed 0 clears a default mark.
    texts.SetMailMarks(QStringLiteral("0,1,,2,1"), QStringLiteral("1,,0,x,1"));
    const std::pair<int, bool> cases[] = {
        {1, false},  {2, true},    {3, false},   {4, false},   {5, true},
        {6, false},  {101, true},  {102, false}, {103, false}, {104, false},
        {105, true}, {106, false}, {199, false},
    };
    for (const auto& [number, marked] : cases)
        EXPECT_EQ(texts.IsMailMarked(number), marked) << number;
}

TEST(MessageTextsTest, SubjectsAndChangedTexts) {
    MessageTexts texts;
    texts.SetHeaders(QStringLiteral("Ev"), QStringLiteral("Err"));
    texts.SetText(3, QStringLiteral("Kalibrierung los"));
    texts.SetText(150, QStringLiteral("Neu"));
    // 50 lies between the event and error ranges, so Text(50) stays empty. 150 counts as an error
    // and takes the error header.
    texts.SetText(50, QStringLiteral("nie"));
    EXPECT_EQ(texts.MailSubject(3), "Ev");
    EXPECT_EQ(texts.MailSubject(150), "Err");
    EXPECT_EQ(texts.Text(3), "Kalibrierung los");
    EXPECT_EQ(texts.Text(150), "Neu");
    EXPECT_EQ(texts.Text(50), "");
}

// MessageText through the station: with notify a marked number lands in the mail queue,
// with its header as subject, also when its text is empty.
struct NotifyCase {
    int number;
    bool notify;
    bool mail_active;
    const char16_t* subject; // nullptr: nothing queued
    const char16_t* line;
};

class MessageTextNotifyTest : public testing::TestWithParam<NotifyCase> {};

TEST_P(MessageTextNotifyTest, QueuesWhenMarked) {
    const NotifyCase& c = GetParam();
    StationSettings settings;
    settings.mail_active = c.mail_active;
    // Marks events 1 and 3 and error 105 only, so 2 and 101 stay unmarked. The default headers
    // give the two expected subjects.
    settings.message_texts.SetMailMarks(QStringLiteral("1,0,1"), QStringLiteral("0,0,0,0,1"));
    Station station(settings);
    // The text comes back whether or not anything was queued.
    const QString text = station.MessageText(c.number, c.notify);
    EXPECT_EQ(text, settings.message_texts.Text(c.number));
    if (c.subject == nullptr) {
        EXPECT_TRUE(station.Mail().IsEmpty());
        EXPECT_TRUE(station.Mail().Lines().isEmpty());
    } else {
        EXPECT_EQ(station.Mail().Subject(), QString::fromUtf16(c.subject));
        EXPECT_EQ(station.Mail().Lines(), QStringList{QString::fromUtf16(c.line)});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTextNotifyTest,
    testing::Values(NotifyCase{1, true, true, u"Ereignis an PRX412", u"Vorlauf Start"},
                    NotifyCase{1, false, true, nullptr, nullptr},
                    NotifyCase{1, true, false, nullptr, nullptr},
                    NotifyCase{2, true, true, nullptr, nullptr},
                    NotifyCase{105, true, true, u"Fehler an PRX412", u"Fehler beim Lesen"},
                    NotifyCase{101, true, true, nullptr, nullptr},
                    NotifyCase{12, true, true, nullptr, nullptr},
                    NotifyCase{200, true, true, nullptr, nullptr}));

TEST(MessageTextNotifyTest, EmptyTextOfAMarkedErrorIsStillMailed) {
    StationSettings settings; // error 119 has no text but is marked by default
    Station station(settings);
    EXPECT_EQ(station.MessageText(119, true), "");
    EXPECT_EQ(station.Mail().Subject(), "Fehler an PRX412");
    // The queue holds one empty line, not an empty list.
    EXPECT_EQ(station.Mail().Lines(), QStringList{QString()});
}

} // namespace
} // namespace prx::bench
