/*
 * Each of the three order questions goes unchanged to the dialog held by reference, and that
 * dialog's answer is returned; this object owns none of them, so they must outlive it.
 */
#include "orders/ui/WidgetOrderDialogs.h"

#include "orders/ui/TFoDoku.h"
#include "orders/ui/TFoNeuerVersuch.h"
#include "orders/ui/TFoVersuchsstart.h"

namespace prx::store::ui {

bool WidgetOrderDialogs::ExecuteNewOrder(model::TVersuchskopfDaten& header,
                                         const QStringList& existing_numbers) {
    return new_order_.ExecuteNewOrder(header, existing_numbers);
}

bool WidgetOrderDialogs::AskChangeDocumentation(ChangeDocumentationAnswer& answer,
                                                int32_t order_key) {
    return documentation_.AskChangeDocumentation(answer, order_key);
}

bool WidgetOrderDialogs::ConfirmUnmonitoredStart(const QString& heading_text) {
    return start_.ConfirmUnmonitoredStart(heading_text);
}

} // namespace prx::store::ui
