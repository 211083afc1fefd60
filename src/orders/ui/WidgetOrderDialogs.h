#pragma once
// The order questions answered with the station's dialogs. The dialogs are created once at
// start-up (after the data module) and live as long as the program; this only routes the
// calls of the order handling and the run actions to them.

#include "orders/OrderDialogs.h"

namespace prx::store::ui {

class TFoDoku;
class TFoNeuerVersuch;
class TFoVersuchsstart;

class WidgetOrderDialogs final : public OrderDialogs {
public:
    WidgetOrderDialogs(TFoNeuerVersuch& new_order, TFoDoku& documentation, TFoVersuchsstart& start)
        : new_order_(new_order), documentation_(documentation), start_(start) {}

    bool ExecuteNewOrder(model::TVersuchskopfDaten& header,
                         const QStringList& existing_numbers) override;
    bool AskChangeDocumentation(ChangeDocumentationAnswer& answer, int32_t order_key) override;
    bool ConfirmUnmonitoredStart(const QString& heading_text) override;

private:
    TFoNeuerVersuch& new_order_;
    TFoDoku& documentation_;
    TFoVersuchsstart& start_;
};

} // namespace prx::store::ui
