/*
 * Tests how replies are cut out of the receive buffer of a LinkState: NoteCommandSent sets the
 * awaited letter from the command and clears leftover text, AppendReceived adds bytes under a size
 * bound, ExtractReply takes at most one complete frame ending in '#' for that letter, and
 * AwaitAgain makes a letter awaited once more. A table of single-buffer cases pins down what is
 * taken, what is dropped and what is left; the other tests drive these calls in the order a real
 * exchange uses them.
 */
#include "link/Framing.h"

#include <gtest/gtest.h>

#include <QList>
#include <vector>

namespace prx::link {
namespace {

struct ExpectedReply {
    char letter;
    ReplyError error;
    int32_t error_number;
    const char* payload;
};

// One call of ExtractReply: buffer is the receive buffer beforehand, pending the awaited letter or
// nullopt for none, reply the frame expected or nullopt, and buffer_after what must remain.
struct FramingCase {
    const char* name;
    QByteArray buffer;
    std::optional<char> pending;
    std::optional<ExpectedReply> reply;
    QByteArray buffer_after;
};

class ExtractReplyCases : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ExtractReplyCases, TakesAtMostOneReply) {
    const FramingCase& c = GetParam();
    LinkState state;
    state.receive_buffer = c.buffer;
    state.pending_letter = c.pending;
    // The state holds the letter and the awaiting flag separately; a case with a letter is one
    // where a reply is owed.
    state.awaiting_reply = c.pending.has_value();

    const std::optional<Reply> reply = ExtractReply(state);

    EXPECT_EQ(state.receive_buffer, c.buffer_after);
    ASSERT_EQ(reply.has_value(), c.reply.has_value());
    if (!reply) {
        // Nothing taken: whatever was awaited is still awaited.
        EXPECT_EQ(state.pending_letter, c.pending);
        EXPECT_EQ(state.awaiting_reply, c.pending.has_value());
        return;
    }
    EXPECT_EQ(reply->letter, QChar::fromLatin1(c.reply->letter));
    EXPECT_EQ(reply->error, c.reply->error);
    EXPECT_EQ(reply->error_number, c.reply->error_number);
    EXPECT_EQ(reply->payload, QString::fromLatin1(c.reply->payload));
    // Taking a reply clears both, so a second frame with the same letter is not taken until a
    // letter is awaited again.
    EXPECT_FALSE(state.pending_letter.has_value());
    EXPECT_FALSE(state.awaiting_reply);
}

constexpr auto kNone = ReplyError::None;
constexpr auto kUnknownCommand = ReplyError::UnknownCommand;
constexpr auto kReport = ReplyError::ErrorReport;

// In "D5,1#Z2,3#" with 'Z' awaited, the complete older frame before the Z frame is dropped and
// "Z2,3#" gives payload "2,3" with an empty buffer left, whereas "D5#" alone stays untouched
// because no 'Z' frame has begun. After the letter, '?' marks an unknown command and 'E' or 'F' an
// error report whose number is read from the payload: "12,3" gives 12, "-3" gives -3, "x7" and ""
// give 0. A leading '#' is dropped even with nothing awaited.
INSTANTIATE_TEST_SUITE_P(
    Framing, ExtractReplyCases,
    ::testing::Values(
        FramingCase{"LeadingHashDropped", "#Z1#", 'Z', ExpectedReply{'Z', kNone, 0, "1"}, ""},
        FramingCase{"OlderReplyDiscarded", "D5,1#Z2,3#", 'Z', ExpectedReply{'Z', kNone, 0, "2,3"},
                    ""},
        FramingCase{"StrayTextBeforeAndRestKept", "xxZ2,3#D", 'Z',
                    ExpectedReply{'Z', kNone, 0, "2,3"}, "D"},
        FramingCase{"IncompleteStays", "Z2,3", 'Z', std::nullopt, "Z2,3"},
        FramingCase{"NothingPendingStays", "Z2,3#", std::nullopt, std::nullopt, "Z2,3#"},
        FramingCase{"NothingPendingLeadingHashStillDropped", "#Z2,3#", std::nullopt, std::nullopt,
                    "Z2,3#"},
        FramingCase{"WrongLetterStays", "D5#", 'Z', std::nullopt, "D5#"},
        FramingCase{"EmptyBuffer", "", 'Z', std::nullopt, ""},
        FramingCase{"OnlyHash", "#", 'Z', std::nullopt, ""},
        FramingCase{"UnknownCommand", "D?#", 'D', ExpectedReply{'D', kUnknownCommand, 0, "?"}, ""},
        FramingCase{"ErrorReportE", "DE105#", 'D', ExpectedReply{'D', kReport, 105, "105"}, ""},
        FramingCase{"ErrorReportF", "DF#", 'D', ExpectedReply{'D', kReport, 0, ""}, ""},
        FramingCase{"ErrorReportWithMoreFields", "QE12,3#", 'Q',
                    ExpectedReply{'Q', kReport, 12, "12,3"}, ""},
        FramingCase{"ErrorReportMalformedNumber", "DEx7#", 'D',
                    ExpectedReply{'D', kReport, 0, "x7"}, ""},
        FramingCase{"ErrorReportNegative", "TF-3#", 'T', ExpectedReply{'T', kReport, -3, "-3"}, ""},
        FramingCase{"ReplyOfEaIsE", "E12,4#", 'E', ExpectedReply{'E', kNone, 0, "12,4"}, ""},
        FramingCase{"ErrorReportOfE", "EE7#", 'E', ExpectedReply{'E', kReport, 7, "7"}, ""},
        FramingCase{"LetterAlone", "Z#", 'Z', ExpectedReply{'Z', kNone, 0, ""}, ""},
        FramingCase{"OneReplyPerCall", "Z1#Z2#", 'Z', ExpectedReply{'Z', kNone, 0, "1"}, "Z2#"},
        // Older text closed, our reply begun but not finished: wait for its "#".
        FramingCase{"OlderReplyThenIncomplete", "D5,1#Z2,3", 'Z', std::nullopt, "Z2,3"},
        FramingCase{"SeveralOlderRepliesDiscarded", "A#B1#C2,2#Z9#", 'Z',
                    ExpectedReply{'Z', kNone, 0, "9"}, ""},
        FramingCase{"PayloadMayHoldTheLetter", "Z1,Z,3#", 'Z',
                    ExpectedReply{'Z', kNone, 0, "1,Z,3"}, ""}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.name); });

