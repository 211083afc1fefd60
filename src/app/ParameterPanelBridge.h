#pragma once
// The parameter panel of the "V Parameter" page as the station core sees it: the core
// reads the operator's values from it before a transfer and has it show the order again
// afterwards.

#include "bench/OrderPanel.h"

namespace prx::store::ui {
class ParameterPanel;
}

namespace prx::app {

class ParameterPanelBridge final : public bench::OrderPanel {
public:
    explicit ParameterPanelBridge(store::ui::ParameterPanel& panel) : panel_(panel) {}

    void ReadOrderPanel(model::TVersuchskopfDaten& order) override;
    void ShowOrder(const model::TVersuchskopfDaten& order) override;
    void ShowRecordProgress(const model::TVersuchskopfDaten& order, int position) override;
    void FlushPendingSave() override;

private:
    store::ui::ParameterPanel& panel_;
};

} // namespace prx::app
