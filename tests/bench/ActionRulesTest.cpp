/*
 * Checks the bench's pure decision and formatting functions, with no window, link or database. The
 * key cases are table-driven: each row gives a key, its modifiers and whether all buttons are
 * enabled, and DecideKey's whole result must equal the expected KeyDecision. The other tests build
 * their inputs directly and compare exact texts or record fields, including the log-line rule that
 * picks received cycle records for replay.
 */
#include "bench/ActionRules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace prx::bench {
namespace {

using Kind = KeyDecision::Kind;

ButtonEnabling AllEnabled() {
    return {true, true, true, true, true, true, true, true};
}

// A row of kKeyCases; an empty expected {} is the default KeyDecision, used by the rows whose key
// DecideKey leaves to the focused control.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool buttons_enabled;
    KeyDecision expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing case prints its name
// instead of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Alt with a letter gives RunAction, and Ctrl+Alt+S still counts. Function keys give SelectPage
// with index F-number minus one, so F1 is 0, Shift+F5 is 4 and F9 is 8, whatever the buttons or
// Shift. F10 gives the default decision, and Space is swallowed.
const KeyCase kKeyCases[] = {
    {"AltP",
     Qt::Key_P,
     Qt::AltModifier,
     true,
     {Kind::RunAction, OperatorAction::TransferParameters, 0}},
    {"AltV", Qt::Key_V, Qt::AltModifier, true, {Kind::RunAction, OperatorAction::StartPreRun, 0}},
    {"AltS",
     Qt::Key_S,
     Qt::AltModifier,
     true,
     {Kind::RunAction, OperatorAction::StartRecording, 0}},
    {"AltA", Qt::Key_A, Qt::AltModifier, true, {Kind::RunAction, OperatorAction::StopTest, 0}},
    {"AltB", Qt::Key_B, Qt::AltModifier, true, {Kind::RunAction, OperatorAction::LogOff, 0}},
    {"AltK",
     Qt::Key_K,
     Qt::AltModifier,
     true,
     {Kind::RunAction, OperatorAction::StartCalibration, 0}},
    {"AltN", Qt::Key_N, Qt::AltModifier, true, {Kind::RunAction, OperatorAction::NewTest, 0}},
    {"CtrlAltS",
     Qt::Key_S,
     Qt::AltModifier | Qt::ControlModifier,
     true,
     {Kind::RunAction, OperatorAction::StartRecording, 0}},
    // A disabled button does nothing, and the key does not reach the control either.
    {"AltSDisabled", Qt::Key_S, Qt::AltModifier, false, {Kind::Swallow, {}, 0}},
    // Without Alt the letters belong to the focused control.
    {"PlainS", Qt::Key_S, Qt::NoModifier, true, {}},
    {"ShiftP", Qt::Key_P, Qt::ShiftModifier, true, {}},
    {"AltQ", Qt::Key_Q, Qt::AltModifier, true, {}},
    {"F1", Qt::Key_F1, Qt::NoModifier, false, {Kind::SelectPage, {}, 0}},
    {"ShiftF5", Qt::Key_F5, Qt::ShiftModifier, false, {Kind::SelectPage, {}, 4}},
    {"F9", Qt::Key_F9, Qt::NoModifier, true, {Kind::SelectPage, {}, 8}},
    {"F10", Qt::Key_F10, Qt::NoModifier, true, {}},
    {"Space", Qt::Key_Space, Qt::NoModifier, true, {Kind::Swallow, {}, 0}},
    {"Return", Qt::Key_Return, Qt::NoModifier, true, {}},
};

class KeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, Decides) {
    const KeyCase& c = GetParam();
    const ButtonEnabling buttons = c.buttons_enabled ? AllEnabled() : ButtonEnabling{};
    EXPECT_EQ(DecideKey(c.key, c.modifiers, buttons), c.expected);
}

// Names each instance after the row, so the names must stay unique and made only of letters,
// digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, KeyTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

// Only start_recording is set, so the test shows that each Alt letter checks its own flag rather
// than any enabled button.
TEST(KeyTest, EachAltLetterFollowsItsOwnButton) {
    // Only the recording button enabled: Alt+S runs, Alt+V does nothing.
    ButtonEnabling buttons;
    buttons.start_recording = true;
    EXPECT_EQ(DecideKey(Qt::Key_S, Qt::AltModifier, buttons).kind, Kind::RunAction);
    EXPECT_EQ(DecideKey(Qt::Key_V, Qt::AltModifier, buttons).kind, Kind::Swallow);
}

