#include "app/ParameterPanelBridge.h"

#include "store/ui/ParameterPanel.h"

namespace prx::app {

void ParameterPanelBridge::ReadOrderPanel(model::TVersuchskopfDaten& order) {
    panel_.ApplyPanelRules();
    panel_.ReadOrderPanel(order);
}

void ParameterPanelBridge::ShowOrder(const model::TVersuchskopfDaten& order) {
    panel_.ShowOrder(order);
}

} // namespace prx::app
