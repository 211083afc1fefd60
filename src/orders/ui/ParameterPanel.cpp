/*
 * Shows and edits the station's current order: an order choice on top, and below it the OrderForm
 * plus a history memo. Each operator edit reaches ChangeEditData, which runs the panel rules,
 * copies the form into the order record set with SetCurrentOrder and restarts the deferred save.
 * When that save runs out, OnSaveDue asks the owner to write the order and opens the order choice
 * again. The flags loading_ and in_rules_ keep changes made by the program from counting as edits
 * and keep the rules from running inside themselves.
 */
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/PositionGrid.h"

#include "orders/NewOrderFlow.h"
#include "orders/OrderRules.h"
#include "veklib/ui/NumericEdit.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace prx::store::ui {

namespace {

constexpr int kLookupRows = 20;
// Narrow enough for the smallest screen, wide enough to read a line of history.
constexpr int kHistoryMinimumWidth = 160;

// Clears a flag when the guarded step ends, also on an early return.
class FlagGuard {
public:
    // Puts back the value the flag had before, not false, so a guard inside a stretch that
    // SetLoading(true) already covers leaves loading_ true.
    FlagGuard(bool& flag, bool value) : flag_(flag), before_(flag) { flag_ = value; }
    ~FlagGuard() { flag_ = before_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool before_;
};

} // namespace

// Reads the field set-up and order settings from the settings file, then builds the panel with the
// other constructor.
ParameterPanel::ParameterPanel(QWidget* parent)
    : ParameterPanel(ReadFieldSetups(OrderFormKind::Panel), ReadOrderSettings(), kOrderSaveDelayMs,
                     parent) {}

ParameterPanel::ParameterPanel(const FieldSetups& setups, const OrderSettings& settings,
                               int save_delay_ms, QWidget* parent)
    : QWidget(parent), settings_(settings), save_(save_delay_ms) {
    form_ = new OrderForm(OrderFormKind::Panel, setups, this);
    form_->SetModeNames(settings_.mode_names);
    Build();
    // The form's field index is dropped, because the panel's handling depends only on which kind
    // of control changed.
    connect(form_, &OrderForm::Edited, this,
            [this](OrderForm::EditSource source, int) { ChangeEditData(source); });
    connect(form_, &OrderForm::FieldLeft, this, &ParameterPanel::OnFieldLeft);
    connect(&save_, &DeferredSave::SaveDue, this, &ParameterPanel::OnSaveDue);
    connect(&save_, &DeferredSave::PendingChanged, this, &ParameterPanel::SavePendingChanged);
    // Choosing an order closes the list until the operator clicks the list or the test-number
    // label again (see eventFilter).
    connect(lookup_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        emit OrderChosen(index);
        SetLookupEnabled(false);
    });
    // The load-time fields accept 0 from the first display on.
    ApplyPanelRules();
}

void ParameterPanel::Build() {
    lookup_ = new QComboBox(this);
    lookup_->setObjectName(QStringLiteral("LookupVersuchsnr"));
    // Shows 20 rows before the list scrolls and is wide enough for about 20 characters.
    lookup_->setMaxVisibleItems(kLookupRows);
    lookup_->setMinimumContentsLength(20);
    lookup_->installEventFilter(this);
    test_number_label_ = new QLabel(this);
    test_number_label_->setObjectName(QStringLiteral("EDVersuchsnr"));
    test_number_label_->installEventFilter(this);
    auto* choice = new QHBoxLayout;
    auto* choice_caption = new QLabel(QStringLiteral("Versuchsnr."), this);
    choice_caption->setBuddy(lookup_);
    choice->addWidget(choice_caption);
    choice->addWidget(lookup_);
    choice->addWidget(test_number_label_);
    chart_load_ = new QLabel(this);
    chart_load_->setObjectName(QStringLiteral("LABMessdatenLaden"));
    chart_load_->hide();
    choice->addWidget(chart_load_);
    choice->addStretch();

    order_area_ = new QFrame(this);
    order_area_->setObjectName(QStringLiteral("PanelVersuch"));
    auto* history_panel = new QFrame(order_area_);
    history_panel->setObjectName(QStringLiteral("Panel_Historie"));
    // The set width where the screen has room for it; narrower screens keep the parameters
    // whole and give the history what is left.
    history_panel->setMaximumWidth(settings_.history_panel_width);
    // Example: a set width of 300 gives a range of 160 to 300, while a set width of 120 fixes both
    // limits at 120.
    history_panel->setMinimumWidth(std::min(settings_.history_panel_width, kHistoryMinimumWidth));
    auto* history_layout = new QVBoxLayout(history_panel);
    QPlainTextEdit* memo = form_->HistoryMemo();
    auto* history_caption = new QLabel(QStringLiteral("Historie"), history_panel);
    history_caption->setBuddy(memo);
    history_layout->addWidget(history_caption);
    // The memo is created by the form but laid out here, so it is moved into the history frame.
    memo->setParent(history_panel);
    history_layout->addWidget(memo);
    auto* area_layout = new QHBoxLayout(order_area_);
    area_layout->setContentsMargins(0, 0, 0, 0);
    area_layout->addWidget(form_);
    // Stretch factor 1 gives the extra width to the history, and the form keeps its own size.
    area_layout->addWidget(history_panel, 1);
    // Nothing to edit until the first order is loaded.
    order_area_->hide();

    // The order choice stays at the top of the page, also while no order is shown below
    // it: that is where a new operator looks first.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(choice);
    layout->addWidget(order_area_, 1);
    layout->addStretch(0);
}

