#pragma once
// The questions the order handling and the run actions put to the operator: the new-order
// dialog, the change documentation asked before parameters go to the bench, and the
// confirmation to record without limit monitoring. The window layer implements them with
// its dialogs; tests answer from a script.

#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace prx::store {

// What the operator wrote down about a change.
struct ChangeDocumentationAnswer {
    QString text;    // trimmed memo; empty when nothing was written
    int string = 0;  // "Strang" field, or the caller's value when not a whole number
    int element = 0; // "Element" field, likewise
};

class OrderDialogs {
public:
    virtual ~OrderDialogs() = default;

    // Shows the new-order dialog filled from `header` (a copy of the current order). On
    // true `header` holds the new order, not yet stored. `existing_numbers` are the test
    // numbers already in the database.
    virtual bool ExecuteNewOrder(model::TVersuchskopfDaten& header,
                                 const QStringList& existing_numbers) = 0;
    // Asks for the change documentation of order `order_key`. `answer` comes in with the
    // caller's string and element numbers. False when cancelled.
    virtual bool AskChangeDocumentation(ChangeDocumentationAnswer& answer, int32_t order_key) = 0;
    // Asks whether recording may start with limit monitoring off; true only for "Ja".
    virtual bool ConfirmUnmonitoredStart(const QString& heading_text) = 0;
};

} // namespace prx::store
