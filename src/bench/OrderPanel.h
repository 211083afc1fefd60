#pragma once
// The parameter panel as the station core sees it: the operator edits the current order
// there, and it shows the order again when the order changed underneath (counters of a
// new record, a save after a calibration run). Implemented by the window layer; tests
// pass a scripted panel.

#include "model/TVersuchskopfDaten.h"

namespace prx::bench {

class OrderPanel {
public:
    virtual ~OrderPanel() = default;
    // `ApplyPanelRules`, then `ReadOrderPanel`: the panel's range rules, then its values
    // into `order`.
    virtual void ReadOrderPanel(model::TVersuchskopfDaten& order) = 0;
    // `ShowOrder`: the panel shows `order`.
    virtual void ShowOrder(const model::TVersuchskopfDaten& order) = 0;
    // After a cycle record: only what the record changed (counters, finished flag, the
    // gate voltage of `position`); the operator's typing and waiting edits stay.
    virtual void ShowRecordProgress(const model::TVersuchskopfDaten& order, int position) {
        (void)order;
        (void)position;
    }
    // Writes an edit that waits for its delayed save now (through the panel's save
    // request), before another order replaces the one on display.
    virtual void FlushPendingSave() {}
};

} // namespace prx::bench
