/*
 * Widget tests of ParameterPanel and TFoNeuerVersuch without a store. ExpectNamedControls checks
 * every named control, caption and list content for either form kind. PanelTest builds a panel
 * with an 800 ms save delay around a SampleOrder set with SetCurrentOrder, so after typing a test
 * can inspect `order` directly. The tests cover settings read from a SettingsHome file, showing
 * and reading an order back, delayed saves, mode-dependent gate voltages, the swap of a min/max
 * pair, the order lookup, the grid context menu and the bond wire fields.
 */
#include "orders/ui/ParameterPanel.h"

#include "OrderTestSupport.h"
#include "OrdersUiTestSupport.h"
#include "orders/ui/PositionGrid.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "veklib/ui/NumericEdit.h"
#include "veklib/ui/OptionalNumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::store::ui {
namespace {

using F = OrderField;
using store::test::SampleOrder;
using store::test::SettingsHome;
using test::CaptionOf;
using test::TypeInto;

// Returns the display texts in index order, so comparisons also check the order of the entries.
QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Every control the operator works with, by its component name, with its caption.
void ExpectNamedControls(QWidget* window, OrderFormKind kind) {
    // Every field in OrderFields must exist as a NumericEdit under the name FieldName gives for
    // this form kind.
    for (const OrderFieldInfo& info : OrderFields()) {
        const QString name = FieldName(info.field, kind);
        SCOPED_TRACE(name.toStdString());
        auto* field = window->findChild<NumericEdit*>(name);
        ASSERT_NE(field, nullptr);
        const QString caption = FieldCaption(info.field, kind);
        // Only the first field of a numbered set carries a caption label, so names ending in 2 or
        // 3 are skipped, as are fields without a caption.
        const bool row_follower = name.endsWith(u'2') || name.endsWith(u'3');
        if (caption.isEmpty() || row_follower) continue;
        QLabel* label = CaptionOf(field);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), caption);
    }
    struct Box {
        const char* name;
        const char* caption;
    };
    std::vector<Box> boxes = {{"EDuseGrenzen", "aktiv"},
                              {"EdDeltatVM_Kontrolle", "Delta tVM max"},
                              {"EdDurchflusskontrolleaktiv", "Durchfluss"},
                              {"EDzuheizen", "aktiv"}};
    // Only the panel has this check box.
    if (kind == OrderFormKind::Panel) boxes.push_back({"EdVersuchbeendet", "abgeschlossen"});
    for (const Box& b : boxes) {
        auto* box = window->findChild<QCheckBox*>(QLatin1String(b.name));
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->text(), QString::fromUtf8(b.caption));
    }
    struct Text {
        const char* name;
        const char* caption;
    };
    const Text texts[] = {{"EDTyp", "Typ"},
                          {"EdBediener", "erstellt durch"},
                          {"Eddatum", "Änderungsstand"},
                          {"EdAKtZyklusZahl", "Zyklen bisher"},
                          {"EdAnzahldatensaetze", "Datensätze"}};
    for (const Text& t : texts) {
        auto* edit = window->findChild<QLineEdit*>(QLatin1String(t.name));
        ASSERT_NE(edit, nullptr) << t.name;
        ASSERT_NE(CaptionOf(edit), nullptr) << t.name;
        EXPECT_EQ(CaptionOf(edit)->text(), QString::fromUtf8(t.caption));
    }
    // The memo's name differs in case between the two form kinds.
    auto* memo = window->findChild<QPlainTextEdit*>(kind == OrderFormKind::Panel
                                                        ? QStringLiteral("EdKommentar")
                                                        : QStringLiteral("EDKommentar"));
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(CaptionOf(memo), nullptr);
    EXPECT_EQ(CaptionOf(memo)->text(), QStringLiteral("Historie"));

    auto list = [window](const char* name) {
        return window->findChild<QComboBox*>(QLatin1String(name));
    };
    ASSERT_NE(list("EdBauteilart"), nullptr);
    EXPECT_EQ(Items(list("EdBauteilart")), (QStringList{"Diode", "IGBT", "Mosfet"}));
    ASSERT_NE(list("EdKuehlsystem"), nullptr);
    // The trailing blank in "immer " is part of the expected item text.
    EXPECT_EQ(Items(list("EdKuehlsystem")), (QStringList{"aus", "immer ", "antizyklisch"}));
    ASSERT_NE(list("EdRegelung"), nullptr);
    // The mode entries come from the mode names in OrderSettings, so the test compares against
    // whatever ModeListEntries builds from them.
    EXPECT_EQ(Items(list("EdRegelung")), ModeListEntries(OrderSettings().mode_names));
    ASSERT_NE(list("EdMasterbauteil"), nullptr);
    EXPECT_EQ(Items(list("EdMasterbauteil")),
              (QStringList{"1", "2", "3", "4", "5", "6", "11", "12", "13", "14", "15", "16", "21",
                           "22", "23", "24", "25", "26"}));
    if (kind == OrderFormKind::Panel) {
        ASSERT_NE(list("EdChiptemp"), nullptr);
        EXPECT_EQ(Items(list("EdChiptemp")), (QStringList{"tVm", "tDiode", ""}));
    } else {
        EXPECT_EQ(list("EdChiptemp"), nullptr);
    }
    for (int s = 1; s <= 3; ++s) {
        auto* grid = window->findChild<PositionGrid*>(QStringLiteral("EDBT_S%1").arg(s));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->rowCount(), 12);
        // Row headers count positions across grids: grid 1 runs from "01" to "12", grid 2 from
        // "13" to "24", and grid 3 from "25" to "36".
        EXPECT_EQ(grid->verticalHeaderItem(0)->text(),
                  QString::number(s * 12 - 11).rightJustified(2, u'0'));
        EXPECT_EQ(grid->verticalHeaderItem(11)->text(), QString::number(s * 12));
    }
    // The grid context menu, whose actions are used by the grid menu test.
    auto* menu = window->findChild<QMenu*>(QStringLiteral("BTEditPopup"));
    ASSERT_NE(menu, nullptr);
    QStringList actions;
    for (const QAction* action : menu->actions())
        actions << action->text();
    EXPECT_EQ(actions, (QStringList{"Alle ein", "Alle aus", "1 Prüfling/KK", "Alle wie erster",
                                    "Temp Default"}));
}

