#pragma once
// The parameter panel of the main window's page "V Parameter": the choice of the current
// order (LookupVersuchsnr and the test-number label EDVersuchsnr), every parameter of the
// order in PanelVersuch, the three position grids and the history memo.
//
// The panel edits the current order record it is given: every edit runs the panel rules,
// takes the panel into the order and restarts the deferred save; SaveDue asks the owner
// to write the order 5 s after the last edit, so a burst of edits is one database write.

#include "model/TVersuchskopfDaten.h"
#include "orders/DeferredSave.h"
#include "orders/OrderBook.h"
#include "orders/OrderSettings.h"
#include "orders/ui/OrderForm.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QFrame;

namespace prx::store::ui {

class NumericEdit;

class ParameterPanel : public QWidget {
    Q_OBJECT
public:
    // Reads the field set-up (section Eingaben) and the order settings from the settings
    // file.
    explicit ParameterPanel(QWidget* parent = nullptr);
    ParameterPanel(const FieldSetups& setups, const OrderSettings& settings,
                   int save_delay_ms = kOrderSaveDelayMs, QWidget* parent = nullptr);

    // The record edits go into (the station's current order); not owned.
    void SetCurrentOrder(model::TVersuchskopfDaten* order) { order_ = order; }

    // Copies the order into the panel, then the panel rules; the creator and device kind
    // are locked once the test has run cycles. Shows PanelVersuch.
    void ShowOrder(const model::TVersuchskopfDaten& order);
    // After a cycle record: only what the record changed (counters, finished flag, the
    // gate voltage of `position`), never a field the operator edits or that waits for its
    // save — with a record every second, a long history entry could not be written.
    void ShowRecordProgress(const model::TVersuchskopfDaten& order, int position);
    // Copies the panel into `order`.
    void ReadOrderPanel(model::TVersuchskopfDaten& order) const;
    // Enables, limits and corrects the fields (guarded against re-entry).
    void ApplyPanelRules();
    // The bench regulates gate voltages itself in some modes and reports them; the grid must
    // show them, or the next save of the panel would write the old values back. A cell the
    // operator is typing in or changed since the last save keeps the operator's value.
    void ShowGateVoltage(int position, int voltage_mv);
    // The handler of every editable field.
    void ChangeEditData(OrderForm::EditSource source);

    // While the chart data of the order are read (off the main thread), the panel says so
    // beside the order choice, with the rows read so far; the operator can go on working.
    void ShowChartLoad(bool loading, qint64 rows);
    QLabel* ChartLoadIndicator() const { return chart_load_; }

    // While an order loads, field changes are not edits.
    void SetLoading(bool loading) { loading_ = loading; }
    bool Loading() const { return loading_; }

    // Writes a waiting save now: call before another order replaces the current one and
    // before the database closes, so no edit is lost.
    void FlushPendingSave() { save_.Flush(); }
    bool SavePending() const { return save_.Pending(); }
    DeferredSave& Saver() { return save_; }

    // The order choice: the test numbers of `orders` in list order (not while a test is
    // registered at the bench, whose order stays on display).
    void FillOrderLookup(const std::vector<TAuftragsKeyID>& orders);
    // With a registered test the list is hidden and the label shows its number;
    // otherwise the list is shown, enabled unless a save is waiting.
    void ShowOrderChoice(bool test_registered, const QString& registered_number);
    // Selects the entry with this test number (any letter case); its index or -1.
    int SelectTestNumber(const QString& number);
    void SetLookupEnabled(bool enabled);

    // The calibration start and end temperatures, kept falling from start to end by the
    // panel rules like the order's own pairs.
    void SetCalibrationFields(NumericEdit* start, NumericEdit* end);

    OrderForm* Form() const { return form_; }
    QComboBox* Lookup() const { return lookup_; }
    QLabel* TestNumberLabel() const { return test_number_label_; }
    QFrame* OrderArea() const { return order_area_; }
    const OrderSettings& Settings() const { return settings_; }

signals:
    // The current order is to be written (the deferred save ran out).
    void SaveDue();
    void SavePendingChanged(bool pending);
    // The operator chose the entry `index` of the order list.
    void OrderChosen(int index);
    // The list got the focus while enabled: the owner refills it (FillOrderLookup).
    void OrderListWanted();
    // A diode has no gate: the gate-voltage curves are to be switched off.
    void GateVoltageCurvesOff();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void OnEdited(OrderForm::EditSource source);
    void OnFieldLeft(int field);
    void OnSaveDue();

    OrderSettings settings_;
    OrderForm* form_ = nullptr;
    QComboBox* lookup_ = nullptr;
    QLabel* test_number_label_ = nullptr;
    QLabel* chart_load_ = nullptr;
    QFrame* order_area_ = nullptr;
    QPointer<NumericEdit> calibration_start_;
    QPointer<NumericEdit> calibration_end_;
    DeferredSave save_;
    model::TVersuchskopfDaten* order_ = nullptr;
    bool test_registered_ = false;
    bool loading_ = false;
    bool in_rules_ = false;
};

} // namespace prx::store::ui
