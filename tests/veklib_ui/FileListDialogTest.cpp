/*
 * Checks the dialog that collects an ordered list of files: the static NextFileName proposal,
 * adding through an injected picker callback, skipping duplicates, moving and removing entries
 * with its buttons, when OK is enabled, and the modal Choose call. The picker receives the
 * proposed name and returns the files the operator picked, and an empty list stands for a
 * cancelled choice. Buttons and the list are found by object name, so those names are part of what
 * the tests depend on.
 */
#include "veklib/ui/FileListDialog.h"
#include "UiTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::veklib::ui {
namespace {

using test::ModalDriver;

// The number goes before the last extension of the file name, not before a dot in the folder:
// "/da.ten/db.x.fdb" becomes "/da.ten/db.x_2.fdb". An existing _9 is raised to _10, a name with no
// extension simply gets _2, and an empty name stays empty.
TEST(FileListDialog, ProposesTheNextNumberedNameBesideTheLastFile) {
    const struct {
        const char* last;
        const char* next;
    } cases[] = {
        {"/daten/db.fbk", "/daten/db_2.fbk"},
        {"/daten/db_2.fbk", "/daten/db_3.fbk"},
        {"/daten/db_9.fbk", "/daten/db_10.fbk"},
        {"db.fbk", "db_2.fbk"},
        {"/daten/ohne", "/daten/ohne_2"},
        {"/da.ten/db.x.fdb", "/da.ten/db.x_2.fdb"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileListDialog::NextFileName(QString::fromUtf8(c.last)),
                  QString::fromUtf8(c.next))
            << c.last;
}

// Looks the button up by object name and gives nullptr if the dialog has no such button.
QPushButton* Button(QWidget& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(FileListDialog, FilesAreAddedOnceRemovedAndOrderedAsTheOperatorWants) {
    QStringList proposals;
    // One answer per click, used in order by takeFirst: b is added, then c is added while a is
    // skipped as already listed, then the empty answer adds nothing.
    QList<QStringList> answers = {
        {QStringLiteral("/d/b.fbk")}, {QStringLiteral("/d/c.fbk"), QStringLiteral("/d/a.fbk")}, {}};
    FileListDialog dialog(QStringLiteral("Backupdatei auswählen"), {QStringLiteral("/d/a.fbk")},
                          [&](const QString& proposed) {
                              proposals << proposed;
                              return answers.takeFirst();
                          });
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("ListeDateien"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(Button(dialog, "BtnHinzufuegen"), Qt::LeftButton);
    // A file already listed is not added again; a cancelled choice adds nothing.
    EXPECT_EQ(dialog.Files(), QStringList({"/d/a.fbk", "/d/b.fbk", "/d/c.fbk"}));
    // Each proposal is built from the last file in the list at the time of the click: a, then b,
    // then c, because the duplicate a was not appended.
    EXPECT_EQ(proposals, QStringList({"/d/a_2.fbk", "/d/b_2.fbk", "/d/c_2.fbk"}));

    // After an add, the last row is current, so it cannot move down; moving it up puts c before b.
    EXPECT_FALSE(Button(dialog, "BtnNachUnten")->isEnabled()); // the last one is current
    QTest::mouseClick(Button(dialog, "BtnNachOben"), Qt::LeftButton);
    EXPECT_EQ(dialog.Files(), QStringList({"/d/a.fbk", "/d/c.fbk", "/d/b.fbk"}));
    // With the first row current, up is disabled; moving a down swaps it with c, and the current
    // row follows a, so the removal that follows takes a out.
    list->setCurrentRow(0);
    EXPECT_FALSE(Button(dialog, "BtnNachOben")->isEnabled());
    QTest::mouseClick(Button(dialog, "BtnNachUnten"), Qt::LeftButton);
    EXPECT_EQ(dialog.Files(), QStringList({"/d/c.fbk", "/d/a.fbk", "/d/b.fbk"}));
    QTest::mouseClick(Button(dialog, "BtnEntfernen"), Qt::LeftButton);
    EXPECT_EQ(dialog.Files(), QStringList({"/d/c.fbk", "/d/b.fbk"}));

    EXPECT_TRUE(Button(dialog, "BtnOK")->isEnabled());
    // Removes the first row until the list is empty, so OK is checked with no files left.
    while (list->count() > 0) {
        list->setCurrentRow(0);
        QTest::mouseClick(Button(dialog, "BtnEntfernen"), Qt::LeftButton);
    }
    EXPECT_FALSE(Button(dialog, "BtnOK")->isEnabled()); // an action needs a file
}

TEST(FileListDialog, ChooseGivesTheListOnOkAndNothingOnCancel) {
    // The picker accepts the proposal unchanged, so one click adds "/d/db_2.fdb" after the initial
    // file.
    const auto picker = [](const QString& proposed) { return QStringList{proposed}; };
    for (const bool confirm : {true, false}) {
        // The driver receives the shown dialog, adds one file and then confirms or cancels,
        // depending on the loop pass.
        ModalDriver driver([confirm](QWidget* window) {
            QTest::mouseClick(Button(*window, "BtnHinzufuegen"), Qt::LeftButton);
            QTest::mouseClick(Button(*window, confirm ? "BtnOK" : "BtnAbbrechen"), Qt::LeftButton);
        });
        const QStringList files = FileListDialog::Choose(
            QStringLiteral("Datenbankdatei"), {QStringLiteral("/d/db.fdb")}, picker, nullptr);
        EXPECT_TRUE(driver.Acted());
        // A cancelled dialog gives an empty list even though a file was added before the cancel.
        EXPECT_EQ(files, confirm ? QStringList({"/d/db.fdb", "/d/db_2.fdb"}) : QStringList())
            << confirm;
    }
}

} // namespace
} // namespace prx::veklib::ui
