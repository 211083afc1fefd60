/*
 * Checks the modal question and note dialogs that AskQuestion and ShowNote open: the caption, the
 * button texts, the default button and focus, the Current() dialog, how a CR LF line break turns
 * into markup and label text, the log line written for each dialog, which keys and buttons answer
 * a question, and the dialog's size and position. Each test starts a station folder in SetUp, and
 * a ModalDriver callback inspects and answers the dialog while it is shown. The driver's TimedOut
 * and Acted results show whether the answer really closed the dialog.
 */
#include "veklib/ui/TFoEingabe.h"
#include "UiTestSupport.h"
#include "common/TestSupport.h"
#include "veklib/StationFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

using test::LogEntries;
using test::ModalDriver;
using test::PressKey;

using prx::test::S;

// A snapshot taken while the dialog is open; some values, such as whether it is current, change
// once it closes, so they are compared afterwards.
struct DialogLook {
    QString caption;
    QString ok_text;
    bool esc_visible = false;
    QString esc_text;
    QString label_text;
    QString markup;
    bool ok_default = false;
    bool ok_has_focus = false;
    bool is_current = false;
};

// Gives a default look when the window is not a TFoEingabe, so the comparisons fail instead of
// reading the wrong widget; the named children are assumed to exist.
DialogLook LookOf(QWidget* window) {
    auto* dialog = qobject_cast<TFoEingabe*>(window);
    DialogLook look;
    if (dialog == nullptr) return look;
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"));
    auto* esc = dialog->findChild<QPushButton*>(QStringLiteral("ESCBtn"));
    look.caption = dialog->windowTitle();
    look.ok_text = ok->text();
    look.esc_visible = esc->isVisible();
    look.esc_text = esc->text();
    look.label_text = dialog->findChild<QLabel*>(QStringLiteral("Label1"))->text();
    look.markup = dialog->Markup();
    look.ok_default = ok->isDefault();
    look.ok_has_focus = dialog->focusWidget() == ok;
    look.is_current = TFoEingabe::Current() == dialog;
    return look;
}

class TFoEingabeTest : public ::testing::Test {
protected:
    // If the station folder cannot be started, the assertion here stops the test before the test
    // body runs.
    void SetUp() override { ASSERT_TRUE(station_.Start().proceed); }
    veklib::test::StationFolder station_;
};

TEST_F(TFoEingabeTest, QuestionShowsItsCaptionButtonsAndTwoLinesAndLogsTheTextUnchanged) {
    DialogLook look;
    ModalDriver driver([&look](QWidget* w) {
        look = LookOf(w);
        PressKey(w, Qt::Key_Return);
    });
    // The CR LF in the text becomes <BR> in the markup and a single "\n" in the label.
    EXPECT_TRUE(AskQuestion(S("Vorlauf wirklich\r\nlöschen ?")));
    EXPECT_FALSE(driver.TimedOut());

    EXPECT_EQ(look.caption, S("Frage"));
    EXPECT_EQ(look.ok_text, S("&Ja"));
    EXPECT_TRUE(look.esc_visible);
    EXPECT_EQ(look.esc_text, S("&Nein"));
    EXPECT_TRUE(look.ok_default);
    EXPECT_TRUE(look.ok_has_focus);
    EXPECT_TRUE(look.is_current);
    EXPECT_EQ(look.markup, S("Vorlauf wirklich<BR>löschen ?"));
    EXPECT_EQ(look.label_text, S("Vorlauf wirklich\nlöschen ?"));
    // Checked after AskQuestion has returned; during the callback the same dialog was current.
    EXPECT_EQ(TFoEingabe::Current(), nullptr) << "a closed dialog is no longer current";
    // The log turns the line break into blanks; the text itself is logged as asked.
    EXPECT_EQ(LogEntries(), QStringList{S("DLG       ;Frage Vorlauf wirklich  löschen ?")});
}

TEST_F(TFoEingabeTest, NoteShowsOnlyTheContinueButton) {
    DialogLook look;
    ModalDriver driver([&look](QWidget* w) {
        look = LookOf(w);
        PressKey(w, Qt::Key_Return);
    });
    ShowNote(S("Datei kann nicht gelöscht werden"));
    EXPECT_FALSE(driver.TimedOut());

    EXPECT_EQ(look.caption, S("Hinweis"));
    EXPECT_EQ(look.ok_text, S("&Weiter"));
    // A note has only one answer, so the Esc button stays hidden.
    EXPECT_FALSE(look.esc_visible);
    EXPECT_TRUE(look.ok_default);
    EXPECT_TRUE(look.ok_has_focus);
    EXPECT_EQ(LogEntries(), QStringList{S("DLG       ;Hinweis Datei kann nicht gelöscht werden")});
}

// The four ways an operator can answer a question: the two keys and a click on each of the two
// buttons.
enum class Answer { Enter, Escape, ClickOk, ClickEsc };

struct AnswerCase {
    const char* name;
    Answer answer;
    bool expected;
};

