#pragma once
// Every control of an order as the parameter panel and the new-order dialog show it: the
// numeric fields, pick lists, check boxes, texts and the three position grids with their
// pop-up menu. Each control carries its component name as objectName (a few differ
// between panel and dialog). The form only shows values and hands edits back; the
// owner runs the rules (OrderRules.h) and puts their result in with ApplyState.

#include "orders/OrderRules.h"
#include "orders/PanelValues.h"
#include "veklib/NumericFieldSetup.h"

#include <QWidget>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace prx::store::ui {

class NumericEdit;
class OptionalNumberEdit;
class PositionGrid;

using FieldSetups = std::array<NumericFieldSetup, kOrderFieldCount>;

// The built-in set-up of every field of a form, and the same after the settings.
FieldSetups BuiltInFieldSetups(OrderFormKind kind);
FieldSetups ReadFieldSetups(OrderFormKind kind);

class OrderForm : public QWidget {
    Q_OBJECT
public:
    // Which control the operator changed.
    enum class EditSource { Field, DeviceKind, Mode, Other };

    OrderForm(OrderFormKind kind, const FieldSetups& setups, QWidget* parent = nullptr);

    OrderFormKind Kind() const { return kind_; }

    void SetModeNames(const std::array<QString, kModeCount>& names);

    // Puts all values into the controls (numbers limited to their fields' ranges).
    void SetValues(const PanelValues& values);
    // Reads all controls. Values the form cannot change (counters, dates, finished flag,
    // test number) are those last shown.
    PanelValues Values() const;
    // What the rules need: the values, the fields' current limits, the field in use.
    PanelRuleInput RuleInput(const OrderSettings& settings) const;
    // Shows what the rules decided: values, limits, hints, enabling, the gate column.
    void ApplyState(const PanelState& state);
    // What a cycle record changed, shown without touching any field the operator edits:
    // counters, the finished flag, the creator lock and the gate voltage of the record's
    // position (unless its cell is in use, see PositionGrid::GateCellInUse).
    void ShowRecordProgress(const PanelValues& values, int position);
    // The operator's gate voltage edits are saved: reported values may show again.
    void ClearGridEdits();

    // Once a test has run cycles its creator and device kind are history.
    void SetCreatorLocked(bool locked);

    // The numeric field the keyboard focus is in, if any.
    std::optional<OrderField> FocusedField() const;

    // The position-grid menu acts on the grid right-clicked last; before any right-click
    // it does nothing.
    void RunGridCommand(GridCommand command);
    PositionGrid* LastRightClickedGrid() const { return menu_grid_; }

    NumericEdit* Field(OrderField field) const {
        return fields_[static_cast<size_t>(FieldIndex(field))];
    }
    QLabel* Caption(OrderField field) const {
        return captions_[static_cast<size_t>(FieldIndex(field))];
    }
    PositionGrid* Grid(int string) const { return grids_[static_cast<size_t>(string - 1)]; }
    QMenu* GridMenu() const { return grid_menu_; }
    QComboBox* DeviceKindList() const { return device_kind_; }
    QComboBox* ModeList() const { return mode_; }
    QComboBox* CoolingList() const { return cooling_; }
    QComboBox* ChipTemperatureList() const { return chip_temperature_; } // panel only
    QComboBox* MasterList() const { return master_; }
    QCheckBox* LimitsActiveBox() const { return limits_active_; }
    QCheckBox* HeatingBox() const { return heating_on_; }
    QLineEdit* DeviceTypeEdit() const { return device_type_; }
    QLineEdit* OperatorEdit() const { return operator_; }
    QPlainTextEdit* HistoryMemo() const { return history_; } // placed by the owner
    // The bond wire data the lifetime model CIPS 2008 needs; empty: not given.
    OptionalNumberEdit* WireCurrentEdit() const { return wire_current_; }
    OptionalNumberEdit* VoltageClassEdit() const { return voltage_class_; }
    OptionalNumberEdit* WireDiameterEdit() const { return wire_diameter_; }

signals:
    // `field` is the numeric field's index, or -1 for other controls.
    void Edited(prx::store::ui::OrderForm::EditSource source, int field);
    // The operator left a numeric field, changed or not.
    void FieldLeft(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildTestBox();
    QWidget* BuildStringBox();
    QWidget* BuildHeatingBox();
    QWidget* BuildGateBox();
    QWidget* BuildLimitsBox();
    QWidget* BuildFlowBox();
    QWidget* BuildLifetimeModelBox();
    QWidget* BuildGridBox();
    NumericEdit* MakeField(OrderField field);
    QComboBox* MakeList(const char* name, const QStringList& items, EditSource source);
    QCheckBox* MakeBox(const char* name, const QString& caption);
    QLineEdit* MakeText(const char* name, int max_length, bool read_only);
    void ShowPositions(const PanelValues& values);
    void OnGridRightClicked(PositionGrid* grid, const QPoint& global_position);

    OrderFormKind kind_;
    FieldSetups setups_;
    PanelValues shown_;
    std::array<NumericEdit*, kOrderFieldCount> fields_{};
    std::array<QLabel*, kOrderFieldCount> captions_{};
    std::array<PositionGrid*, model::kStringCount> grids_{};
    QComboBox* device_kind_ = nullptr;
    QComboBox* mode_ = nullptr;
    QComboBox* cooling_ = nullptr;
    QComboBox* chip_temperature_ = nullptr;
    QComboBox* master_ = nullptr;
    QCheckBox* limits_active_ = nullptr;
    QCheckBox* delta_tvm_check_ = nullptr;
    QCheckBox* flow_check_ = nullptr;
    QCheckBox* heating_on_ = nullptr;
    QCheckBox* finished_ = nullptr; // panel only
    QLineEdit* device_type_ = nullptr;
    QLineEdit* operator_ = nullptr;
    QLineEdit* revision_date_ = nullptr;
    QLineEdit* cycles_so_far_ = nullptr;
    QLineEdit* record_count_ = nullptr;
    QPlainTextEdit* history_ = nullptr;
    OptionalNumberEdit* wire_current_ = nullptr;
    OptionalNumberEdit* voltage_class_ = nullptr;
    OptionalNumberEdit* wire_diameter_ = nullptr;
    QMenu* grid_menu_ = nullptr;
    PositionGrid* menu_grid_ = nullptr;
};

} // namespace prx::store::ui
