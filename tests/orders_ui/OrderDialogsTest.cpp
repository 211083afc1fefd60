/*
 * Tests the order dialogs by driving them modally. A ModalScript callback runs when a modal widget
 * opens, records what it shows, edits fields, and schedules a button click with ClickLater. The
 * test then checks the returned result, the changed data, and that the script did not time out.
 * The tests cover the new-order dialog, the change documentation dialog and the start confirmation
 * dialog. SettingsHome gives each start-dialog case its own settings file.
 */
#include "OrderTestSupport.h"
#include "OrdersUiTestSupport.h"
#include "orders/StartDialogPlacement.h"
#include "orders/ui/PositionGrid.h"
#include "orders/ui/TFoDoku.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "orders/ui/TFoVersuchsstart.h"
#include "veklib/TextToolkit.h"
#include "veklib/ui/NumericEdit.h"
#include "veklib/ui/OptionalNumberEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::store::ui {
namespace {

using F = OrderField;
using store::test::SampleOrder;
using store::test::SettingsHome;
using test::ClickLater;
using test::ModalScript;

TEST(TFoNeuerVersuch, NewOrderInheritsTheOrderOnDisplay) {
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 1, 15));
    model::TVersuchskopfDaten header = SampleOrder();
    // A load time of 0.0 lies below the field's minimum, which the check at the end relies on.
    header.lastdauer = {0.6, 0.0, 1.0}; // string 2 without load
    const model::TVersuchskopfDaten source = header;
    QString number_on_open = QStringLiteral("?");
    QString history_on_open = QStringLiteral("?");
    QString cycles_on_open;
    // The callback returns false for any other modal widget, so it acts only once this dialog is
    // open.
    ModalScript script({[&](QWidget* modal) {
        if (modal != &dialog) return false;
        number_on_open = dialog.TestNumberEdit()->text();
        history_on_open = dialog.Form()->HistoryMemo()->toPlainText();
        cycles_on_open = dialog.findChild<QLineEdit*>(QStringLiteral("EdAKtZyklusZahl"))->text();
        QTest::keyClicks(dialog.TestNumberEdit(), QStringLiteral(" NEU-1 "));
        dialog.Form()->HistoryMemo()->setPlainText(QStringLiteral("angelegt"));
        ClickLater(dialog.OkButton());
        return true;
    }});
    ASSERT_TRUE(dialog.ExecuteNewOrder(header, {QStringLiteral("PRX-0815")}));
    EXPECT_FALSE(script.TimedOut());
    // The header carries a test number, a comment and 4711 cycles. On opening, the dialog still
    // shows an empty number, an empty history and a cycle count of 0.
    EXPECT_TRUE(number_on_open.isEmpty());
    EXPECT_TRUE(history_on_open.isEmpty());
    EXPECT_EQ(cycles_on_open, QStringLiteral("0"));

    // The key and counters are reset and the closed flag is cleared. The typed " NEU-1 " is stored
    // trimmed, the comment comes from the history memo, and both timestamps become the dialog's
    // date at midnight. The technical fields are copied from the source order.
    EXPECT_EQ(header.auftragkey, 0);
    EXPECT_EQ(header.versuchsnr, QStringLiteral("NEU-1"));
    EXPECT_EQ(header.kommentar, QStringLiteral("angelegt"));
    EXPECT_EQ(header.anzahlzyklenbisher, 0);
    EXPECT_EQ(header.anzahldatensaetze, 0);
    EXPECT_FALSE(header.abgeschlossen);
    EXPECT_EQ(header.aenderungsstand, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_EQ(header.versuchsstart, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_EQ(header.bediener, source.bediener);
    EXPECT_EQ(header.bauteiltyp, source.bauteiltyp);
    EXPECT_EQ(header.laststrom, source.laststrom);
    EXPECT_EQ(header.belegung_aktuell, source.belegung_aktuell);
    EXPECT_EQ(header.tempzuordnung, source.tempzuordnung);
    EXPECT_EQ(header.regelung, source.regelung);
    EXPECT_EQ(header.master_bt, source.master_bt);
    EXPECT_EQ(header.tempdioden_verwenden, source.tempdioden_verwenden);
    // The dialog keeps its configured minimum: no load on string 2 becomes the shortest.
    EXPECT_DOUBLE_EQ(header.lastdauer[1], 0.5);
    EXPECT_DOUBLE_EQ(header.lastdauer[2], 1.0);
}

// A new order of the same modules starts with their bond wire data; the dialog edits them
// like the order's other values.
TEST(TFoNeuerVersuch, NewOrderKeepsTheBondWireDataOfTheOrderOnDisplay) {
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 1, 15));
    model::TVersuchskopfDaten header = SampleOrder();
    // The third entry is cleared in the dialog, while the first two are kept.
    header.bonddraht = {10.0, 1200.0, 400.0};
    QStringList shown;
    ModalScript script({[&](QWidget* modal) {
        if (modal != &dialog) return false;
        for (OptionalNumberEdit* field :
             {dialog.Form()->WireCurrentEdit(), dialog.Form()->VoltageClassEdit(),
              dialog.Form()->WireDiameterEdit()})
            shown << field->text();
        QTest::keyClicks(dialog.TestNumberEdit(), QStringLiteral("NEU-2"));
        // Typing an empty text clears the field, and an empty field is stored as an unset value.
        test::TypeInto(dialog.Form()->WireDiameterEdit(), QString());
        ClickLater(dialog.OkButton());
        return true;
    }});
    ASSERT_TRUE(dialog.ExecuteNewOrder(header, {QStringLiteral("PRX-0815")}));
    EXPECT_FALSE(script.TimedOut());
    // The current is shown with one decimal and a unit, while the voltage and diameter are shown
    // as whole numbers.
    EXPECT_EQ(shown, (QStringList{"10,0 A", "1200 V", "400 µm"}));
    const model::TBonddrahtDaten expected{10.0, 1200.0, std::nullopt};
    EXPECT_EQ(header.bonddraht, expected);
}

