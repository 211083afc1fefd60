#pragma once
// Creating a new order from the one on display ("Neuer Versuch (N)"): the operator edits
// a copy of the current order in the new-order dialog, the copy is stored as a new row,
// the order list is read again, and — unless the bench runs a registered test, whose
// order stays on display — the new order becomes the one to show.

#include "orders/OrderBook.h"
#include "orders/OrderDialogs.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace prx::store {

struct NewOrderResult {
    bool confirmed = false; // the operator confirmed the dialog
    bool saved = false;     // the new order row was written
    QString test_number;
    // Index of the new order in the order list, or -1 (nothing to select).
    int list_index = -1;
    // The order to load and show, when the display is to change to it.
    std::optional<int32_t> key_to_load;
};

// `current` must already hold the panel's values. When the new row cannot be written,
// `save_failed` is told the test number and the dialog opens again with what the operator
// entered, until the row is written or the dialog is cancelled; without `save_failed` the
// flow ends unsaved.
NewOrderResult CreateNewOrder(const model::TVersuchskopfDaten& current, OrderDialogs& dialogs,
                              OrderBook& orders, bool test_registered,
                              const std::function<void(const QString&)>& save_failed = {});

QStringList TestNumbers(const std::vector<TAuftragsKeyID>& orders);
// The first entry whose test number equals `number` in any letter case; -1 if none.
int FindTestNumber(const std::vector<TAuftragsKeyID>& orders, const QString& number);

} // namespace prx::store