class PanelTest : public testing::Test {
protected:
    // The 800 ms save delay is what the burst test times against.
    PanelTest()
        : panel(BuiltInFieldSetups(OrderFormKind::Panel), OrderSettings(), 800),
          order(SampleOrder()) {
        panel.SetCurrentOrder(&order);
    }
    NumericEdit* Field(F f) { return panel.Form()->Field(f); }
    QComboBox* List(const char* name) { return panel.findChild<QComboBox*>(QLatin1String(name)); }
    PositionGrid* Grid(int s) { return panel.Form()->Grid(s); }

    ParameterPanel panel;
    model::TVersuchskopfDaten order;
};

// The same checks run on both form kinds, plus the controls each has alone.
TEST(OrderWindows, ControlsCarryTheirNamesAndCaptions) {
    ParameterPanel panel(BuiltInFieldSetups(OrderFormKind::Panel), OrderSettings());
    ExpectNamedControls(&panel, OrderFormKind::Panel);
    EXPECT_NE(panel.findChild<QComboBox*>(QStringLiteral("LookupVersuchsnr")), nullptr);
    EXPECT_NE(panel.findChild<QLabel*>(QStringLiteral("EDVersuchsnr")), nullptr);
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("PanelVersuch")), nullptr);
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 1, 15));
    ExpectNamedControls(&dialog, OrderFormKind::Dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neuen Versuch erstellen"));
    EXPECT_NE(dialog.findChild<QLineEdit*>(QStringLiteral("EdVersuchsnr")), nullptr);
}