TEST(TFoNeuerVersuch, DiodeForcesModeAAndClosesTheModeList) {
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 1, 15));
    model::TVersuchskopfDaten header = SampleOrder(); // IGBT, mode B
    bool mode_list_open_before = false;
    bool mode_list_open_after = true;
    bool gate_min_open_after = true;
    ModalScript script({[&](QWidget* modal) {
        if (modal != &dialog) return false;
        mode_list_open_before = dialog.Form()->ModeList()->isEnabled();
        // One step up in the device kind list changes IGBT to Diode, so bauteilart goes from 2 to
        // 1.
        QTest::keyClick(dialog.Form()->DeviceKindList(), Qt::Key_Up); // IGBT -> Diode
        mode_list_open_after = dialog.Form()->ModeList()->isEnabled();
        gate_min_open_after = dialog.Form()->Field(F::GatespannungMin)->isEnabled();
        dialog.TestNumberEdit()->setText(QStringLiteral("D-1"));
        ClickLater(dialog.OkButton());
        return true;
    }});
    ASSERT_TRUE(dialog.ExecuteNewOrder(header, {}));
    EXPECT_TRUE(mode_list_open_before);
    EXPECT_FALSE(mode_list_open_after);
    EXPECT_FALSE(gate_min_open_after);
    EXPECT_EQ(header.bauteilart, 1);
    // Choosing Diode forces mode A, which writes the master gate voltage into every position's
    // entry.
    EXPECT_EQ(header.regelung, u'A');
    // Mode A: every position at the master gate voltage.
    for (int32_t voltage : header.gatespannungen_bt)
        EXPECT_EQ(voltage, header.gatespannung);
}

TEST(TFoDoku, FieldsStayForTheSameOrderAndAnswerAsTyped) {
    TFoDoku dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Änderungsdokumentation"));
    EXPECT_EQ(test::CaptionOf(dialog.MemoEdit())->text(), QStringLiteral("Memo"));
    EXPECT_EQ(test::CaptionOf(dialog.StringEdit())->text(), QStringLiteral("Strang"));
    EXPECT_EQ(test::CaptionOf(dialog.ElementEdit())->text(), QStringLiteral("Element"));
    bool concerns_label = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        concerns_label |= label->text() == QStringLiteral("Betriftt ");
    EXPECT_TRUE(concerns_label);

    struct Call {
        int32_t key;
        const char* memo_on_open; // what the memo shows when the dialog opens
        const char* memo;         // typed (nullptr: left as it is)
        const char* string;
        const char* element;
        bool confirm;
        bool result;
        const char* text;
        int string_out;
        int element_out;
    };
    // The calls run in order against the same dialog. For key 5, the memo typed in the first call
    // reappears untrimmed when the dialog reopens, while the answer's text is trimmed. Cancel
    // returns false and leaves the preset answer {"alt", 1, 7} untouched. A string or element that
    // is not a number, or is empty, keeps the preset value, as "x" keeps 7. Key 6 opens with an
    // empty memo.
    const Call calls[] = {
        {5, "", "  Gate geändert\n", "2", "x", true, true, "Gate geändert", 2, 7},
        {5, "  Gate geändert\n", nullptr, nullptr, nullptr, false, false, "alt", 1, 7},
        {5, "  Gate geändert\n", "Strom erhöht", "3", "11", true, true, "Strom erhöht", 3, 11},
        {6, "", nullptr, nullptr, nullptr, true, true, "", 1, 7},
        {6, "", "", "", "", true, true, "", 1, 7}, // nothing documented for 6: empty again
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.memo_on_open);
        QString memo_on_open;
        bool focus_in_memo = false;
        ModalScript script({[&](QWidget* modal) {
            if (modal != &dialog) return false;
            memo_on_open = dialog.MemoEdit()->toPlainText();
            // Every call must open with the keyboard focus in the memo.
            focus_in_memo = dialog.focusWidget() == dialog.MemoEdit();
            if (c.memo != nullptr) dialog.MemoEdit()->setPlainText(QString::fromUtf8(c.memo));
            if (c.string != nullptr) dialog.StringEdit()->setText(QString::fromUtf8(c.string));
            if (c.element != nullptr) dialog.ElementEdit()->setText(QString::fromUtf8(c.element));
            ClickLater(c.confirm ? dialog.OkButton() : dialog.CancelButton());
            return true;
        }});
        ChangeDocumentationAnswer answer{QStringLiteral("alt"), 1, 7};
        EXPECT_EQ(dialog.AskChangeDocumentation(answer, c.key), c.result);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(memo_on_open, QString::fromUtf8(c.memo_on_open));
        EXPECT_TRUE(focus_in_memo);
        EXPECT_EQ(answer.text, QString::fromUtf8(c.text));
        EXPECT_EQ(answer.string, c.string_out);
        EXPECT_EQ(answer.element, c.element_out);
    }
}

