// The control language, the fault settings it drives and the command line.

#include "sim/ControlCommand.h"
#include "sim/FaultSettings.h"
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

namespace prx::sim {
namespace {

using Verb = ControlCommand::Verb;

// One parse expectation: the input line, then the verb, words, number and text that
// ControlCommand::Parse must produce from it.
struct ParseCase {
    const char* line;
    Verb verb;
    // The command words as Parse returns them, upper-cased: "MUTE z ea" yields {"Z", "EA"}.
    QList<QByteArray> words;
    // -1 where the line ends in "off", e.g. "delay off". Otherwise it is the given count or code,
    // or the verb's default: 0 for "drop" and "life", 1 for "lose-record".
    int number;
    // Stray text as sent. Leading blanks are trimmed and CR LF is stripped, but the inner and
    // trailing spaces of "  stray  D5,1# Z2 \r\n" stay, giving "D5,1# Z2 ".
    QByteArray text;
};

// GoogleTest calls this to name a parameter in its output, so a failing case shows only its quoted
// line instead of a byte dump of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ControlParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ControlParseTest, ReadsTheInstruction) {
    const ParseCase& c = GetParam();
    QString error;
    const auto command = ControlCommand::Parse(QString::fromLatin1(c.line), &error);
    // The assert ends this case if Parse gives nothing, so the field checks below never
    // dereference an empty result; the parser's error text is printed with the line.
    ASSERT_TRUE(command) << c.line << ": " << error.toStdString();
    EXPECT_EQ(command->verb, c.verb);
    EXPECT_EQ(command->words, c.words);
    EXPECT_EQ(command->number, c.number);
    EXPECT_EQ(command->text, c.text);
}

// Each value is one line of the control language. Verbs are matched without regard to case, and a
// trailing CR LF is ignored.
INSTANTIATE_TEST_SUITE_P(
    Lines, ControlParseTest,
    ::testing::Values(
        ParseCase{"mute Z", Verb::Mute, {"Z"}, 0, ""},
        ParseCase{"MUTE z ea\r\n", Verb::Mute, {"Z", "EA"}, 0, ""},
        ParseCase{"unmute", Verb::Unmute, {}, 0, ""},
        ParseCase{"unmute D", Verb::Unmute, {"D"}, 0, ""},
        ParseCase{"error D 107", Verb::Error, {"D"}, 107, ""},
        ParseCase{"error D off", Verb::Error, {"D"}, -1, ""},
        ParseCase{"drop-after 3", Verb::DropAfter, {}, 3, ""},
        ParseCase{"drop-after off", Verb::DropAfter, {}, -1, ""},
        ParseCase{"drop", Verb::Drop, {}, 0, ""}, ParseCase{"delay 300", Verb::Delay, {}, 300, ""},
        ParseCase{"delay Z 300", Verb::Delay, {"Z"}, 300, ""},
        ParseCase{"delay off", Verb::Delay, {}, -1, ""},
        ParseCase{"stray xyz", Verb::Stray, {}, 0, "xyz"},
        ParseCase{"  stray  D5,1# Z2 \r\n", Verb::Stray, {}, 0, "D5,1# Z2 "},
        ParseCase{"stray-every ##", Verb::StrayEvery, {}, 0, "##"},
        ParseCase{"stray off", Verb::Stray, {}, -1, ""},
        ParseCase{"refuse 2000", Verb::Refuse, {}, 2000, ""},
        ParseCase{"fail 121", Verb::Fail, {}, 121, ""},
        ParseCase{"recover", Verb::Recover, {}, 0, ""}, ParseCase{"clear", Verb::Clear, {}, 0, ""},
        ParseCase{"status", Verb::Status, {}, 0, ""}, ParseCase{"help", Verb::Help, {}, 0, ""},
        ParseCase{"life", Verb::Life, {}, 0, ""}, ParseCase{"LIFE 36", Verb::Life, {}, 36, ""},
        ParseCase{"lose-record", Verb::LoseRecord, {}, 1, ""},
        ParseCase{"lose-record 3", Verb::LoseRecord, {}, 3, ""}));

// Each line must be refused with a message. Covered here: missing or extra arguments, command
// words that are not one or two letters, error code 0, "refuse off", life numbers outside 1..36,
// stop positions outside 1..36 or with error 0, and stray text with a non-ASCII character.
TEST(ControlParseTest, RejectsMalformedInstructions) {
    for (const char* line : {"",
                             "jump",
                             "mute",
                             "mute Z1",
                             "mute ABC",
                             "error D",
                             "error D x",
                             "error D 0",
                             "error D 107 108",
                             "drop-after",
                             "drop-after -1",
                             "delay",
                             "delay Z",
                             "delay 1 2 3",
                             "refuse off",
                             "refuse",
                             "fail",
                             "stray",
                             "status now",
                             "life 0",
                             "life 37",
                             "life x",
                             "life 1 2",
                             "stray caf\xc3\xa9",
                             "lose-record x",
                             "lose-record 1 2",
                             "stop",
                             "stop 3",
                             "stop 0 113",
                             "stop 37 113",
                             "stop 3 0",
                             "stop 3 113 1"}) {
        QString error;
        // fromUtf8 here, unlike fromLatin1 elsewhere, so the two UTF-8 bytes of "café" arrive as
        // the single character é that Parse must refuse.
        EXPECT_FALSE(ControlCommand::Parse(QString::fromUtf8(line), &error)) << line;
        // A refusal without an explanation counts as a failure too, since the error text is what a
        // control client gets back.
        EXPECT_FALSE(error.isEmpty()) << line;
    }
}

// "stop" puts the position in number and the error code in a separate error field, under the verb
// StopPosition.
TEST(ControlParseTest, StopNamesThePositionAndItsError) {
    QString error;
    const auto command = ControlCommand::Parse(QStringLiteral("STOP 12 113"), &error);
    ASSERT_TRUE(command) << error.toStdString();
    EXPECT_EQ(command->verb, Verb::StopPosition);
    EXPECT_EQ(command->number, 12);
    EXPECT_EQ(command->error, 113);
}

// Dereferences the parse result without a check, so it takes only lines the parse tests above
// accept; nullptr says no error text is wanted.
ControlCommand Parsed(const char* line) {
    return *ControlCommand::Parse(QString::fromLatin1(line), nullptr);
}

// Muting matches whole command words: muting "E" leaves "EA" answering. A bare "unmute" clears
// every mute, and "error D off" brings D's error back to 0.
TEST(FaultSettingsTest, MuteAndErrorApplyToExactCommandWords) {
    FaultSettings faults;
    faults.Apply(Parsed("mute Z E"));
    faults.Apply(Parsed("error D 107"));
    EXPECT_TRUE(faults.IsMuted("Z"));
    EXPECT_TRUE(faults.IsMuted("E"));
    EXPECT_FALSE(faults.IsMuted("EA")) << "EA is its own command word";
    EXPECT_EQ(faults.ErrorFor("D"), 107);
    EXPECT_EQ(faults.ErrorFor("Z"), 0);
    faults.Apply(Parsed("unmute E"));
    EXPECT_FALSE(faults.IsMuted("E"));
    EXPECT_TRUE(faults.IsMuted("Z"));
    faults.Apply(Parsed("unmute"));
    faults.Apply(Parsed("error D off"));
    EXPECT_FALSE(faults.IsMuted("Z"));
    EXPECT_EQ(faults.ErrorFor("D"), 0);
}

// For n = 0, 1 and 3, TakeDrop stays false until n replies have been counted, then is true exactly
// once. With n = 3 that means three false answers, three CountReply calls, then true, then false
// again.
TEST(FaultSettingsTest, DropAfterCountsRepliesAndDropsOnce) {
    for (int n : {0, 1, 3}) {
        FaultSettings faults;
        faults.Apply(Parsed(QByteArray("drop-after " + QByteArray::number(n)).constData()));
        for (int i = 0; i < n; ++i) {
            EXPECT_FALSE(faults.TakeDrop()) << n;
            faults.CountReply();
        }
        EXPECT_TRUE(faults.TakeDrop()) << n;
        EXPECT_FALSE(faults.TakeDrop()) << "only once";
    }
    FaultSettings faults;
    faults.Apply(Parsed("drop-after 0"));
    // "off" cancels a drop that is already due, even with no reply counted since it was set.
    faults.Apply(Parsed("drop-after off"));
    EXPECT_FALSE(faults.TakeDrop());
}

// One-shot stray text is used up by the first TakeStray. The stray-every text comes back on each
// call and follows any pending one-shot text, giving "x##" first and "##" after.
TEST(FaultSettingsTest, StrayTextOnceOrEveryTime) {
    FaultSettings faults;
    EXPECT_EQ(faults.TakeStray(), "");
    faults.Apply(Parsed("stray abc"));
    EXPECT_EQ(faults.TakeStray(), "abc");
    EXPECT_EQ(faults.TakeStray(), "");
    faults.Apply(Parsed("stray-every ##"));
    faults.Apply(Parsed("stray x"));
    EXPECT_EQ(faults.TakeStray(), "x##");
    EXPECT_EQ(faults.TakeStray(), "##");
    // "stray off" clears the repeating text as well as any one-shot text.
    faults.Apply(Parsed("stray off"));
    EXPECT_EQ(faults.TakeStray(), "");
}

// lose-record is a counter. Each TakeLostRecord uses one, and Describe shows what remains until it
// reaches zero and reports no faults.
TEST(FaultSettingsTest, LoseRecordCountsDown) {
    FaultSettings faults;
    EXPECT_FALSE(faults.TakeLostRecord());
    faults.Apply(Parsed("lose-record 2"));
    EXPECT_EQ(faults.Describe(), "lose-record=2");
    EXPECT_TRUE(faults.TakeLostRecord());
    EXPECT_TRUE(faults.TakeLostRecord());
    EXPECT_FALSE(faults.TakeLostRecord());
    EXPECT_EQ(faults.Describe(), "faults=none");
}

// A per-word delay wins over the general one for that word only. Removing it falls back to the
// general delay, and "clear" resets every fault.
TEST(FaultSettingsTest, DelayPerWordOverridesTheGeneralDelay) {
    FaultSettings faults;
    faults.Apply(Parsed("delay 100"));
    faults.Apply(Parsed("delay D 300"));
    EXPECT_EQ(faults.DelayFor("Z"), 100);
    EXPECT_EQ(faults.DelayFor("D"), 300);
    faults.Apply(Parsed("delay D off"));
    EXPECT_EQ(faults.DelayFor("D"), 100);
    faults.Apply(Parsed("clear"));
    EXPECT_EQ(faults.DelayFor("Z"), 0);
    EXPECT_EQ(faults.Describe(), "faults=none");
}

// With no options, the command line gives port 1209, no control port, normal speed, a record every
// 100 cycles, no faults and ageing on with seed 1.
TEST(SimOptionsTest, DefaultsAreThoseOfARealController) {
    const auto o = SimOptions::Parse({QStringLiteral("prx412-sim")}, nullptr);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->port, 1209);
    EXPECT_FALSE(o->control_port);
    EXPECT_EQ(o->speed, 1.0);
    EXPECT_EQ(o->record_every, 100);
    EXPECT_TRUE(o->faults.isEmpty());
    EXPECT_TRUE(o->life.ageing);
    EXPECT_EQ(o->life.beta, 5.0);
    EXPECT_EQ(o->life.eta, 2000000.0) << "a normal test does not wear out soon";
    EXPECT_EQ(o->life.seed, 1u);
}

