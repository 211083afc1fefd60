#include "orders/NewOrderFlow.h"

namespace prx::store {

NewOrderResult CreateNewOrder(const model::TVersuchskopfDaten& current, OrderDialogs& dialogs,
                              OrderBook& orders, bool test_registered,
                              const std::function<void(const QString&)>& save_failed) {
    NewOrderResult result;
    model::TVersuchskopfDaten copy = current;
    // The dialog edits `copy` on every round, so a failed save reopens it with the operator's last
    // input. It receives the test numbers currently in the list.
    while (dialogs.ExecuteNewOrder(copy, TestNumbers(orders.OrderList()))) {
        result.confirmed = true;
        result.test_number = copy.versuchsnr;
        // The operator's input is kept for the next try: the row is written from a copy.
        model::TVersuchskopfDaten row = copy;
        // SaveOrderHeader writes the new key back into `row`, which leaves `copy` unchanged for
        // the next round.
        result.saved = orders.SaveOrderHeader(row, true);
        if (result.saved || !save_failed) break;
        save_failed(result.test_number);
    }
    // If the first dialog is cancelled, nothing is reloaded and every result field keeps its
    // default.
    if (!result.confirmed) return result;
    orders.LoadOrderList();
    // The list is read again even when the save failed. The index is that of the first entry
    // matching the last confirmed test number in any letter case.
    result.list_index = FindTestNumber(orders.OrderList(), result.test_number.toUpper());
    if (!test_registered && result.list_index >= 0) {
        const int32_t key = orders.OrderList()[static_cast<size_t>(result.list_index)].auftragkey;
        // The display only switches when the found order is not the one already shown.
        if (key != current.auftragkey) result.key_to_load = key;
    }
    return result;
}

// Numbers come in list order, so index i matches the list's entry i.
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
