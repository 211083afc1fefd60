/*
 * Drives CreateNewOrder against a temporary store holding two orders and a scripted OrderDialogs
 * implementation. The flow shows the new-order dialog with the existing test numbers and a copy of
 * the order on display, then stores the confirmed header. It reloads the list and reports where
 * the new order sits and whether it should be loaded. When a save fails, the flow calls the
 * failure callback and shows the dialog again.
 */
#include "orders/NewOrderFlow.h"

#include "OrderTestSupport.h"
#include "store/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

// Answers the new-order dialog from a script: edits the copy like an operator would.
class ScriptedOrderDialogs : public OrderDialogs {
public:
    // Records what the flow passed in, then cancels once the dialog has been shown more often than
    // confirmations allows. Otherwise it resets the header to a fixed program date and enters
    // new_number, as an operator would.
    bool ExecuteNewOrder(model::TVersuchskopfDaten& header,
                         const QStringList& existing_numbers) override {
        seen_numbers = existing_numbers;
        seen_header = header;
        ++shown;
        if (shown > confirmations) return false;
        model::ResetOrderHeader(header, false, QDate(2024, 1, 15));
        header.versuchsnr = new_number;
        return true;
    }
    // Both other dialogs always decline.
    bool AskChangeDocumentation(ChangeDocumentationAnswer&, int32_t) override { return false; }
    bool ConfirmUnmonitoredStart(const QString&) override { return false; }

    int confirmations = 1000; // how often the operator confirms; then cancels
    int shown = 0;
    QString new_number = QStringLiteral("neu-9");
    QStringList seen_numbers;
    model::TVersuchskopfDaten seen_header;
};

class NewOrderFlowTest : public testing::Test {
protected:
    // Saves "PRX-001" and then "Abc-7", so current ends as the last one saved. LoadOrderList fills
    // OrderList with both before each test.
    void SetUp() override {
        dm = store.OpenModule();
        ASSERT_TRUE(dm);
        for (const char* number : {"PRX-001", "Abc-7"}) {
            model::TVersuchskopfDaten order = test::SampleOrder();
            order.auftragkey = 0;
            order.versuchsnr = QString::fromUtf8(number);
            ASSERT_TRUE(dm->SaveOrderHeader(order, true));
            current = order;
        }
        dm->LoadOrderList();
    }

    test::TempStore store;
    std::unique_ptr<TDM412> dm;
    model::TVersuchskopfDaten current; // "Abc-7", as shown in the panel
    ScriptedOrderDialogs dialogs;
};

TEST_F(NewOrderFlowTest, NewOrderIsStoredAndBecomesTheOneToShow) {
    // With false as the last argument the result names a key to load; RegisteredTestStaysOnDisplay
    // shows that true leaves it empty.
    const NewOrderResult result = CreateNewOrder(current, dialogs, *dm, false);
    EXPECT_EQ(dialogs.seen_numbers,
              (QStringList{QStringLiteral("Abc-7"), QStringLiteral("PRX-001")}));
    EXPECT_EQ(dialogs.seen_header.versuchsnr, current.versuchsnr);
    EXPECT_TRUE(result.confirmed);
    EXPECT_TRUE(result.saved);
    ASSERT_EQ(dm->OrderList().size(), 3u);
    // Sorted by upper-case number, "ABC-7" < "NEU-9" < "PRX-001", so the new order lands at index
    // 1.
    ASSERT_EQ(result.list_index, 1); // ordered by upper-case test number
    EXPECT_EQ(dm->OrderList()[1].versuchsnr, QStringLiteral("neu-9"));
    ASSERT_TRUE(result.key_to_load);
    EXPECT_EQ(*result.key_to_load, dm->OrderList()[1].auftragkey);

    model::TVersuchskopfDaten stored;
    ASSERT_TRUE(dm->LoadOrderHeader(*result.key_to_load, stored));
    // Inherited from the order on display: operator, type, parameters, positions.
    EXPECT_EQ(stored.bediener, current.bediener);
    EXPECT_EQ(stored.bauteiltyp, current.bauteiltyp);
    EXPECT_EQ(stored.laststrom, current.laststrom);
    EXPECT_EQ(stored.belegung_aktuell, current.belegung_aktuell);
    // The stored occupancy is taken from the current order's belegung_aktuell, not its belegung.
    EXPECT_EQ(stored.belegung, current.belegung_aktuell);
    EXPECT_EQ(stored.tempzuordnung, current.tempzuordnung);
    // A new test: no history, no cycles, dated the program start.
    EXPECT_TRUE(stored.kommentar.isEmpty());
    EXPECT_EQ(stored.anzahlzyklenbisher, 0);
    // The date is the one the scripted dialog passed to ResetOrderHeader.
    EXPECT_EQ(stored.aenderungsstand.date(), QDate(2024, 1, 15));
}