// Byte-at-a-time delivery checks that a frame is never taken before its closing '#', and sending
// each next command only after a reply is taken keeps every frame arriving after its own command
// was noted.
std::vector<Reply> DrainAfterEachByte(LinkState& state, const QByteArray& stream,
                                      const QList<QByteArray>& commands) {
    // Plays a command/reply exchange: a command goes out as soon as the previous reply
    // has been cut out, and the bytes arrive one at a time.
    std::vector<Reply> replies;
    qsizetype next_command = 0;
    if (!commands.isEmpty()) NoteCommandSent(state, QString::fromLatin1(commands[next_command++]));
    for (const char byte : stream) {
        AppendReceived(state, QByteArray(1, byte));
        // Called after every byte, so most calls return nothing while a frame is still partial.
        if (std::optional<Reply> reply = ExtractReply(state)) {
            replies.push_back(*reply);
            if (next_command < commands.size())
                NoteCommandSent(state, QString::fromLatin1(commands[next_command++]));
        }
    }
    return replies;
}

TEST(FramingTest, RepliesArrivingByteByByteAreTakenWhole) {
    LinkState state;
    const QByteArray stream = "Z20231204153012,1,2#D?#TE4#EA1,-5#Z#";
    // The command "EA1;" awaits only its first character, so the reply "EA1,-5#" has letter 'E'
    // and payload "A1,-5".
    const auto replies =
        DrainAfterEachByte(state, stream, {"Z;", "D;", "T231204153012;", "EA1;", "Z;"});
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].payload, QStringLiteral("20231204153012,1,2"));
    EXPECT_EQ(replies[1].letter, u'D');
    EXPECT_EQ(replies[1].error, ReplyError::UnknownCommand);
    EXPECT_EQ(replies[2].letter, u'T');
    EXPECT_EQ(replies[2].error_number, 4);
    EXPECT_EQ(replies[3].letter, u'E');
    EXPECT_EQ(replies[3].payload, QStringLiteral("A1,-5"));
    EXPECT_EQ(replies[4].payload, QString());
    EXPECT_TRUE(state.receive_buffer.isEmpty());
    EXPECT_FALSE(state.awaiting_reply);
}

