/*
 * Tests the new-order dialog and the parameter panel against the store that TempStore opens, so
 * expectations check what was written and read back. OrderDatabase saves two sample headers under
 * different test numbers and reloads the list, so every test starts with exactly two rows. Stored
 * reads a header back by key. PanelOnDatabase shows the PRX-001 row in a ParameterPanel and
 * connects SaveDue to a write of that header, the way the main window does. The handler counts the
 * writes and times each one against the last edit. Tests drive the widgets through key presses and
 * modal scripts, then wait for the delayed save.
 */
#include "OrderTestSupport.h"
#include "OrdersUiTestSupport.h"
#include "orders/NewOrderFlow.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/PositionGrid.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "store/StoreTestSupport.h"
#include "veklib/ui/NumericEdit.h"

#include "common/TestSupport.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace prx::store::ui {
namespace {

using F = OrderField;
using store::test::SampleOrder;
using test::ClickLater;
using test::ModalScript;
using test::TypeInto;

// A data module on its own embedded database holding two orders.
class OrderDatabase : public testing::Test {
protected:
    void SetUp() override {
        dm = store.OpenModule();
        ASSERT_TRUE(dm);
        // The two numbers differ in letter case so the dialog test can check duplicates that
        // differ only in case or by a trailing blank.
        for (const char* number : {"PRX-001", "Abc-7"}) {
            model::TVersuchskopfDaten order = SampleOrder();
            order.versuchsnr = QString::fromUtf8(number);
            ASSERT_TRUE(dm->SaveOrderHeader(order, true));
        }
        dm->LoadOrderList();
        // Checking the count confirms that the two saves made separate rows, so tests can index
        // OrderList()[0] and OrderList()[1].
        ASSERT_EQ(dm->OrderList().size(), 2u);
    }

    // Uses EXPECT rather than ASSERT because a gtest ASSERT can't be used in a function that
    // returns a value. A failed load returns the default-constructed header.
    model::TVersuchskopfDaten Stored(int32_t key) {
        model::TVersuchskopfDaten order;
        EXPECT_TRUE(dm->LoadOrderHeader(key, order));
        return order;
    }

    store::test::TempStore store;
    // Declared after store, so it is destroyed first, while the store it was opened from still
    // exists.
    std::unique_ptr<TDM412> dm;
};

// ExecuteNewOrder blocks in the dialog's modal loop, so each case is driven by a ModalScript. It
// types the number, clears the occupancy if asked and presses OK. On a refusal it then reads and
// closes the message box, and finally cancels the still-open dialog.
TEST_F(OrderDatabase, NewOrderDialogRefusesMissingAndExistingTestNumbers) {
    TFoNeuerVersuch dialog(BuiltInFieldSetups(OrderFormKind::Dialog), OrderSettings(),
                           QDate(2024, 1, 15));
    const QString incomplete = QStringLiteral("Versuchsnr. oder Bauteilbelegung\nnicht angegeben");
    const QString exists = QStringLiteral("Versuchsnr. existiert bereits");
    struct Case {
        const char* number;
        bool occupied;   // false: every position box cleared
        QString refusal; // empty: accepted
    };
    // "" and "   " are both refused as incomplete, so a blank number counts as missing. "NEU-1"
    // with every box cleared gets the same refusal. "prx-001", "ABC-7" and "abc-7 " clash with the
    // stored PRX-001 and Abc-7 despite case and the trailing blank. Only "NEU-1" with occupied
    // positions is accepted.
    const Case cases[] = {
        {"", true, incomplete},     {"   ", true, incomplete}, {"NEU-1", false, incomplete},
        {"prx-001", true, exists},  {"ABC-7", true, exists},   {"abc-7 ", true, exists},
        {"NEU-1", true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        QString box_title;
        QString box_text;
        bool open_after_refusal = false;
        // The step acts only once the dialog itself is the active modal window. Returning false
        // keeps it waiting for the next poll.
        std::vector<ModalScript::Step> steps = {[&](QWidget* modal) {
            if (modal != &dialog) return false;
            dialog.TestNumberEdit()->setText(QString::fromUtf8(c.number));
            if (!c.occupied) {
                // Three grids of twelve rows each: unchecking every occupied box leaves no
                // position in use.
                for (int s = 1; s <= 3; ++s)
                    for (int row = 0; row < 12; ++row)
                        dialog.Form()
                            ->Grid(s)
                            ->item(row, PositionGrid::kOccupied)
                            ->setCheckState(Qt::Unchecked);
            }
            // The click is deferred because it may open a message box, whose own modal loop must
            // not run inside this step.
            ClickLater(dialog.OkButton());
            return true;
        }};
        if (!c.refusal.isEmpty()) {
            // The message box is a separate modal window. The cast fails while the dialog is still
            // the active modal, so this step waits until the box appears.
            steps.push_back([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box == nullptr) return false;
                box_title = box->windowTitle();
                box_text = box->text();
                box->done(QMessageBox::Ok);
                return true;
            });
            // Runs back in the dialog's loop after the box has closed. Visibility here shows that
            // a refusal does not close the dialog, and Cancel then makes ExecuteNewOrder return
            // false.
            steps.push_back([&](QWidget* modal) {
                if (modal != &dialog) return false;
                open_after_refusal = dialog.isVisible();
                ClickLater(dialog.CancelButton());
                return true;
            });
        }
        // The script must exist before ExecuteNewOrder blocks, because its timer polls from inside
        // the dialog's modal loop.
        ModalScript script(steps);
        model::TVersuchskopfDaten header = SampleOrder();
        // The existing test numbers are passed in for the duplicate check.
        const bool created = dialog.ExecuteNewOrder(header, TestNumbers(dm->OrderList()));
        // A time-out would mean a step never matched and the script closed the window after ten
        // seconds.
        EXPECT_FALSE(script.TimedOut());
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(created, c.refusal.isEmpty());
        if (c.refusal.isEmpty()) {
            // On acceptance the typed number is written into the header passed in.
            EXPECT_EQ(header.versuchsnr, QStringLiteral("NEU-1"));
            continue;
        }
        EXPECT_EQ(box_title, QStringLiteral("Überprüfung Versuchsdaten"));
        EXPECT_EQ(box_text, c.refusal);
        EXPECT_TRUE(open_after_refusal);
    }
}

// Edits in the panel, written by the deferred save the way the main window wires it.
class PanelOnDatabase : public OrderDatabase {
protected:
    // The panel is created with a 1000 ms save delay.
    void SetUp() override {
        OrderDatabase::SetUp();
        ASSERT_TRUE(dm->LoadOrderHeader(dm->OrderList()[1].auftragkey, order)); // PRX-001
        panel = std::make_unique<ParameterPanel>(BuiltInFieldSetups(OrderFormKind::Panel),
                                                 OrderSettings(), kSaveDelayMs);
        // The panel works on the fixture's `order` member.
        panel->SetCurrentOrder(&order);
        // Writes the whole header, counts the writes and records how long after the last edit each
        // one came.
        QObject::connect(panel.get(), &ParameterPanel::SaveDue, [this] {
            ++saves;
            save_after_ms = since_last_edit.elapsed();
            saved = dm->SaveOrderHeader(order, false);
        });
    }