// The order is still saved and listed, but no key is offered for loading.
TEST_F(NewOrderFlowTest, RegisteredTestStaysOnDisplay) {
    const NewOrderResult result = CreateNewOrder(current, dialogs, *dm, true);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(dm->OrderList().size(), 3u);
    EXPECT_GE(result.list_index, 0);
    EXPECT_FALSE(result.key_to_load);
}

TEST_F(NewOrderFlowTest, CancelledDialogStoresNothing) {
    // Zero confirmations make the very first showing cancel.
    dialogs.confirmations = 0;
    const NewOrderResult result = CreateNewOrder(current, dialogs, *dm, false);
    EXPECT_FALSE(result.confirmed);
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.key_to_load);
    // Reloading the list proves nothing was written to the store.
    dm->LoadOrderList();
    EXPECT_EQ(dm->OrderList().size(), 2u);
}

struct FailedSaveCase {
    const char* name;
    bool database_back; // the database is back before the second try
};

class NewOrderFailedSave : public NewOrderFlowTest,
                           public testing::WithParamInterface<FailedSaveCase> {};

// Closing the store makes the first save fail, and the callback receives the entered number. When
// the database is back, the callback reopens the store and the second showing confirms, so the
// retry saves. Otherwise the second showing cancels.
TEST_P(NewOrderFailedSave, DialogOpensAgainWithWhatTheOperatorEntered) {
    dialogs.confirmations = GetParam().database_back ? 2 : 1;
    dm->CloseForMaintenance();
    QStringList failures;
    const NewOrderResult result =
        CreateNewOrder(current, dialogs, *dm, false, [&](const QString& number) {
            failures << number;
            if (GetParam().database_back) {
                ASSERT_TRUE(dm->ReopenAfterMaintenance());
            }
        });

    EXPECT_EQ(failures, QStringList{QStringLiteral("neu-9")});
    ASSERT_EQ(dialogs.shown, 2);
    // The second showing starts from the first one's input, not from the current order.
    EXPECT_EQ(dialogs.seen_header.versuchsnr, QStringLiteral("neu-9"));
    EXPECT_EQ(result.saved, GetParam().database_back);
    EXPECT_EQ(result.key_to_load.has_value(), GetParam().database_back);
    // The store has to be reopened before the list can be read for the final check.
    if (!GetParam().database_back) {
        ASSERT_TRUE(dm->ReopenAfterMaintenance());
    }
    dm->LoadOrderList();
    EXPECT_EQ(FindTestNumber(dm->OrderList(), QStringLiteral("neu-9")) >= 0,
              GetParam().database_back);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewOrderFailedSave,
                         testing::Values(FailedSaveCase{"DatabaseBack", true},
                                         FailedSaveCase{"OperatorCancels", false}),
                         [](const testing::TestParamInfo<FailedSaveCase>& info) {
                             return std::string(info.param.name);
                         });

// FindTestNumber returns the index of a case-insensitive exact match, or -1; a prefix such as
// "PRX-00" does not match.
TEST(FindTestNumber, IgnoresLetterCase) {
    const std::vector<TAuftragsKeyID> orders = {{3, QStringLiteral("Abc-7")},
                                                {1, QStringLiteral("PRX-001")}};
    EXPECT_EQ(FindTestNumber(orders, QStringLiteral("ABC-7")), 0);
    EXPECT_EQ(FindTestNumber(orders, QStringLiteral("prx-001")), 1);
    EXPECT_EQ(FindTestNumber(orders, QStringLiteral("PRX-00")), -1);
}

} // namespace
} // namespace prx::store