// SettingsHome supplies these settings, with a decimal comma in the PRX412 value. The panel and
// the dialog are default-constructed here, so both must be created while `home` exists.
TEST(OrderWindows, InputSettingsConfigureTheFields) {
    SettingsHome home(
        QStringLiteral("[Eingaben]\r\nEdOT_Tc_NkStellen=2\r\nEdLaststrom_s1_Max=250\r\n"
                       "[Regulierungsmodus]\r\nModus_B=Vorlauf geregelt\r\n"
                       "[PRX412]\r\nLastpause_Max_s=1,5\r\n"));
    ParameterPanel panel;
    model::TVersuchskopfDaten order = SampleOrder();
    order.laststrom[0] = 280;
    panel.ShowOrder(order);
    NumericEdit* tc = panel.Form()->Field(F::OtTc);
    // With the setting two decimals are shown, with a comma and the unit.
    EXPECT_EQ(tc->text(), QStringLiteral("150,50 °C"));
    EXPECT_EQ(tc->toolTip(), QStringLiteral("0,10 °C - 250,00 °C"));
    // The order's 280 exceeds the configured maximum of 250, so the field holds 250.
    EXPECT_DOUBLE_EQ(panel.Form()->Field(F::Laststrom1)->Value(), 250);
    EXPECT_EQ(panel.Form()->ModeList()->itemText(1), QStringLiteral("B - Vorlauf geregelt"));
    // The panel's range rules replace limits and hints of pauses and load times.
    NumericEdit* pause = panel.Form()->Field(F::Lastpause3);
    EXPECT_DOUBLE_EQ(pause->Maximum(), 1.5);
    EXPECT_DOUBLE_EQ(pause->Value(), 1.0);
    EXPECT_EQ(pause->toolTip(), QStringLiteral("0s oder 0,1s - 1,5s"));
    // The minimum is 0 although the hint gives 0,5 s, because zero is allowed on its own besides
    // the range.
    EXPECT_DOUBLE_EQ(panel.Form()->Field(F::Lastdauer1)->Minimum(), 0);
    EXPECT_EQ(panel.Form()->Field(F::Lastdauer1)->toolTip(),
              QStringLiteral("0s oder 0,5s - 300,0s"));
    model::TVersuchskopfDaten read = order;
    panel.ReadOrderPanel(read);
    // Reading back takes the capped field value, so the order gets 250, not the 280 it held.
    EXPECT_DOUBLE_EQ(read.laststrom[0], 250);
    // A panel built without a delay argument reports a delay of 5000 ms here.
    EXPECT_EQ(panel.Saver().DelayMs(), 5000);

    // The dialog reads the same keys for the fields of the same name.
    TFoNeuerVersuch dialog;
    EXPECT_DOUBLE_EQ(dialog.Form()->Field(F::Laststrom1)->Maximum(), 250);
    EXPECT_EQ(dialog.Form()->Field(F::OtTc)->toolTip(), QStringLiteral("0,10 °C - 250,00 °C"));
}