// Each case adds its options to the program name and checks the resulting life settings. Help text
// must also name every life option and the life control verb.
TEST(SimOptionsTest, LifeOptions) {
    struct Case {
        QStringList args;
        bool ageing;
        double beta, eta;
        quint64 seed;
    };
    const Case cases[] = {
        {{"--life-beta", "2.5", "--life-eta", "3000", "--life-seed", "9"}, true, 2.5, 3000, 9},
        {{"--seed", "4"}, true, 5, 2000000, 4}, // the lives follow the seed without their own
        {{"--seed", "4", "--life-seed", "0"}, true, 5, 2000000, 0},
        {{"--lifetime", "700"}, true, 5, 700, 1}, // the older name of --life-eta
        {{"--lifetime", "700", "--life-eta", "800"}, true, 5, 800, 1},
        {{"--no-ageing"}, false, 5, 2000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        const auto o = SimOptions::Parse(QStringList{"prx412-sim"} + c.args, &error);
        ASSERT_TRUE(o) << error.toStdString();
        EXPECT_EQ(o->life.ageing, c.ageing);
        EXPECT_EQ(o->life.beta, c.beta);
        EXPECT_EQ(o->life.eta, c.eta);
        EXPECT_EQ(o->life.seed, c.seed);
    }
    const QString help = SimOptions::HelpText();
    for (const char* word : {"--life-beta", "--life-eta", "--life-seed", "--no-ageing", "Weibull",
                             "bond wire", "solder", "life [N]"}) {
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
    }
}

// Fault options become a list of ControlCommands, and applying them in order to a fresh
// FaultSettings must give the same state as the control verbs would. "--mute Z,D" is a comma list,
// --error takes WORD:CODE and may repeat, and --stray acts like stray-every.
TEST(SimOptionsTest, ReadsEveryOptionAndTurnsFaultsIntoInstructions) {
    const QStringList args = {"prx412-sim",
                              "--port",
                              "0",
                              "--control-port",
                              "4000",
                              "--speed",
                              "250.5",
                              "--seed",
                              "42",
                              "--record-every",
                              "10",
                              "--lifetime",
                              "500",
                              "--verbose",
                              "--mute",
                              "Z,D",
                              "--error",
                              "D:107",
                              "--error",
                              "S:106",
                              "--drop-after",
                              "3",
                              "--delay",
                              "50",
                              "--stray",
                              "x#",
                              "--refuse",
                              "1500"};
    QString error;
    const auto o = SimOptions::Parse(args, &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->control_port, 4000);
    EXPECT_EQ(o->speed, 250.5);
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->record_every, 10);
    EXPECT_EQ(o->life.eta, 500);
    EXPECT_EQ(o->noise_pct, 0) << "no measurement noise unless asked for";
    // A separate parse, because the big argument list leaves --noise out; the result is
    // dereferenced directly since "0.5" is a valid value.
    EXPECT_EQ(SimOptions::Parse({"prx412-sim", "--noise", "0.5"}, &error)->noise_pct, 0.5);
    EXPECT_TRUE(o->verbose);
    EXPECT_EQ(o->refuse_ms, 1500);
    FaultSettings faults;
    for (const ControlCommand& c : o->faults)
        EXPECT_TRUE(faults.Apply(c));
    EXPECT_TRUE(faults.IsMuted("Z"));
    EXPECT_TRUE(faults.IsMuted("D"));
    EXPECT_EQ(faults.ErrorFor("D"), 107);
    EXPECT_EQ(faults.ErrorFor("S"), 106);
    EXPECT_EQ(faults.DelayFor("Z"), 50);
    EXPECT_EQ(faults.TakeStray(), "x#");
    // The second identical stray shows the command-line stray repeats before every reply and is
    // not used up once.
    EXPECT_EQ(faults.TakeStray(), "x#") << "before every reply";
    // Three counted replies meet "--drop-after 3", so the next TakeDrop fires.
    for (int i = 0; i < 3; ++i)
        faults.CountReply();
    EXPECT_TRUE(faults.TakeDrop());
}

// Each list is one invalid command line after the program name. All must fail with a message,
// including an out-of-range port, zero speed or record interval, a noise share of 50, an unknown
// option and a bare positional word.
TEST(SimOptionsTest, RejectsWrongValues) {
    const QList<QStringList> cases = {
        {"--port", "70000"},   {"--speed", "0"},     {"--speed", "x"},    {"--record-every", "0"},
        {"--lifetime", "-5"},  {"--error", "D"},     {"--error", "D:x"},  {"--mute", "1"},
        {"--drop-after", "x"}, {"--delay", "-1"},    {"--unknown"},       {"positional"},
        {"--life-beta", "0"},  {"--life-beta", "x"}, {"--life-eta", "0"}, {"--life-seed", "-1"},
        {"--noise", "-1"},     {"--noise", "x"},     {"--noise", "50"}};
    for (const QStringList& args : cases) {
        QString error;
        EXPECT_FALSE(SimOptions::Parse(QStringList{"prx412-sim"} + args, &error))
            << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace prx::sim