// The test number is put into each text unchanged; the five spaces after "Versuch" are part of the
// heading that ActionsDbTest also expects from the unmonitored-start dialog.
TEST(RefusalTextTest, NamesTheTestInEachText) {
    EXPECT_EQ(RefusalText(TransferKind::Parameters, "V-17"),
              "Parameter für Auftrag V-17 können nicht übertragen werden.");
    EXPECT_EQ(RefusalText(TransferKind::PreRun, "V-17"),
              "Vorlauf für Auftrag V-17 kann nicht gestartet werden.");
    EXPECT_EQ(RefusalText(TransferKind::Recording, "V-17"),
              "Aufzeichnung für Auftrag V-17 kann nicht gestartet werden.");
    EXPECT_EQ(UnmonitoredStartHeading("V-17"), "Versuch     V-17");
}

TEST(ChangeDocumentationTest, HistoryLineAndEventRecord) {
    const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
    // The line begins with CR LF, then day.month.year and hours:minutes:seconds, each zero-padded
    // to two digits (four for the year), a space and the note.
    EXPECT_EQ(HistoryLine(now, "Laststrom erhöht"), "\r\n05.03.2024 07:08:09 Laststrom erhöht");

    model::TVersuchskopfDaten order;
    order.auftragkey = 12;
    order.anzahlzyklenbisher = 4711;
    store::ChangeDocumentationAnswer answer;
    // 87 characters go in and the event keeps only the first 80 x's; the key comes from the order,
    // the cycle number from anzahlzyklenbisher, strang and bauteilnr from the answer, and
    // ereignisnr is 0.
    answer.text = QString(85, u'x') + QStringLiteral("yz");
    answer.string = 2;
    answer.element = 14;
    const model::TMessdatensatz r = DocumentationEvent(order, now, answer);
    EXPECT_EQ(r.auftragkey, 12);
    EXPECT_EQ(r.zyklusnr, 4711);
    EXPECT_EQ(r.zeitpunkt, now);
    EXPECT_EQ(r.ereignisnr, 0);
    EXPECT_EQ(r.ereignistext, QString(80, u'x'));
    EXPECT_EQ(r.strang, 2);
    EXPECT_EQ(r.bauteilnr, 14);
}

// Both arguments must be at most 150, the bound itself included; 150.5 in the first or 160 in the
// second is refused.
TEST(SingleAllowedTest, UpTo150DegreesAtBothEnds) {
    EXPECT_TRUE(SingleAllowed(150, 10));
    EXPECT_TRUE(SingleAllowed(10, 150));
    EXPECT_FALSE(SingleAllowed(150.5, 10));
    EXPECT_FALSE(SingleAllowed(20, 160));
}

struct ReplayCase {
    const char* line;
    const char* block; // nullptr: not replayed
};

// The lines are a 12-character time, ';', a 10-character direction field and ';', so the payload
// starts at index 24. Only received lines whose payload starts with 'D' yield a block, the payload
// with its '#'; "DE107#" qualifies too. Z replies, sent lines, a leading 'x' and the empty line
// give nothing.
const ReplayCase kReplayCases[] = {
    {"08:15:30:123;I         ;D42,240310081522,9,1234,4,14,2#", "D42,240310081522,9,1234,4,14,2#"},
    {"08:15:30:123;I         ;Z240310081522,1,2,0#", nullptr},
    // The sent command "D;" gives a line of 26 characters: too short to be a reply.
    {"08:15:30:123;O         ;D;", nullptr},
    {"08:15:30:123;I         ;D1#", "D1#"},
    {"08:15:30:123;I         ;DE107#", "DE107#"},
    {"08:15:30:123;I         ;xD42,1#", nullptr},
    {"", nullptr},
};

TEST(ReplayBlockTest, TakesReceivedCycleRecordsFromThe25thCharacter) {
    for (const ReplayCase& c : kReplayCases) {
        // value_or("none") turns a missing block into a readable mismatch instead of throwing
        // bad_optional_access.
        const std::optional<QByteArray> block = ReplayBlock(QString::fromLatin1(c.line));
        if (c.block == nullptr)
            EXPECT_FALSE(block.has_value()) << c.line;
        else
            EXPECT_EQ(block.value_or("none"), QByteArray(c.block)) << c.line;
    }
    // The label is done count, slash, total; the replay test in ActionsDbTest expects labels from
    // 0/5 to 4/5.
    EXPECT_EQ(ReplayLabelText(0, 12), "0/12");
}

} // namespace
} // namespace prx::bench