// The sample order has 4711 cycles run, which makes the creator read-only and locks the device
// kind. Resetting the count to zero unlocks both.
TEST_F(PanelTest, ShowOrderFillsThePanelAndLocksTheCreatorOnceCyclesRan) {
    // The order area stays hidden until an order has been shown.
    EXPECT_TRUE(panel.OrderArea()->isHidden());
    panel.ShowOrder(order);
    EXPECT_FALSE(panel.OrderArea()->isHidden());
    // The label text has a leading blank.
    EXPECT_EQ(panel.TestNumberLabel()->text(), QStringLiteral(" PRX-0815"));
    EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("Eddatum"))->text(),
              QStringLiteral("05.03.2024"));
    EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("EdAKtZyklusZahl"))->text(),
              QStringLiteral("4711"));
    EXPECT_TRUE(panel.findChild<QCheckBox*>(QStringLiteral("EdVersuchbeendet"))->isChecked());
    EXPECT_EQ(Field(F::Lastdauer3)->text(), QStringLiteral("3,0 s"));
    EXPECT_DOUBLE_EQ(Field(F::Lastdauer2)->Value(), 2.25); // more precise than shown
    EXPECT_EQ(List("EdMasterbauteil")->currentText(), QStringLiteral("22"));
    EXPECT_TRUE(panel.Form()->OperatorEdit()->isReadOnly());
    EXPECT_FALSE(panel.Form()->DeviceKindList()->isEnabled());

    order.anzahlzyklenbisher = 0;
    panel.ShowOrder(order);
    EXPECT_FALSE(panel.Form()->OperatorEdit()->isReadOnly());
    EXPECT_TRUE(panel.Form()->DeviceKindList()->isEnabled());
}

// A load time of 0 is accepted as it stands. The 0.2 lies between zero and the 0.5 minimum, so
// reading the panel raises it.
TEST_F(PanelTest, LoadTimeZeroIsKeptInThePanel) {
    order.lastdauer = {0.6, 0.0, 0.2};
    panel.ShowOrder(order);
    EXPECT_DOUBLE_EQ(Field(F::Lastdauer2)->Value(), 0);
    model::TVersuchskopfDaten read = order;
    panel.ReadOrderPanel(read);
    EXPECT_DOUBLE_EQ(read.lastdauer[1], 0);
    EXPECT_DOUBLE_EQ(read.lastdauer[2], 0.5); // raised to the shortest load time
}

// Typing 0,612 stores 0.615 and shows one decimal. The edit also marks a save as pending, which
// disables the lookup and emits SavePendingChanged(true) once.
TEST_F(PanelTest, EditsRunTheRulesAndReachTheOrder) {
    panel.ShowOrder(order);
    QSignalSpy pending(&panel, &ParameterPanel::SavePendingChanged);
    TypeInto(Field(F::Lastdauer1), QStringLiteral("0,612"));
    EXPECT_DOUBLE_EQ(order.lastdauer[0], 0.615);
    EXPECT_EQ(Field(F::Lastdauer1)->text(), QStringLiteral("0,6 s"));
    EXPECT_TRUE(panel.SavePending());
    EXPECT_FALSE(panel.Lookup()->isEnabled());
    ASSERT_EQ(pending.count(), 1);
    EXPECT_TRUE(pending.at(0).at(0).toBool());

    // Loading an order is no edit.
    QSignalSpy saves(&panel, &ParameterPanel::SaveDue);
    // FlushPendingSave emits SaveDue at once instead of waiting for the delay.
    panel.FlushPendingSave();
    EXPECT_EQ(saves.count(), 1);
    // While loading, a typed value neither reaches the order nor starts a save.
    panel.SetLoading(true);
    TypeInto(Field(F::Messstrom), QStringLiteral("200"));
    EXPECT_FALSE(panel.SavePending());
    EXPECT_DOUBLE_EQ(order.messstrom, 100);
    panel.SetLoading(false);
}

// Edits 100 ms apart each restart the 800 ms delay, so one SaveDue follows the last edit. A 10 ms
// allowance gives the 790 bound. Waiting another 900 ms shows no second save, and the lookup is
// enabled again once the save has run.
TEST_F(PanelTest, ABurstOfEditsIsSavedOnceAfterTheLast) {
    panel.ShowOrder(order);
    QSignalSpy saves(&panel, &ParameterPanel::SaveDue);
    TypeInto(Field(F::Laststrom1), QStringLiteral("250"));
    QTest::qWait(100);
    TypeInto(Field(F::Laststrom2), QStringLiteral("260"));
    QTest::qWait(100);
    TypeInto(Field(F::Laststrom3), QStringLiteral("270"));
    QElapsedTimer since_last_edit;
    since_last_edit.start();
    EXPECT_EQ(saves.count(), 0);
    EXPECT_EQ(order.laststrom, (model::PerString<double>{250, 260, 270}));
    ASSERT_TRUE(saves.wait(5000));
    EXPECT_GE(since_last_edit.elapsed(), 790);
    QTest::qWait(900);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_TRUE(panel.Lookup()->isEnabled());
}

