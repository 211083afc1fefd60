/*
 * Tests the widget dialogs by answering each modal window through ModalDriver and checking what it
 * showed. For message boxes it checks the icon, the text and the sorted button labels. For
 * AskAbortIgnore it checks the answer returned for each button or key, and for the note dialog its
 * caption, label and log entry. Each case builds its own driver, so polling starts before the
 * dialog opens and stops when the case ends.
 */
#include "veklib/ui/WidgetDialogs.h"
#include "UiTestSupport.h"
#include "common/TestSupport.h"
#include "veklib/StationFolder.h"
#include "veklib/ui/TFoEingabe.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

using test::ModalDriver;
using test::PressKey;

using prx::test::S;

// The defaults stay when the window is not a QMessageBox, so a window of the wrong type fails
// every comparison.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QStringList buttons;
};

BoxSeen Inspect(QWidget* window) {
    BoxSeen seen;
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr) return seen;
    seen.icon = box->icon();
    seen.text = box->text();
    for (QAbstractButton* button : box->buttons())
        seen.buttons.append(button->text());
    // Sorted so that the check does not depend on the order of the box's buttons.
    seen.buttons.sort();
    return seen;
}

TEST(WidgetDialogs, StartupErrorAndInfoAreBoxesWithOneOkButton) {
    struct Case {
        const char* name;
        // A pointer to member lets both show methods run through the same loop body.
        void (WidgetDialogs::*show)(const QString&);
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"StartupError", &WidgetDialogs::ShowStartupError, QMessageBox::Critical},
        {"InfoBox", &WidgetDialogs::ShowInfoBox, QMessageBox::Information},
    };
    WidgetDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // Runs inside the box's modal loop: it records the box, then Return presses the default
        // button and closes it.
        ModalDriver driver([&seen](QWidget* w) {
            seen = Inspect(w);
            PressKey(w, Qt::Key_Return);
        });
        (dialogs.*c.show)(S("Fehler beim Öffnen von <b>C:/x.ini</b>"));
        // A time-out would mean the box stayed open for five seconds and the driver had to reject
        // it.
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.text, S("Fehler beim Öffnen von <b>C:/x.ini</b>"));
        EXPECT_EQ(seen.buttons, QStringList{S("OK")});
    }
}

TEST(WidgetDialogs, AbortIgnoreGivesTheButtonPressedAndAbortsOnEscape) {
    struct Case {
        const char* name;
        const char* button; // nullptr: Escape
        AbortIgnoreChoice expected;
    };
    // An empty button name presses Return, so the expected Abort there means Abort is the default
    // button. Escape is expected to give Abort as well.
    const Case cases[] = {
        {"Ignore", "Ignore", AbortIgnoreChoice::Ignore},
        {"Abort", "Abort", AbortIgnoreChoice::Abort},
        {"Escape", nullptr, AbortIgnoreChoice::Abort},
        {"Enter", "", AbortIgnoreChoice::Abort},
    };
    WidgetDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxSeen seen;
        // Buttons are found by their object names (Ignore, Abort), while their shown labels are
        // the German texts checked below.
        ModalDriver driver([&seen, c](QWidget* w) {
            seen = Inspect(w);
            if (c.button == nullptr)
                PressKey(w, Qt::Key_Escape);
            else if (*c.button == '\0')
                PressKey(w, Qt::Key_Return);
            else
                w->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        const QString question = S("INI-File nicht gefunden. Programm wird beendet.");
        EXPECT_EQ(dialogs.AskAbortIgnore(question), c.expected);
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(seen.text, question);
        // The & marks each label's mnemonic letter.
        EXPECT_EQ(seen.buttons, (QStringList{S("&Abbrechen"), S("&Ignorieren")}));
    }
}

TEST(WidgetDialogs, NoteUsesTheNoteDialogWithTheCallersCaptionAndLogsIt) {
    // Started first so that the note's log entry can be read back through LogEntries.
    veklib::test::StationFolder station;
    ASSERT_TRUE(station.Start().proceed);
    WidgetDialogs dialogs;
    QString caption;
    QString label;
    ModalDriver driver([&](QWidget* w) {
        caption = w->windowTitle();
        label = w->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        w->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    dialogs.ShowNote(S("Hinweis"), S("Datei /tmp/a.csv<BR>kann nicht gelöscht werden"));
    EXPECT_FALSE(driver.TimedOut());
    EXPECT_EQ(caption, S("Hinweis"));
    // The label shows <BR> as a line break, while the log entry below keeps the raw <BR>.
    EXPECT_EQ(label, S("Datei /tmp/a.csv\nkann nicht gelöscht werden"));
    EXPECT_EQ(test::LogEntries(),
              QStringList{S("DLG       ;Hinweis Datei /tmp/a.csv<BR>kann nicht gelöscht werden")});
}

} // namespace
} // namespace prx::veklib::ui
