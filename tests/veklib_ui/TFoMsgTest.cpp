/*
 * Checks the non-modal message window used for errors and notes: the header caption and gradient,
 * the text colour, the symbol disc, the cream background and the fixed size for each kind, and the
 * log line each message writes. It also covers the auto-close timer and its restart, keeping the
 * window open or on top, hiding on a click, placement by position kind and settings, ignoring
 * messages while the program closes, the one station-wide window, and settings read from the ini
 * file. TearDown resets the closing flag, so a test that sets it does not affect the tests after
 * it.
 */
#include "veklib/ui/TFoMsg.h"
#include "UiTestSupport.h"
#include "common/TestSupport.h"
#include "veklib/LibraryValues.h"
#include "veklib/StationFolder.h"
#include "veklib/ui/GradientBand.h"
#include "veklib/ui/MessageSymbols.h"
#include "veklib/ui/TFoEingabe.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

using test::LogEntries;

using prx::test::S;

// The helpers find children by object name and assume that they exist.
QString ShownText(const TFoMsg& window) {
    return window.findChild<QLabel*>(QStringLiteral("MessageText"))->text();
}

QColor TextColour(const TFoMsg& window) {
    return window.findChild<QLabel*>(QStringLiteral("MessageText"))
        ->palette()
        .color(QPalette::WindowText);
}

GradientBand* Header(const TFoMsg& window) {
    return window.findChild<GradientBand*>(QStringLiteral("Header"));
}

// Compares RGB only, ignoring alpha, and scans every pixel until it finds the first match.
bool HasPixel(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb()) return true;
    return false;
}

class TFoMsgTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(station_.Start().proceed); }
    // The closing flag is shared state, so it is cleared after every test, including those that
    // never set it.
    void TearDown() override { SetClosing(false); }
    veklib::test::StationFolder station_;
};

struct KindCase {
    const char* name;
    bool error;
    QString caption;
    QColor gradient_top;
    QColor gradient_bottom;
    QColor text_colour;
    QColor symbol_colour; // the disc of the picture
    QString log_entry;
};

class MessageKinds : public TFoMsgTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MessageKinds, ShowTheirHeaderPictureColourAndLogLine) {
    const KindCase c = GetParam();
    TFoMsg window;
    if (c.error)
        window.ShowError(S("Kann Datenbank nicht öffnen"));
    else
        window.ShowInfo(S("Datenexport ausgeführt."));

    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.AutoClosePending());
    EXPECT_EQ(Header(window)->Caption(), c.caption);
    EXPECT_EQ(TextColour(window), c.text_colour);
    // The size is the same for both kinds and does not depend on the text.
    EXPECT_EQ(window.size(), QSize(731, 183));

    const QImage header = Header(window)->grab().toImage();
    EXPECT_EQ(header.height(), 33);
    // Column 1 keeps clear of the left edge: the top row must carry the light shade of the
    // gradient and the bottom row of the 33-pixel header the full colour.
    EXPECT_EQ(header.pixelColor(1, 0), c.gradient_top);
    EXPECT_EQ(header.pixelColor(1, header.height() - 1), c.gradient_bottom);

    const QImage picture = window.findChild<QLabel*>(QStringLiteral("Picture"))->grab().toImage();
    EXPECT_EQ(picture.size(), QSize(106, 130));
    // The sample point is 36 pixels above the centre (53, 65) of the 106 × 130 picture, where each
    // kind expects its disc colour.
    EXPECT_EQ(picture.pixelColor(53, 65 - 36).rgb(), c.symbol_colour.rgb());

    const QImage text = window.findChild<QLabel*>(QStringLiteral("MessageText"))->grab().toImage();
    EXPECT_TRUE(HasPixel(text, c.text_colour)) << "no text drawn in the text colour";
    // The cream background colour must appear somewhere in the whole window.
    EXPECT_TRUE(HasPixel(window.grab().toImage(), QColor(255, 251, 240))) << "no cream";

    EXPECT_EQ(LogEntries(), QStringList{c.log_entry});
}