// A zero cycle count keeps the device kind list enabled. Choosing Diode forces mode A, the first
// list entry, disables the gate-voltage fields and the master list, and asks for the gate-voltage
// curves to be switched off.
TEST_F(PanelTest, DiodeForcesModeAAndClosesTheGateFields) {
    order.anzahlzyklenbisher = 0;
    order.regelung = u'C';
    panel.ShowOrder(order);
    EXPECT_TRUE(Field(F::GatespannungMin)->isEnabled());
    QSignalSpy curves_off(&panel, &ParameterPanel::GateVoltageCurvesOff);
    QTest::keyClick(panel.Form()->DeviceKindList(), Qt::Key_Up); // IGBT -> Diode
    ASSERT_EQ(panel.Form()->DeviceKindList()->currentText(), QStringLiteral("Diode"));
    EXPECT_EQ(panel.Form()->ModeList()->currentIndex(), 0);
    for (F f : {F::GatespannungMin, F::GatespannungMax, F::GatespannungStep, F::EpsilonDtVM,
                F::GatespannungMaster, F::OtIGate, F::UtVGate, F::OtVGate})
        EXPECT_FALSE(Field(f)->isEnabled()) << FieldName(f, OrderFormKind::Panel).toStdString();
    EXPECT_FALSE(panel.Form()->MasterList()->isEnabled());
    EXPECT_TRUE(panel.Form()->ModeList()->isEnabled());
    EXPECT_GE(curves_off.count(), 1);
    // Diode, the first list entry, is stored as 1.
    EXPECT_EQ(order.bauteilart, 1);
    EXPECT_EQ(order.regelung, u'A');
}