// Combines the station fixture with one AnswerCase per instance.
class QuestionAnswers : public TFoEingabeTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(QuestionAnswers, GiveTheOperatorsAnswer) {
    const AnswerCase c = GetParam();
    ModalDriver driver([c](QWidget* w) {
        switch (c.answer) {
        case Answer::Enter:
            PressKey(w, Qt::Key_Return);
            break;
        case Answer::Escape:
            PressKey(w, Qt::Key_Escape);
            break;
        case Answer::ClickOk:
            w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
            break;
        case Answer::ClickEsc:
            w->findChild<QPushButton*>(QStringLiteral("ESCBtn"))->click();
            break;
        }
    });
    // Enter and the Ja button answer yes; Escape and the Nein button answer no.
    EXPECT_EQ(AskQuestion(S("Vorlauf wirklich löschen ?")), c.expected);
    EXPECT_TRUE(driver.Acted());
    EXPECT_FALSE(driver.TimedOut()) << "the answer did not close the dialog";
}

// The name generator turns each case's name into the test name, and gtest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(TFoEingabe, QuestionAnswers,
                         ::testing::Values(AnswerCase{"Enter", Answer::Enter, true},
                                           AnswerCase{"Escape", Answer::Escape, false},
                                           AnswerCase{"ClickJa", Answer::ClickOk, true},
                                           AnswerCase{"ClickNein", Answer::ClickEsc, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape must leave a note open; the OK click then closes it, and without that click the driver
// would report a timeout.
TEST_F(TFoEingabeTest, EscapeDoesNotDismissANote) {
    bool open_after_escape = false;
    ModalDriver driver([&open_after_escape](QWidget* w) {
        PressKey(w, Qt::Key_Escape);
        open_after_escape = w->isVisible();
        w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    ShowNote(S("Hinweis ohne Abbruch"));
    EXPECT_TRUE(open_after_escape);
    EXPECT_FALSE(driver.TimedOut());
}

struct SizingCase {
    const char* name;
    QString text;
    // A null point means no position was set, and the dialog is then expected to be centred.
    QPoint explicit_position;
};

class DialogSizing : public TFoEingabeTest, public ::testing::WithParamInterface<SizingCase> {};

// Whatever the text, the dialog is no wider than its button row needs, lies
// fully on the screen, shows every character of the text and keeps its buttons below it.
TEST_P(DialogSizing, KeepsTextButtonsAndDialogVisible) {
    const SizingCase c = GetParam();
    // Built directly rather than through AskQuestion so that a position can be set before exec
    // shows it.
    TFoEingabe dialog(TFoEingabe::Kind::Question, S("Frage"), c.text);
    dialog.SetExplicitPosition(c.explicit_position);
    QRect geometry;
    QRect label;
    QRect ok;
    QRect esc;
    QString shown;
    // The geometries are read while the dialog is shown, after its layout has been applied; Escape
    // then closes it.
    ModalDriver driver([&](QWidget* w) {
        geometry = w->frameGeometry();
        label = w->findChild<QLabel*>(QStringLiteral("Label1"))->geometry();
        shown = w->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        ok = w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->geometry();
        esc = w->findChild<QPushButton*>(QStringLiteral("ESCBtn"))->geometry();
        PressKey(w, Qt::Key_Escape);
    });
    dialog.exec();
    ASSERT_TRUE(driver.Acted());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(geometry)) << "dialog off the screen";
    // The width is 481 in every case, even for the long line and the long path, so long text must
    // wrap instead of widening the dialog.
    EXPECT_EQ(dialog.width(), 481) << "the button row's width, never more";
    EXPECT_LE(label.right(), dialog.width() - 1) << "text cut off at the right";
    EXPECT_GE(ok.top(), label.bottom()) << "buttons cover the text";
    EXPECT_LE(ok.bottom(), dialog.height() - 1) << "buttons outside the dialog";
    EXPECT_EQ(esc.top(), ok.top());
    // Line breaks and blanks are removed from both sides, because wrapping may add or drop them;
    // whatever else is lost still shows. For ManyLines, "1\r\n2…8" and the wrapped label both
    // reduce to "12345678".
    QString joined = shown;
    joined.remove(u'\n');
    QString original = c.text;
    original.remove(QStringLiteral("\r\n"));
    original.remove(u' ');
    joined.remove(u' ');
    EXPECT_EQ(joined, original) << "characters lost while wrapping";
    // Centring allows 1 pixel for rounding; the case placed at (5000, 5000) is only required to
    // lie on the screen.
    if (c.explicit_position.isNull()) {
        EXPECT_LE(std::abs(geometry.center().x() - screen.center().x()), 1);
        EXPECT_LE(std::abs(geometry.center().y() - screen.center().y()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TFoEingabe, DialogSizing,
    ::testing::Values(
        SizingCase{"ShortText", S("Vorlauf wirklich löschen ?"), QPoint()},
        SizingCase{"LongLine",
                   S("Die Datei kann nicht gelöscht werden, weil ein anderes Programm sie noch "
                     "geöffnet hält und der Zugriff deshalb verweigert wird, bitte später "
                     "erneut versuchen"),
                   QPoint()},
        SizingCase{"LongPath",
                   S("/veksoft/station/Data/Eichdaten/Versuch_2026_12_11_Eichdaten_Strang_1_"
                     "bis_3_Sicherung_vom_Vortag.csv"),
                   QPoint()},
        SizingCase{"ManyLines", S("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8"), QPoint()},
        SizingCase{"PlacedBeyondTheCorner", S("Vorlauf wirklich löschen ?"), QPoint(5000, 5000)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace prx::veklib::ui
