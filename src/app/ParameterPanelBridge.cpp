/*
 * Passes each call of the bench's order panel interface on to the parameter panel held by
 * reference.
 */
#include "app/ParameterPanelBridge.h"

#include "orders/ui/ParameterPanel.h"

namespace prx::app {

void ParameterPanelBridge::ReadOrderPanel(model::TVersuchskopfDaten& order) {
    // The panel's rules are applied before its values are read, so the order gets the values as
    // those rules leave them.
    panel_.ApplyPanelRules();
    panel_.ReadOrderPanel(order);
}

void ParameterPanelBridge::ShowOrder(const model::TVersuchskopfDaten& order) {
    panel_.ShowOrder(order);
}

void ParameterPanelBridge::ShowRecordProgress(const model::TVersuchskopfDaten& order,
                                              int position) {
    panel_.ShowRecordProgress(order, position);
}

void ParameterPanelBridge::FlushPendingSave() {
    panel_.FlushPendingSave();
}

} // namespace prx::app