// Row 4 of grid s is position s*12-7, that is 5, 17 and 29. The sample voltages are 9000 plus ten
// per position, so position 5 has 9050. In mode A every cell shows the 15000 master voltage. In
// mode B each cell keeps its own read-only value, and in mode D the cells can be edited.
TEST_F(PanelTest, GateVoltageColumnFollowsTheMode) {
    struct Case {
        char mode;
        bool editable;
        bool all_master;
    };
    const Case cases[] = {{'A', false, true}, {'B', false, false}, {'D', true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        order = SampleOrder();
        order.regelung = QChar(c.mode);
        panel.ShowOrder(order);
        for (int s = 1; s <= 3; ++s) {
            const QTableWidgetItem* cell = Grid(s)->item(4, PositionGrid::kGateVoltage);
            EXPECT_EQ(cell->flags().testFlag(Qt::ItemIsEditable), c.editable);
            EXPECT_EQ(cell->data(Qt::EditRole).toInt(),
                      c.all_master ? 15000 : 9000 + (s * 12 - 7) * 10);
        }
        if (c.editable) Grid(2)->item(0, PositionGrid::kGateVoltage)->setData(Qt::EditRole, 7777);
        model::TVersuchskopfDaten read = order;
        panel.ReadOrderPanel(read);
        // Index 12 is position 13, row 0 of grid 2. It reads back 15000 in mode A, the typed 7777
        // in mode D and the stored 9130 in mode B.
        EXPECT_EQ(read.gatespannungen_bt[12], c.all_master ? 15000 : c.editable ? 7777 : 9130);
        EXPECT_EQ(read.gatespannungen_bt[35], c.all_master ? 15000 : 9360);
    }
    // In mode A a new master voltage reaches every position at once.
    order.regelung = u'A';
    panel.ShowOrder(order);
    // In mode A typing the master voltage updates the order and the grid at once, with no read of
    // the panel.
    TypeInto(Field(F::GatespannungMaster), QStringLiteral("12345"));
    for (int p = 1; p <= model::kPositionCount; ++p)
        EXPECT_EQ(order.gatespannungen_bt[model::PositionIndex(p)], 12345) << p;
    EXPECT_EQ(Grid(3)->item(11, PositionGrid::kGateVoltage)->data(Qt::EditRole).toInt(), 12345);
}

// A mode letter with no list entry leaves the list unselected (index -1) and shows the letter as
// placeholder text. Edits elsewhere keep the letter, and picking an entry replaces it.
TEST_F(PanelTest, ModeTheListDoesNotOfferIsShownByItsLetterAndKept) {
    order.regelung = u'E';
    panel.ShowOrder(order);
    EXPECT_EQ(panel.Form()->ModeList()->currentIndex(), -1);
    EXPECT_EQ(panel.Form()->ModeList()->placeholderText(), QStringLiteral("E"));
    TypeInto(Field(F::Messstrom), QStringLiteral("200"));
    EXPECT_EQ(order.regelung, u'E');
    EXPECT_DOUBLE_EQ(order.messstrom, 200);
    // Choosing a listed mode replaces it.
    QTest::keyClick(panel.Form()->ModeList(), Qt::Key_Down);
    EXPECT_EQ(panel.Form()->ModeList()->currentIndex(), 0);
    EXPECT_EQ(order.regelung, u'A');
}

// The window must be active for the focus changes to take effect. The two fields are compared only
// when focus leaves both of them. The maximum 8500 typed below the minimum 9000 stays until then,
// and the two values are exchanged in the widgets and the order.
TEST_F(PanelTest, PairIsExchangedOnceTheOperatorLeftBothFields) {
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.ShowOrder(order); // gate minimum 9000, maximum 16000
    NumericEdit* low = Field(F::GatespannungMin);
    NumericEdit* high = Field(F::GatespannungMax);
    high->setFocus();
    TypeInto(high, QStringLiteral("8500")); // still in the field: nothing exchanged
    EXPECT_DOUBLE_EQ(high->Value(), 8500);
    EXPECT_EQ(order.gatespannung_max, 8500);
    low->setFocus();
    TypeInto(low, QStringLiteral("12000")); // moved within the pair: still nothing
    EXPECT_DOUBLE_EQ(low->Value(), 12000);
    Field(F::Messstrom)->setFocus(); // left both
    EXPECT_DOUBLE_EQ(low->Value(), 8500);
    EXPECT_DOUBLE_EQ(high->Value(), 12000);
    EXPECT_EQ(order.gatespannung_min, 8500);
    EXPECT_EQ(order.gatespannung_max, 12000);
}

// The lookup keeps the order it is given. SelectTestNumber matches regardless of case and returns
// the key, 1 for PRX-001.
TEST_F(PanelTest, OrderChoiceFollowsTheBenchAndTheOperator) {
    const std::vector<TAuftragsKeyID> orders = {
        {3, QStringLiteral("Abc-7")}, {1, QStringLiteral("PRX-001")}, {9, QStringLiteral("Zulu")}};
    panel.ShowOrderChoice(false, QString());
    panel.FillOrderLookup(orders);
    EXPECT_EQ(Items(panel.Lookup()), (QStringList{"Abc-7", "PRX-001", "Zulu"}));
    EXPECT_EQ(panel.SelectTestNumber(QStringLiteral("PRX-001").toLower()), 1);
    EXPECT_EQ(panel.Lookup()->currentIndex(), 1);

    QSignalSpy chosen(&panel, &ParameterPanel::OrderChosen);
    QTest::keyClick(panel.Lookup(), Qt::Key_Down);
    ASSERT_EQ(chosen.count(), 1);
    // The signal carries 2, the new list index, not Zulu's key 9.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    // Choosing disables the list, and a mouse click on it enables it again. The click also opens
    // the popup, which is closed afterwards.
    EXPECT_FALSE(panel.Lookup()->isEnabled());
    QTest::mouseClick(panel.Lookup(), Qt::LeftButton);
    EXPECT_TRUE(panel.Lookup()->isEnabled());
    panel.Lookup()->hidePopup();

    // A registered test keeps its order on display.
    panel.ShowOrderChoice(true, QStringLiteral("PRX-001"));
    EXPECT_TRUE(panel.Lookup()->isHidden());
    EXPECT_FALSE(panel.TestNumberLabel()->isHidden());
    EXPECT_EQ(panel.TestNumberLabel()->text(), QStringLiteral(" PRX-001"));
    panel.FillOrderLookup({{4, QStringLiteral("Neu")}});
    EXPECT_EQ(panel.Lookup()->count(), 3);

    // Without one, the list is open unless a save is waiting.
    panel.ShowOrder(order);
    TypeInto(Field(F::Messstrom), QStringLiteral("200"));
    panel.ShowOrderChoice(false, QString());
    EXPECT_FALSE(panel.Lookup()->isHidden());
    EXPECT_TRUE(panel.TestNumberLabel()->isHidden());
    EXPECT_FALSE(panel.Lookup()->isEnabled());
    panel.FlushPendingSave();
    panel.ShowOrderChoice(false, QString());
    EXPECT_TRUE(panel.Lookup()->isEnabled());
}

// The menu acts only on the grid that was right-clicked last, so a trigger before any right-click
// changes nothing. A context-menu event on grid 2's viewport records it and opens the menu, which
// is then closed.
TEST_F(PanelTest, GridMenuActsOnTheGridRightClickedLast) {
    panel.ShowOrder(order); // positions 2, 4, ... occupied
    const QList<QAction*> items = panel.Form()->GridMenu()->actions();
    items.at(0)->trigger(); // "Alle ein" before any right-click: nothing happens
    EXPECT_FALSE(Grid(2)->Row(1).occupied);

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20),
                            Grid(2)->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(Grid(2)->viewport(), &click);
    ASSERT_EQ(panel.Form()->LastRightClickedGrid(), Grid(2));
    panel.Form()->GridMenu()->close();
    items.at(0)->trigger();
    for (int row = 1; row <= 12; ++row)
        EXPECT_TRUE(Grid(2)->Row(row).occupied) << row;
    EXPECT_FALSE(Grid(1)->Row(1).occupied);
    EXPECT_FALSE(Grid(3)->Row(1).occupied);

    items.at(1)->trigger(); // "Alle aus"
    // After "Alle aus", "Alle wie erster" copies row 1 into rows 2 to 12 of grid 2.
    items.at(3)->trigger(); // "Alle wie erster"
    for (int row = 2; row <= 12; ++row)
        EXPECT_EQ(Grid(2)->Row(row), (PositionRow{false, 53, 9130})) << row;
    // After both actions, positions 13 to 24 hold their own number as temperature assignment, and
    // every even position is occupied.
    items.at(4)->trigger(); // "Temp Default"
    items.at(2)->trigger(); // "1 Prüfling/KK"
    // The grid is taken into the order with the next read.
    panel.ReadOrderPanel(order);
    for (int p = 13; p <= 24; ++p) {
        const size_t i = model::PositionIndex(p);
        EXPECT_EQ(order.belegung_aktuell[i], p % 2 == 0) << p;
        EXPECT_EQ(order.tempzuordnung[i], p) << p;
    }
    EXPECT_EQ(order.tempzuordnung[0], 41); // other strings untouched
}

