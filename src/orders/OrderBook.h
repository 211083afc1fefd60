#pragma once
// Where the orders are kept, as far as the order handling needs it: the list the operator
// picks an order from, and writing an order header. The data module keeps them in the
// database; the new-order flow and the order windows see only this.

#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace prx::store {

// One entry of the order list: the order's key and its test number.
struct TAuftragsKeyID {
    int32_t auftragkey = 0;
    QString versuchsnr;
};

class OrderBook {
public:
    virtual ~OrderBook() = default;

    // Reads the order list anew.
    virtual void LoadOrderList() = 0;
    virtual const std::vector<TAuftragsKeyID>& OrderList() const = 0;
    // Writes `header` as a new order (its new key written back into `header`) or over the
    // order of its key; false when it could not be written.
    virtual bool SaveOrderHeader(model::TVersuchskopfDaten& header, bool is_new) = 0;
};

} // namespace prx::store
