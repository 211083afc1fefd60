/*
 * Runs the new-order dialog on a copy of the current order header, so the current header stays
 * unchanged on cancel. A confirmed header is saved, and the order list is reloaded to find the new
 * order's position. When no test is registered and that order differs from the current one, its
 * key is handed back so the caller can load it.
 */
#include "store/NewOrderFlow.h"

namespace prx::store {

NewOrderResult CreateNewOrder(const model::TVersuchskopfDaten& current, OrderDialogs& dialogs,
                              TDM412& store, bool test_registered) {
    NewOrderResult result;
    model::TVersuchskopfDaten copy = current;
    // On cancel, a default result is returned, with confirmed false.
    if (!dialogs.ExecuteNewOrder(copy, TestNumbers(store.OrderList()))) return result;
    result.confirmed = true;
    result.test_number = copy.versuchsnr;
    result.saved = store.SaveOrderHeader(copy, true);
    // The list is reloaded even when the save failed, so the index reflects what the database
    // holds.
    store.LoadOrderList();
    // The lookup is case-insensitive and gives -1 when the number is not in the list.
    result.list_index = FindTestNumber(store.OrderList(), result.test_number.toUpper());
    if (!test_registered && result.list_index >= 0) {
        const int32_t key = store.OrderList()[static_cast<size_t>(result.list_index)].auftragkey;
        // An order whose key is the current one is not loaded again.
        if (key != current.auftragkey) result.key_to_load = key;
    }
    return result;
}

QStringList TestNumbers(const std::vector<TAuftragsKeyID>& orders) {
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(orders.size()));
    for (const TAuftragsKeyID& order : orders)
        numbers << order.versuchsnr;
    return numbers;
}

int FindTestNumber(const std::vector<TAuftragsKeyID>& orders, const QString& number) {
    for (size_t i = 0; i < orders.size(); ++i) {
        if (orders[i].versuchsnr.compare(number, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace prx::store