// The bond wire data of the lifetime model, edited with the order: each field with its
// caption and unit, empty meaning "not given", a typed number above 0 taken into the order
// (and saved like every edit), anything else refused with the previous value back.
TEST_F(PanelTest, BondWireFieldsEditTheOrderAndRefuseWhatIsNoNumberAboveZero) {
    // Only the voltage class is given, so the other two fields start empty.
    order.bonddraht = {std::nullopt, 1200.0, std::nullopt};
    panel.ShowOrder(order);
    OptionalNumberEdit* current =
        panel.findChild<OptionalNumberEdit*>(QStringLiteral("EdStromJeBonddraht"));
    OptionalNumberEdit* voltage =
        panel.findChild<OptionalNumberEdit*>(QStringLiteral("EdSpannungsklasse"));
    OptionalNumberEdit* diameter =
        panel.findChild<OptionalNumberEdit*>(QStringLiteral("EdBonddrahtdurchmesser"));
    ASSERT_NE(current, nullptr);
    ASSERT_NE(voltage, nullptr);
    ASSERT_NE(diameter, nullptr);
    for (const auto& [field, caption] :
         {std::pair{current, "Strom je Bonddraht"}, std::pair{voltage, "Spannungsklasse"},
          std::pair{diameter, "Bonddrahtdurchmesser"}}) {
        ASSERT_NE(CaptionOf(field), nullptr) << caption;
        EXPECT_EQ(CaptionOf(field)->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(field->isEnabled());
    }
    EXPECT_EQ(current->text(), QString());
    EXPECT_EQ(voltage->text(), QStringLiteral("1200 V"));
    EXPECT_EQ(diameter->text(), QString());

    QSignalSpy saves(&panel, &ParameterPanel::SaveDue);
    TypeInto(current, QStringLiteral("12,24"));
    EXPECT_EQ(order.bonddraht.strom_je_draht, 12.24); // as typed, though shown rounded
    EXPECT_EQ(current->text(), QStringLiteral("12,2 A"));
    EXPECT_TRUE(panel.SavePending());
    // A typed unit is accepted along with the number.
    TypeInto(diameter, QStringLiteral("381 µm"));
    EXPECT_EQ(order.bonddraht.drahtdurchmesser, 381.0);
    EXPECT_EQ(diameter->text(), QStringLiteral("381 µm"));

    struct Refused {
        OptionalNumberEdit* field;
        const char* typed;
    };
    // Zero, a negative number, text and "0,0" are all refused, leaving the order and the shown
    // text as they were.
    for (const Refused& r : {Refused{current, "0"}, Refused{current, "-4"},
                             Refused{voltage, "hoch"}, Refused{diameter, "0,0"}}) {
        SCOPED_TRACE(r.typed);
        const model::TBonddrahtDaten before = order.bonddraht;
        const QString shown = r.field->text();
        TypeInto(r.field, QString::fromUtf8(r.typed));
        EXPECT_EQ(order.bonddraht, before);
        EXPECT_EQ(r.field->text(), shown);
    }

    // Emptied: not given any more.
    TypeInto(voltage, QString());
    EXPECT_EQ(order.bonddraht.spannungsklasse, std::nullopt);
    EXPECT_EQ(voltage->text(), QString());
    panel.FlushPendingSave();
    // All accepted edits since the spy was attached lead to exactly one save when flushed.
    EXPECT_EQ(saves.count(), 1);
    const model::TBonddrahtDaten expected{12.24, std::nullopt, 381.0};
    EXPECT_EQ(order.bonddraht, expected);

    // Another order shows its own data, nothing of the last one's.
    model::TVersuchskopfDaten other = SampleOrder();
    panel.ShowOrder(other);
    EXPECT_EQ(current->text(), QString());
    EXPECT_EQ(diameter->text(), QString());
    model::TVersuchskopfDaten read = other;
    panel.ReadOrderPanel(read);
    EXPECT_TRUE(read.bonddraht.Empty());
}

} // namespace
} // namespace prx::store::ui
