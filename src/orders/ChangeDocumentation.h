#pragma once
// What the change-documentation dialog remembers between calls: the operator documents
// several changes of one order in a row, so the fields keep their last content as long as
// the same order is documented, and start empty for another order.

#include "orders/OrderDialogs.h"

#include <QString>
#include <cstdint>

namespace prx::store {

// The three fields of the dialog as typed.
struct ChangeDocumentationFields {
    QString memo;
    QString string;
    QString element;
};

// What the order's history column holds (bytes in the database's code page).
inline constexpr int kHistoryBytes = 4000;

// Makes `history` fit `max_bytes`: the oldest lines go first, so the newest documentation
// lines stay; a single line still too long loses its beginning. True when anything was
// cut.
bool FitHistory(QString& history, int max_bytes = kHistoryBytes);

class ChangeDocumentation {
public:
    // Whether the dialog for `order_key` starts with empty fields.
    bool StartsEmpty(int32_t order_key) const { return order_key != last_documented_key_; }

    // Takes a confirmed dialog into `answer`: the trimmed memo, and string and element
    // only where their fields hold a whole number. A non-empty text makes `order_key` the
    // last documented order.
    void Accept(const ChangeDocumentationFields& fields, int32_t order_key,
                ChangeDocumentationAnswer& answer);

    int32_t LastDocumentedKey() const { return last_documented_key_; }

private:
    int32_t last_documented_key_ = 0;
};

} // namespace prx::store