TEST(TFoVersuchsstart, PlacementFollowsTheSettings) {
    QScreen* screen = QGuiApplication::primaryScreen();
    struct Case {
        const char* name;
        QString ini;
        QRect expected;
    };
    const QRect own = FixedStartDialogBounds(QRect(), screen->geometry());
    // Automatik=ja takes the automatic band of the available geometry. Stored bounds are left,
    // top, right, bottom (10,20,610,420 gives 600 × 400). Without a settings file, the dialog uses
    // its own centred size.
    const Case cases[] = {
        {"automatic", QStringLiteral("[Startdialog]\r\nAutomatik=ja\r\n"),
         AutomaticStartDialogBounds(screen->availableGeometry())},
        {"stored bounds",
         QStringLiteral("[Forms]\r\n") + veklib::ToIdentifier(QStringLiteral("Startdialog")) +
             QStringLiteral(".bounds=10,20,610,420\r\n"),
         QRect(10, 20, 600, 400)},
        {"own size", QString(), own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHome home(c.ini);
        TFoVersuchsstart dialog;
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        // SettingsHome writes nothing for the empty case, yet the key is present on disk right
        // after the dialog is constructed. That shows the dialog itself writes the key.
        EXPECT_FALSE(
            home.KeyOnDisk(QStringLiteral("STARTDIALOG"), QStringLiteral("Automatik")).isNull());
        QRect shown;
        QRect yes;
        QRect no;
        int client_width = 0;
        QString heading;
        ModalScript script({[&](QWidget* modal) {
            if (modal != &dialog) return false;
            shown = dialog.geometry();
            yes = dialog.YesButton()->geometry();
            no = dialog.NoButton()->geometry();
            client_width = dialog.ClientArea()->width();
            heading = dialog.Heading()->text();
            ClickLater(dialog.NoButton());
            return true;
        }});
        EXPECT_FALSE(dialog.ConfirmUnmonitoredStart(QStringLiteral("PRX-0815")));
        EXPECT_EQ(shown, c.expected);
        EXPECT_EQ(heading, QStringLiteral("Versuch     PRX-0815"));
        // The client area is 6 pixels narrower than the dialog. The 200 × 75 buttons sit at half
        // the client width minus 300 and plus 100, matching YesButtonLeft and NoButtonLeft.
        EXPECT_EQ(client_width, c.expected.width() - 6);
        EXPECT_EQ(yes.size(), QSize(200, 75));
        EXPECT_EQ(no.size(), QSize(200, 75));
        EXPECT_EQ(yes.left(), client_width / 2 - 300);
        EXPECT_EQ(no.left(), client_width / 2 + 100);
        // The dialog must be hidden once it has been answered.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(TFoVersuchsstart, OnlyJaStartsTheRecording) {
    SettingsHome home;
    TFoVersuchsstart dialog;
    bool lines_shown = false;
    struct Answer {
        const char* name;
        std::function<void()> act;
        bool expected;
    };
    // Only the Ja button returns true. Enter triggers the default button, which is Nein, and Esc
    // rejects, so both return false.
    const Answer answers[] = {
        {"Ja", [&] { ClickLater(dialog.YesButton()); }, true},
        {"Nein", [&] { ClickLater(dialog.NoButton()); }, false},
        {"Enter", [&] { QTest::keyClick(&dialog, Qt::Key_Return); }, false},
        {"Esc", [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        ModalScript script({[&](QWidget* modal) {
            if (modal != &dialog) return false;
            QStringList texts;
            for (const QLabel* label : dialog.findChildren<QLabel*>())
                texts << label->text();
            lines_shown =
                texts.contains(QStringLiteral("Achtung!")) &&
                texts.contains(QStringLiteral("Versuchsüberwachung inaktiv!")) &&
                texts.contains(QStringLiteral("Soll die Versuchsaufzeichnung mit")) &&
                texts.contains(QStringLiteral("deaktivierter Überwachung gestartet werden?"));
            a.act();
            return true;
        }});
        EXPECT_EQ(dialog.ConfirmUnmonitoredStart(QStringLiteral("4711")), a.expected);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_TRUE(lines_shown);
    }
    // Nein is the default button, which is why Enter declines the start.
    EXPECT_TRUE(dialog.NoButton()->isDefault());
}

} // namespace
} // namespace prx::store::ui