    NumericEdit* Field(F f) { return panel->Form()->Field(f); }
    void Edit(F f, const QString& text) {
        TypeInto(Field(f), text);
        // The timer restarts after the key presses, so save_after_ms measures from the end of the
        // last edit.
        since_last_edit.start();
    }

    static constexpr int kSaveDelayMs = 1000;
    model::TVersuchskopfDaten order;
    std::unique_ptr<ParameterPanel> panel;
    QElapsedTimer since_last_edit;
    int saves = 0;
    // Stays -1 until the first save.
    qint64 save_after_ms = -1;
    bool saved = false;
};

// The three edits come 150 ms apart, each well inside the 1000 ms delay of the one before. The
// delay therefore restarts each time, and one write follows about a second after the last edit.
TEST_F(PanelOnDatabase, ABurstOfEditsIsWrittenOnceAfterTheLastInModeA) {
    order.regelung = u'A';
    panel->ShowOrder(order);
    Edit(F::GatespannungMaster, QStringLiteral("11000"));
    QTest::qWait(150);
    Edit(F::Laststrom1, QStringLiteral("250"));
    QTest::qWait(150);
    Edit(F::Messstrom, QStringLiteral("200"));
    EXPECT_EQ(saves, 0);
    // The sample order's messstrom is 100, so the stored value shows whether anything has been
    // written yet.
    EXPECT_EQ(Stored(order.auftragkey).messstrom, 100); // nothing written yet
    ASSERT_TRUE(prx::test::WaitFor([this] { return saves > 0; }));
    // The 10 ms allowance covers timer granularity.
    EXPECT_GE(save_after_ms, kSaveDelayMs - 10);
    // Waits longer than another full delay to show that no second write follows.
    QTest::qWait(kSaveDelayMs + 200);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(saved);

    const model::TVersuchskopfDaten stored = Stored(order.auftragkey);
    EXPECT_EQ(stored.gatespannung, 11000);
    EXPECT_DOUBLE_EQ(stored.laststrom[0], 250);
    EXPECT_DOUBLE_EQ(stored.messstrom, 200);
    // In mode A the master voltage is copied to every position, so each stored gate voltage is
    // 11000.
    for (int32_t voltage : stored.gatespannungen_bt)
        EXPECT_EQ(voltage, 11000);
    // The other order's row is untouched.
    const model::TVersuchskopfDaten other = Stored(dm->OrderList()[0].auftragkey);
    EXPECT_DOUBLE_EQ(other.messstrom, 100);
}

// In mode D the grid's gate column is editable, and a cell edit is stored per position instead of
// being overwritten by the master voltage.
TEST_F(PanelOnDatabase, ModeDWritesEachGateVoltageAsTyped) {
    order.regelung = u'D';
    const int32_t first_before = order.gatespannungen_bt[0];
    panel->ShowOrder(order);
    PositionGrid* grid = panel->Form()->Grid(3);
    ASSERT_TRUE(grid->GateColumnEditable());
    // Row 11 of grid 3 is position 36 (index 35), because grid s starts at position s*12-11.
    grid->item(11, PositionGrid::kGateVoltage)->setData(Qt::EditRole, 13579); // position 36
    Edit(F::GatespannungMaster, QStringLiteral("11000")); // grid edits ride along
    ASSERT_TRUE(prx::test::WaitFor([this] { return saves > 0; }));
    const model::TVersuchskopfDaten stored = Stored(order.auftragkey);
    EXPECT_EQ(stored.gatespannung, 11000);
    EXPECT_EQ(stored.gatespannungen_bt[35], 13579);
    // Position 1 keeps its earlier voltage even though the master changed, so mode D doesn't
    // spread the master voltage.
    EXPECT_EQ(stored.gatespannungen_bt[0], first_before);
    EXPECT_EQ(stored.regelung, u'D');
}

} // namespace
} // namespace prx::store::ui