// Each log prefix is padded to ten characters before the semicolon: "ErrInfo" plus 3 blanks,
// "Info" plus 6.
INSTANTIATE_TEST_SUITE_P(
    TFoMsg, MessageKinds,
    ::testing::Values(KindCase{"Error", true, S(" F e h l e r "), QColor(255, 128, 128),
                               QColor(255, 0, 0), QColor(255, 0, 0), QColor(220, 0, 0),
                               S("ErrInfo   ;Kann Datenbank nicht öffnen")},
                      KindCase{"Note", false, S(" H i n w e i s "), QColor(0, 255, 128),
                               QColor(0, 255, 0), QColor(0, 0, 0), QColor(0, 80, 220),
                               S("Info      ;Datenexport ausgeführt.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFoMsgTest, LineBreakMarksInAnyCaseBreakTheLine) {
    TFoMsg window;
    // <br>, <BR> and <Br> all give a line break.
    window.ShowError(S("Verbindung<br>unterbrochen<BR>Neuer<Br>Versuch"));
    EXPECT_EQ(ShownText(window), S("Verbindung\nunterbrochen\nNeuer\nVersuch"));
}

// With 1500 ms, the first message would close at t=1500; the second arrives at t=1000, so at
// t=2000 it must still be shown, and it closes only around t=2500.
TEST_F(TFoMsgTest, ASecondMessageReplacesTheFirstAndGetsTheFullTimeAgain) {
    TFoMsg window({.display_time_ms = 1500});
    window.ShowError(S("Erste Meldung"));
    QTest::qWait(1000);
    window.ShowInfo(S("Zweite Meldung"));
    EXPECT_EQ(ShownText(window), S("Zweite Meldung"));
    EXPECT_EQ(Header(window)->Caption(), S(" H i n w e i s "));
    EXPECT_EQ(TextColour(window), QColor(Qt::black));

    // Past the first message's time, but not the second's: still shown.
    QTest::qWait(1000);
    EXPECT_TRUE(window.isVisible()) << "the first message's timer closed the second";
    EXPECT_TRUE(prx::test::WaitFor([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.AutoClosePending());
    EXPECT_EQ(LogEntries(),
              (QStringList{S("ErrInfo   ;Erste Meldung"), S("Info      ;Zweite Meldung")}));
}

// Even with no display time the window is first shown; it hides later through the pending close
// and not inside ShowError.
TEST_F(TFoMsgTest, ZeroDisplayTimeHidesAtOnce) {
    TFoMsg window({.display_time_ms = 0});
    window.ShowError(S("Kurz"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.AutoClosePending());
    EXPECT_TRUE(
        prx::test::WaitFor([&] { return !window.isVisible(); }, std::chrono::milliseconds(1000)));
}

struct KeepCase {
    const char* name;
    bool error;
    // pending is whether an auto close is expected, and stays_on_top is whether the window should
    // carry the on-top flag.
    bool keep; // keep open (error) or stay on top (note)
    bool pending;
    bool stays_on_top;
};

class KeepOpen : public TFoMsgTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(KeepOpen, DecidesWhetherTheWindowClosesByItself) {
    const KeepCase c = GetParam();
    TFoMsg window({.display_time_ms = 50});
    // The two calls take their arguments in a different order; the position kind is 0 in each
    // case.
    if (c.error)
        window.ShowError(S("Meldung"), 0, c.keep);
    else
        window.ShowInfo(S("Meldung"), c.keep, 0);
    EXPECT_EQ(window.AutoClosePending(), c.pending);
    EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.stays_on_top);
    // Waits six times the 50 ms display time, so a pending close has surely happened.
    QTest::qWait(300);
    EXPECT_EQ(window.isVisible(), !c.pending);
}

// For a note, staying on top also means it is not closed by itself, while a kept-open error gets
// no on-top flag.
INSTANTIATE_TEST_SUITE_P(TFoMsg, KeepOpen,
                         ::testing::Values(KeepCase{"Error", true, false, true, false},
                                           KeepCase{"ErrorKeptOpen", true, true, false, false},
                                           KeepCase{"Note", false, false, true, false},
                                           KeepCase{"NoteOnTop", false, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A click on the text hides the window and cancels its timer; waiting past the 200 ms shows that
// nothing brings it back until the next message.
TEST_F(TFoMsgTest, AClickHidesTheWindowAndTheNextMessageShowsItAgain) {
    TFoMsg window({.display_time_ms = 200});
    window.ShowError(S("Zum Wegklicken"));
    QTest::mouseClick(window.findChild<QLabel*>(QStringLiteral("MessageText")), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.AutoClosePending());
    QTest::qWait(400);
    EXPECT_FALSE(window.isVisible());

    window.ShowError(S("Wieder da"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ShownText(window), S("Wieder da"));
}

struct PlaceCase {
    const char* name;
    MessageWindowSettings settings;
    int position_kind;
    // The centred position depends on the screen, so it is computed in the test.
    QPoint expected; // (-1, -1): centred on the screen
};

class Placement : public TFoMsgTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, FollowsThePositionKindAndTheSettings) {
    const PlaceCase c = GetParam();
    TFoMsg window(c.settings);
    // A coordinate that the settings leave at zero keeps this earlier position.
    window.move(30, 40); // where the window was created
    window.ShowError(S("Ort"), c.position_kind);
    QPoint expected = c.expected;
    if (expected == QPoint(-1, -1)) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Integer halves are used: on a 1920 × 1080 screen this gives (960 − 365, 540 − 91) =
        // (595, 449).
        expected = QPoint(screen.width() / 2 - 731 / 2, screen.height() / 2 - 183 / 2);
    }
    EXPECT_EQ(window.pos(), expected);
}

// Kinds 1 and 2 replace only the left coordinate, so top stays at 40; kind 7 is not recognised and
// leaves the window at (30, 40) even with left and top set.
INSTANTIATE_TEST_SUITE_P(
    TFoMsg, Placement,
    ::testing::Values(
        PlaceCase{"NothingSetCentres", {}, 0, QPoint(-1, -1)},
        PlaceCase{"LeftOnlyKeepsTop", {.left = 100}, 0, QPoint(100, 40)},
        PlaceCase{"TopOnlyKeepsLeft", {.top = 70}, 0, QPoint(30, 70)},
        PlaceCase{"BothSet", {.left = 100, .top = 70}, 0, QPoint(100, 70)},
        PlaceCase{
            "KindOne", {.left = 100, .left_kind_1 = 300, .left_kind_2 = 500}, 1, QPoint(300, 40)},
        PlaceCase{
            "KindTwo", {.left = 100, .left_kind_1 = 300, .left_kind_2 = 500}, 2, QPoint(500, 40)},
        PlaceCase{"OtherKindStays", {.left = 100, .top = 70}, 7, QPoint(30, 40)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TFoMsgTest, WhileClosingMessagesAreIgnored) {
    TFoMsg window;
    SetClosing(true);
    window.ShowError(S("Zu spät"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.AutoClosePending());
    // The station-wide window may already exist from an earlier test in the same process, so only
    // its creation and its text are checked here.
    const bool existed = MessageWindowExists();
    ShowInfo(S("Auch zu spät"));
    EXPECT_EQ(MessageWindowExists(), existed) << "the closing program created the window";
    if (existed) {
        EXPECT_NE(ShownText(MessageWindow()), S("Auch zu spät"));
    }
    // Nothing is logged for messages that were ignored.
    EXPECT_TRUE(LogEntries().isEmpty());
}

// Closing is set after the message is shown; the timer must still hide the window and clear the
// pending close.
TEST_F(TFoMsgTest, TheTimerClosesTheWindowOnceTheProgramIsClosing) {
    TFoMsg window({.display_time_ms = 50});
    window.ShowError(S("Beim Beenden"));
    SetClosing(true);
    EXPECT_TRUE(prx::test::WaitFor([&] { return !window.isVisible(); }));
    EXPECT_FALSE(window.AutoClosePending());
}

// The free ShowError and ShowInfo both use the window that MessageWindow() returns, so a second
// message replaces the text in the same object.
TEST_F(TFoMsgTest, TheStationHasOneWindowThatEveryMessageReuses) {
    ShowError(S("Erste"));
    TFoMsg* first = &MessageWindow();
    ShowInfo(S("Zweite"));
    EXPECT_EQ(&MessageWindow(), first);
    EXPECT_EQ(ShownText(*first), S("Zweite"));
    EXPECT_TRUE(first->isVisible());
}

// Without the fixture, so the ini file can be written before Start reads it. "abc" for
// FehlerAnzeige_X2 yields 0 for left_kind_2, and the missing Y and X1 keys come back as 0 and are
// written to the file with CR LF.
TEST(TFoMsgSettings, ComeFromTheSettingsFileAndMissingKeysAreWrittenBack) {
    veklib::test::StationFolder station;
    station.WriteIni(S("[PROGRAMM]\r\nFehlermeldezeit=3500\r\nFehlerAnzeige_X=120\r\n"
                       "FehlerAnzeige_X2=abc\r\n"));
    ASSERT_TRUE(station.Start().proceed);
    const MessageWindowSettings settings = TFoMsg::ReadSettings();
    EXPECT_EQ(settings.display_time_ms, 3500);
    EXPECT_EQ(settings.left, 120);
    EXPECT_EQ(settings.top, 0);
    EXPECT_EQ(settings.left_kind_1, 0);
    EXPECT_EQ(settings.left_kind_2, 0);
    const QString ini = station.ReadIni();
    EXPECT_TRUE(ini.contains(S("FehlerAnzeige_Y=0\r\n")));
    EXPECT_TRUE(ini.contains(S("FehlerAnzeige_X1=0\r\n")));
}

TEST_F(TFoMsgTest, AnOpenQuestionStaysTheCurrentDialogWhileAMessageAppears) {
    TFoMsg window;
    TFoEingabe* current_during_message = nullptr;
    // The message is shown from inside the question's driver, so both windows are open at once.
    test::ModalDriver driver([&](QWidget* dialog) {
        window.ShowError(S("Fehler während der Frage"));
        current_during_message = TFoEingabe::Current();
        dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    EXPECT_TRUE(AskQuestion(S("Vorlauf wirklich löschen ?")));
    EXPECT_NE(current_during_message, nullptr);
    // Answering the question does not close the message window.
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace prx::veklib::ui
