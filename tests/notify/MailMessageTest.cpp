// The mail as it leaves the station: recipient list and sign-on name from the page's
// fields, the RFC 2047 subject, and the message's headers and body bytes.

#include "notify/MailMessage.h"
#include "notify/SmtpSettings.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <string>

namespace prx::notify {
namespace {

struct RecipientCase {
    const char* to;
    const char* cc;
    QStringList expected;
    int skipped;
};

class Recipients : public testing::TestWithParam<RecipientCase> {};

TEST_P(Recipients, FollowTheListRules) {
    const RecipientCase& c = GetParam();
    // BuildRecipients takes both fields as typed, and the streamed "to | cc" text names the
    // failing case.
    const RecipientList list = BuildRecipients(QString::fromUtf8(c.to), QString::fromUtf8(c.cc));
    EXPECT_EQ(list.recipients, c.expected) << c.to << " | " << c.cc;
    EXPECT_EQ(list.skipped_empty, c.skipped) << c.to << " | " << c.cc;
}

INSTANTIATE_TEST_SUITE_P(
    MailMessage, Recipients,
    testing::Values(
        // Two addresses separated by ";" and a blank, no Cc: two clean recipients.
        RecipientCase{"a@x.test; b@x.test", "", {"a@x.test", "b@x.test"}, 0},
        RecipientCase{
            "  a@x.test  ", "  c@x.test ; d@x.test ", {"a@x.test", "c@x.test", "d@x.test"}, 0},
        // An empty "An" with a Cc: the leading ";" goes.
        RecipientCase{"", "c@x.test", {"c@x.test"}, 0},
        RecipientCase{" ; a@x.test", "", {"a@x.test"}, 0},
        // A trailing ";" leaves an empty last piece: skipped, not passed on.
        RecipientCase{"a@x.test;", "", {"a@x.test"}, 1},
        RecipientCase{"a@x.test;; b@x.test", "c@x.test;", {"a@x.test", "b@x.test", "c@x.test"}, 2},
        RecipientCase{"", "", {}, 1},
        // Display names, commas and semicolons, a quoted name with a comma in it.
        RecipientCase{"Hans Müller <h@x.test>, b@x.test",
                      "\"Müller, Eva\" <e@x.test>; Leitstand <l@x.test>",
                      {"h@x.test", "b@x.test", "e@x.test", "l@x.test"},
                      0}),
    [](const testing::TestParamInfo<RecipientCase>& info) {
        // Names are built from the index because RecipientCase has no name field. A gtest
        // parameter name must be made of letters, digits and underscores only.
        return "case" + std::to_string(info.index);
    });

TEST(MailMessage, SignOnNameIsTheSenderBeforeTheFirstAt) {
    const std::pair<const char*, const char*> cases[] = {
        {"pruefstand@werk.test", "pruefstand"},
        {"pruefstand", ""},
        {"a@b@c.test", "a"},
        {"@werk.test", ""},
        {"", ""},
    };
    for (const auto& [from, expected] : cases)
        EXPECT_EQ(SignOnName(QString::fromUtf8(from)), QString::fromUtf8(expected)) << from;
}

TEST(MailMessage, PortFieldGivesANumberOrNothing) {
    // Blanks are trimmed and case is ignored, as " SMTP " shows. The names smtp and submission map
    // to 25 and 587. A numeral must lie within 1 to 65535, so "0" and "65536" fail, like "pop3"
    // and "". Each failure is nullopt, which value_or turns into -1.
    const std::pair<const char*, int> cases[] = {
        {"smtp", 25}, {" SMTP ", 25}, {"submission", 587}, {"2525", 2525},
        {"0", -1},    {"65536", -1},  {"pop3", -1},        {"", -1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SmtpPortNumber(QString::fromUtf8(text)).value_or(-1), expected) << text;
}

// Decodes the encoded words of a header value as a mail program would.
QString DecodeWords(const QByteArray& value, QByteArray* charset_seen) {
    QString text;
    // Words are split on ' ' because each folded line of a header continues after CRLF with a
    // blank. That leaves a trailing CRLF on a word, which is chopped before the checks.
    for (const QByteArray& word : value.split(' ')) {
        QByteArray w = word;
        if (w.endsWith("\r\n")) w.chop(2);
        EXPECT_TRUE(w.startsWith("=?") && w.endsWith("?=")) << w.constData();
        // 75 characters is the longest encoded word that RFC 2047 allows, counting the "=?" and
        // "?=" delimiters.
        EXPECT_LE(w.size(), 75) << w.constData();
        const QList<QByteArray> parts = w.mid(2, w.size() - 4).split('?');
        EXPECT_EQ(parts.size(), 3);
        // Skipping a malformed word keeps parts[1] and parts[2] from being read out of range. The
        // failure is already recorded by the EXPECT_EQ above.
        if (parts.size() != 3) continue;
        *charset_seen = parts[0];
        EXPECT_EQ(parts[1], "B");
        const QByteArray bytes = QByteArray::fromBase64(parts[2]);
        // After all the words, *charset_seen holds the charset of the last word. The bytes are
        // decoded as UTF-8 only when that charset is named, and as Latin-1 otherwise.
        text += parts[0] == "UTF-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }
    return text;
}

TEST(MailMessage, SubjectWithUmlautsIsEncodedInWholeCharacterWords) {
    struct Case {
        QString subject;
        QByteArray charset;
    };
    // Sixty copies of "ä" cannot fit in one word of at most 75 characters, so the encoder must
    // split the subject across words. The "€" in the third case has no ISO-8859-1 byte, which
    // forces UTF-8.
    const Case cases[] = {
        {QStringLiteral("Anlagenstatus geändert"), "ISO-8859-1"},
        {QString(60, QChar(0xe4)) + QStringLiteral(" Prüfling Störung"), "ISO-8859-1"},
        // Not in ISO-8859-1: the words carry UTF-8, never split inside a character.
        {QStringLiteral("Kühlung 5 € ") + QString(30, QChar(0x20ac)), "UTF-8"},
    };
    for (const Case& c : cases) {
        const QByteArray encoded = EncodeHeaderText(c.subject);
        QByteArray charset;
        EXPECT_EQ(DecodeWords(encoded, &charset), c.subject) << encoded.constData();
        EXPECT_EQ(charset, c.charset);
        // Every byte of the encoded header must be printable ASCII or part of a CRLF. No raw 8-bit
        // byte may reach the header.
        for (char ch : encoded)
            EXPECT_TRUE(ch == '\r' || ch == '\n' || (ch >= 0x20 && ch < 0x7f));
    }
    // A subject that is all ASCII comes back unchanged, without encoded words.
    EXPECT_EQ(EncodeHeaderText(QStringLiteral("Fehler an PRX412")), "Fehler an PRX412");
}

MailText Sample() {
    MailText mail;
    mail.from = QStringLiteral("pruefstand@werk.test");
    mail.to = QStringLiteral("a@x.test; b@x.test");
    mail.subject = QStringLiteral("Anlagenstatus geändert");
    mail.lines = {QStringLiteral("Anlagenstatus: Störung"), QStringLiteral("Betriebsart: Vorlauf")};
    // QTimeZone(3600) is a fixed offset of +0100. A fixed date and message_id make the composed
    // headers exact to compare, for example "Sun, 13 Dec 2026 14:05:09 +0100".
    mail.date = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(3600));
    mail.message_id = QStringLiteral("1234@werk.test");
    return mail;
}

TEST(MailMessage, ToAndCcAreAddressLists) {
    const struct {
        const char* typed;
        const char* header;
    } cases[] = {
        {"a@x.test; b@x.test", "a@x.test, b@x.test"},
        {" a@x.test ;b@x.test;; c@x.test; ", "a@x.test, b@x.test, c@x.test"},
        {"a@x.test", "a@x.test"},
        {"Leitstand <leit@x.test>; b@x.test", "Leitstand <leit@x.test>, b@x.test"},
        {"a@x.test, b@x.test", "a@x.test, b@x.test"},
        {"\"M\xfcller, Eva\" <e@x.test>", "=?ISO-8859-1?B?TfxsbGVyLCBFdmE=?= <e@x.test>"},
        {"\"Schicht, Leitung\" <s@x.test>", "\"Schicht, Leitung\" <s@x.test>"},
        {" ; ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressListHeader(QString::fromLatin1(c.typed)), QByteArray(c.header)) << c.typed;

    // Many recipients: folded at a comma, no line longer than 78 characters.
    QStringList many;
    // Twelve addresses of 32 characters each, joined with ", ", make a line of about 400
    // characters. That is far past 78, so the header must fold.
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("empfaenger%1@leitstand.werk.test").arg(i);
    const QByteArray folded = AddressListHeader(many.join(QStringLiteral("; ")));
    const QList<QByteArray> lines = folded.split('\n');
    EXPECT_GT(lines.size(), 1);
    for (const QByteArray& line : lines)
        EXPECT_LE(line.size() + 4, 79) << line.toStdString();
    QByteArray unfolded = folded;
    unfolded.replace("\r\n", "");
    // Taking out only the CRLFs must give back the joined list exactly. So folding inserts just
    // CRLF before a blank that is already there.
    EXPECT_EQ(unfolded, many.join(QStringLiteral(", ")).toLatin1());

    MailText mail = Sample();
    mail.to = QStringLiteral(";");
    mail.cc = QStringLiteral("c@x.test;d@x.test");
    const QByteArray m = ComposeMessage(mail);
    // A To field of only ";" gives no addresses, and then no To header is written at all.
    EXPECT_FALSE(m.contains("To:"));
    EXPECT_TRUE(m.contains("\r\nCc: c@x.test, d@x.test\r\n"));
}

TEST(MailMessage, MessageIsLatin1PlainTextWithItsHeaders) {
    const QByteArray m = ComposeMessage(Sample());
    const qsizetype split = m.indexOf("\r\n\r\n");
    ASSERT_GT(split, 0);
    // Appending "\r\n" lets the last header line also end in '\r' after the split on '\n'. Then
    // has() can look for every line in the same way.
    const QList<QByteArray> head = (m.left(split) + "\r\n").split('\n');
    auto has = [&](const QByteArray& line) { return head.contains(line + '\r'); };
    EXPECT_TRUE(has("Date: Sun, 13 Dec 2026 14:05:09 +0100"));
    EXPECT_TRUE(has("From: pruefstand@werk.test"));
    // The page's ";" list as the address list every mail program reads.
    EXPECT_TRUE(has("To: a@x.test, b@x.test"));
    EXPECT_TRUE(has("Message-ID: <1234@werk.test>"));
    EXPECT_TRUE(has("Content-Type: text/plain; charset=ISO-8859-1"));
    EXPECT_TRUE(has("Content-Transfer-Encoding: 8bit"));
    // An empty Cc gives no Cc header.
    EXPECT_FALSE(m.contains("Cc:"));
    // The body is ISO-8859-1 bytes, and each line ends with CRLF, the last one included.
    EXPECT_EQ(m.mid(split + 4),
              QByteArray("Anlagenstatus: St\xf6rung\r\nBetriebsart: Vorlauf\r\n"));
    // Every line ends with CRLF.
    EXPECT_EQ(m.count('\n'), m.count("\r\n"));
}

// The station's texts come from a Windows-1252 settings file: „“ € – have no place in
// ISO-8859-1, so such a body goes as UTF-8, and a display name as encoded words.
TEST(MailMessage, EveryWindows1252CharacterArrives) {
    MailText mail = Sample();
    // "Prüfstand 3" fits in ISO-8859-1, so the From display name is an ISO-8859-1 word. The body
    // needs UTF-8 because of „ “ – and €.
    mail.from = QStringLiteral("Prüfstand 3 <pruefstand@werk.test>");
    mail.lines = {QStringLiteral("„Strang 2“ – 5 € Schaden")};
    const QByteArray m = ComposeMessage(mail);
    EXPECT_TRUE(m.contains("\r\nContent-Type: text/plain; charset=UTF-8\r\n"));
    EXPECT_TRUE(
        m.endsWith("\r\n\r\n" + QStringLiteral("„Strang 2“ – 5 € Schaden").toUtf8() + "\r\n"));
    EXPECT_TRUE(m.contains("\r\nFrom: =?ISO-8859-1?B?"));
    EXPECT_TRUE(m.contains("?= <pruefstand@werk.test>\r\n"));
    // SenderAddress takes the address inside the angle brackets. SignOnName then uses only that
    // address, not the display name.
    EXPECT_EQ(SenderAddress(mail.from), QStringLiteral("pruefstand@werk.test"));
    EXPECT_EQ(SignOnName(mail.from), QStringLiteral("pruefstand"));
}

TEST(MailMessage, LineBreaksInTextsCannotAddHeadersOrBareLineFeeds) {
    MailText mail = Sample();
    mail.subject = QStringLiteral("Fehler\r\nBcc: fremd@x.test");
    mail.cc = QStringLiteral("c@x.test\nBcc: fremd@x.test");
    // A "\n", a "\r\n" and a lone "\r" each become exactly one CRLF line break in the body, as the
    // expected ending shows.
    mail.lines = {QStringLiteral("erste\nzweite\r\ndritte\rvierte")};
    const QByteArray m = ComposeMessage(mail);
    EXPECT_FALSE(m.contains("\r\nBcc:")) << m.constData();
    EXPECT_EQ(m.count('\n'), m.count("\r\n"));
    EXPECT_TRUE(m.endsWith("\r\n\r\nerste\r\nzweite\r\ndritte\r\nvierte\r\n"));
}

TEST(MailMessage, DateCarriesTheStationsOffset) {
    const std::pair<int, const char*> cases[] = {
        {0, "+0000"}, {7200, "+0200"}, {-9000, "-0230"}, {19800, "+0530"}};
    for (const auto& [offset, expected] : cases) {
        MailText mail = Sample();
        mail.date = QDateTime(QDate(2026, 7, 1), QTime(0, 0), QTimeZone(offset));
        const QByteArray m = ComposeMessage(mail);
        EXPECT_TRUE(m.startsWith(QByteArray("Date: Wed, 01 Jul 2026 00:00:00 ") + expected))
            << m.left(40).constData();
    }
}

TEST(MailMessage, MessageIdsAreUniqueAndCarryTheSendersDomain) {
    const QString a = NewMessageId(QStringLiteral("pruefstand@werk.test"));
    const QString b = NewMessageId(QStringLiteral("pruefstand@werk.test"));
    // Two ids made for the same sender must differ. The domain after the "@" of the sender becomes
    // the domain of the id.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral("@werk.test"))) << a.toStdString();
    // Without a domain in "Von" the id still has one.
    EXPECT_TRUE(NewMessageId(QStringLiteral("pruefstand")).contains(u'@'));
}

} // namespace
} // namespace prx::notify