void ParameterPanel::ShowChartLoad(bool loading, qint64 rows) {
    chart_load_->setVisible(loading);
    if (!loading) return;
    // %L1 prints the count with the locale's digit grouping. A count of 0 or less shows the text
    // without a number.
    chart_load_->setText(rows > 0
                             ? QStringLiteral("Messdaten werden geladen: %L1 Datensätze").arg(rows)
                             : QStringLiteral("Messdaten werden geladen …"));
}

void ParameterPanel::ShowOrder(const model::TVersuchskopfDaten& order) {
    // While the guard holds, signals that SetValues and ApplyState raise in the form reach
    // ChangeEditData and OnFieldLeft, which return at once, so loading an order neither disables
    // the list nor starts a save.
    const FlagGuard loading(loading_, true);
    form_->SetValues(OrderToPanel(order));
    test_number_label_->setText(u' ' + order.versuchsnr);
    ApplyPanelRules();
    // An order with at least one cycle gets a locked creator. A fresh order with 0 cycles stays
    // open.
    form_->SetCreatorLocked(order.anzahlzyklenbisher > 0);
    order_area_->show();
}

void ParameterPanel::ShowRecordProgress(const model::TVersuchskopfDaten& order, int position) {
    const FlagGuard loading(loading_, true);
    form_->ShowRecordProgress(OrderToPanel(order), position);
}

void ParameterPanel::ReadOrderPanel(model::TVersuchskopfDaten& order) const {
    PanelToOrder(form_->Values(), OrderFormKind::Panel, order);
}

void ParameterPanel::ApplyPanelRules() {
    // Any call made while the rules are running returns at once, so values the rules put into the
    // form cannot start another round.
    if (in_rules_) return;
    const FlagGuard guard(in_rules_, true);
    const PanelState state = store::ApplyPanelRules(form_->RuleInput(settings_));
    form_->ApplyState(state);
    if (calibration_start_ && calibration_end_) {
        // Calibration runs from the hot start down to the end temperature.
        double start = calibration_start_->Value();
        double end = calibration_end_->Value();
        // PutPairInOrder is told whether the focus is in either calibration field. It writes back
        // both values only when it reports that it changed them.
        const QWidget* focus = QApplication::focusWidget();
        const bool in_pair = focus == calibration_start_ || focus == calibration_end_;
        if (PutPairInOrder(end, start, in_pair)) {
            calibration_start_->SetValue(start);
            calibration_end_->SetValue(end);
        }
    }
    // Only raises the signal; switching the curves off is left to the receiver.
    if (state.hide_gate_voltage_curves) emit GateVoltageCurvesOff();
}