TEST(FramingTest, TextNobodyWaitedForIsDiscardedWhenTheNextCommandGoesOut) {
    LinkState state;
    AppendReceived(state, "noise 1#noise 2#");
    EXPECT_FALSE(ExtractReply(state).has_value());
    EXPECT_EQ(state.receive_buffer, QByteArray("noise 1#noise 2#"));

    // Nothing was awaited, so both frames stayed; sending the next command clears the buffer and
    // hands back the dropped bytes.
    EXPECT_EQ(NoteCommandSent(state, u"D;"), QByteArray("noise 1#noise 2#"));
    EXPECT_TRUE(state.receive_buffer.isEmpty());
    AppendReceived(state, "D7,8");
    EXPECT_FALSE(ExtractReply(state).has_value()) << "the reply's \"#\" has not arrived";
    EXPECT_TRUE(state.awaiting_reply);
    AppendReceived(state, "#");
    const std::optional<Reply> reply = ExtractReply(state);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->letter, u'D');
    EXPECT_EQ(reply->payload, QStringLiteral("7,8"));
    EXPECT_TRUE(state.receive_buffer.isEmpty());
}

// A controller (or a network stack) that delivers a reply twice: the copy arrived before
// the next command went out, so it is never that command's reply.
TEST(FramingTest, AReplyReceivedTwiceNeverAnswersTheNextCommand) {
    LinkState state;
    NoteCommandSent(state, u"D;");
    AppendReceived(state, "D1,5#D1,5#");
    ASSERT_EQ(ExtractReply(state)->payload, QStringLiteral("1,5"));
    // The duplicate is a complete 'D' frame, but taking the first one already cleared the awaited
    // letter, so it is left in the buffer.
    EXPECT_FALSE(ExtractReply(state).has_value());
    // The duplicate is discarded here, before the new command's reply can arrive and be confused
    // with it.
    EXPECT_EQ(NoteCommandSent(state, u"D;"), QByteArray("D1,5#"));
    EXPECT_FALSE(ExtractReply(state).has_value());
    AppendReceived(state, "D1,6#");
    ASSERT_EQ(ExtractReply(state)->payload, QStringLiteral("1,6"));

    // A frame refused as the reply leaves the letter awaited; the real reply behind it in
    // the same block is taken next.
    NoteCommandSent(state, u"D;");
    AppendReceived(state, "D1,6#D1,7#");
    ASSERT_EQ(ExtractReply(state)->payload, QStringLiteral("1,6"));
    // Refusing the first frame is left to the caller: AwaitAgain restores 'D' as awaited so the
    // frame behind it in the buffer is taken next.
    AwaitAgain(state, u'D');
    ASSERT_EQ(ExtractReply(state)->payload, QStringLiteral("1,7"));
    EXPECT_TRUE(state.receive_buffer.isEmpty());
}

TEST(FramingTest, SendingSetsTheAwaitedLetter) {
    const std::pair<const char16_t*, char> cases[] = {
        {u"Z;", 'Z'}, {u"EA2;", 'E'}, {u"Q0,1,1;", 'Q'}, {u"T231204153012;", 'T'}};
    for (const auto& [command, letter] : cases) {
        LinkState state;
        NoteCommandSent(state, command);
        EXPECT_EQ(state.pending_letter, letter);
        EXPECT_TRUE(state.awaiting_reply);
    }
    LinkState state;
    // An empty command has no first character, so nothing is awaited.
    NoteCommandSent(state, u"");
    EXPECT_FALSE(state.pending_letter.has_value());
    EXPECT_FALSE(state.awaiting_reply);
}

TEST(FramingTest, ReceiveBufferIsBoundedKeepingTheNewestBytes) {
    LinkState state;
    NoteCommandSent(state, u"Z;");
    const QByteArray chunk(1000, 'x');
    for (int i = 0; i < 200; ++i)
        AppendReceived(state, chunk);
    // The buffer is held at kMaxReceiveBuffer bytes however much arrives; the oldest bytes are the
    // ones that go.
    EXPECT_EQ(state.receive_buffer.size(), kMaxReceiveBuffer);

    // A reply arriving after the flood is still found.
    AppendReceived(state, "#Z5#");
    EXPECT_EQ(state.receive_buffer.size(), kMaxReceiveBuffer);
    // The reply sits at the very end of a full buffer of filler; taking it also drops all the
    // filler before it, leaving the buffer empty.
    const std::optional<Reply> reply = ExtractReply(state);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->payload, QStringLiteral("5"));
    EXPECT_TRUE(state.receive_buffer.isEmpty());

    // One block larger than the bound keeps its tail.
    QByteArray huge(kMaxReceiveBuffer + 10, 'y');
    huge.append("tail");
    // A single append longer than the bound is itself cut down to its last kMaxReceiveBuffer
    // bytes.
    AppendReceived(state, huge);
    EXPECT_EQ(state.receive_buffer.size(), kMaxReceiveBuffer);
    EXPECT_TRUE(state.receive_buffer.endsWith("tail"));
}

} // namespace
} // namespace prx::link