void ParameterPanel::ShowGateVoltage(int position, int voltage_mv) {
    // Positions are 1-based across all strings. Position kPositionsPerString + 1 is string 2, and
    // subtracting that grid's offset of kPositionsPerString gives row 1.
    if (position < 1 || position > model::kPositionCount) return;
    const int string = (position - 1) / model::kPositionsPerString + 1;
    PositionGrid* grid = form_->Grid(string);
    const int row = position - grid->Offset();
    // A cell the operator has edited or is editing keeps its value.
    if (!grid->GateCellInUse(row)) grid->ShowGateVoltage(row, voltage_mv);
}

void ParameterPanel::ChangeEditData(OrderForm::EditSource source) {
    if (loading_) return;
    // The order choice stays closed while an edit waits for its save. OnSaveDue opens it again.
    lookup_->setEnabled(false);
    if (source == OrderForm::EditSource::DeviceKind) {
        PanelValues values = form_->Values();
        // A new device kind can force the mode, so the corrected mode is put into the list before
        // the rules run.
        ForceModeForDeviceKind(values);
        form_->ModeList()->setCurrentIndex(values.mode_index);
    }
    ApplyPanelRules();
    // Without a current order the edit only changes the panel, but the save timer still restarts.
    if (order_ != nullptr) ReadOrderPanel(*order_);
    // Each edit pushes the save back by the whole delay.
    save_.Restart();
}

void ParameterPanel::OnFieldLeft(int) {
    // Does nothing before the first order is shown, since there is nothing to correct yet.
    if (loading_ || order_area_->isHidden()) return;
    // A pair typed the wrong way round is put in order once the operator has left both of
    // its fields; that correction is an edit like any other.
    const PanelRuleInput input = form_->RuleInput(settings_);
    const PanelState state = store::ApplyPanelRules(input);
    // The rules run on a copy here only to see whether they would change any number.
    // ChangeEditData then applies them for real.
    if (state.values.numbers != input.values.numbers) ChangeEditData(OrderForm::EditSource::Field);
}

void ParameterPanel::OnSaveDue() {
    emit SaveDue();
    // Edits flagged in the grids count as saved once SaveDue has gone out, so gate voltages
    // reported by the bench can show again.
    form_->ClearGridEdits();
    if (!test_registered_) lookup_->setEnabled(true);
}

void ParameterPanel::FillOrderLookup(const std::vector<TAuftragsKeyID>& orders) {
    if (test_registered_) return;
    // Refilling keeps the entry shown before. If its test number is gone, findText gives -1 and no
    // entry is selected.
    const QString current = lookup_->currentText();
    lookup_->clear();
    lookup_->addItems(TestNumbers(orders));
    lookup_->setCurrentIndex(
        lookup_->findText(current, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void ParameterPanel::ShowOrderChoice(bool test_registered, const QString& registered_number) {
    test_registered_ = test_registered;
    if (test_registered) {
        lookup_->hide();
        test_number_label_->setText(u' ' + registered_number);
        test_number_label_->show();
        return;
    }
    test_number_label_->hide();
    lookup_->show();
    // The list stays closed while a save is waiting, and OnSaveDue opens it.
    lookup_->setEnabled(!save_.Pending());
}

int ParameterPanel::SelectTestNumber(const QString& number) {
    // Qt::MatchFixedString compares without regard to case.
    const int index = lookup_->findText(number, Qt::MatchFixedString);
    lookup_->setCurrentIndex(index);
    return index;
}

void ParameterPanel::SetLookupEnabled(bool enabled) {
    lookup_->setEnabled(enabled);
}

void ParameterPanel::SetCalibrationFields(NumericEdit* start, NumericEdit* end) {
    // Held as QPointer, so a field that is destroyed becomes null and ApplyPanelRules skips the
    // pair.
    calibration_start_ = start;
    calibration_end_ = end;
}

bool ParameterPanel::eventFilter(QObject* watched, QEvent* event) {
    // A click opens a list that was closed after a choice or an edit, even while a save is
    // waiting.
    if ((watched == lookup_ || watched == test_number_label_) &&
        event->type() == QEvent::MouseButtonPress)
        SetLookupEnabled(true);
    // Only an enabled list asks the owner to refill it.
    if (watched == lookup_ && event->type() == QEvent::FocusIn && lookup_->isEnabled())
        emit OrderListWanted();
    // The events are not consumed, so the list and the label still handle their own clicks.
    return QWidget::eventFilter(watched, event);
}

} // namespace prx::store::ui
