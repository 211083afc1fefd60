#pragma once
// The twelve device positions of one string: whether each is occupied, its temperature
// channel and its gate voltage in mV. Row headers are the position numbers ("01" to "12",
// "13" to "24", "25" to "36"). A tick or a cell the operator changes is an edit of the order
// like any other field (`Edited`); what the program puts in is not.

#include "orders/PanelValues.h"

#include <QTableWidget>
#include <array>

namespace prx::store::ui {

class PositionGrid : public QTableWidget {
    Q_OBJECT
public:
    enum Column { kOccupied = 0, kChannel = 1, kGateVoltage = 2 };

    // Grid of string 1..3, named "EDBT_S" + string.
    explicit PositionGrid(int string, QWidget* parent = nullptr);

    int String() const { return string_; }
    int Offset() const { return offset_; }

    void ShowRows(const PanelValues& values);
    void ReadRows(PanelValues& values) const;
    // Only the gate-voltage column (the mode decides it).
    void ShowGateVoltages(const PanelValues& values);

    // Column 3 can be typed into only in the mode with a gate voltage per device.
    void SetGateColumnEditable(bool editable);
    bool GateColumnEditable() const { return gate_editable_; }

    PositionRow Row(int row) const; // row 1..12

    // The gate voltage the bench reports for a regulated device (row 1..12); shown without
    // counting as an operator's edit.
    void ShowGateVoltage(int row, int gate_voltage);

    // Whether the operator is typing in the gate voltage cell of `row` (1..12), or changed
    // it since the last `ClearGateEdits` — a value the bench reports must not replace it.
    bool GateCellInUse(int row) const;
    void ClearGateEdits() { edited_gates_.fill(false); }

    // As wide as its three columns and the row numbers: it never scrolls sideways.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

signals:
    // The operator right-clicked the grid (the pop-up menu then acts on it).
    void RightClicked(PositionGrid* grid, const QPoint& global_position);
    // The operator changed a tick or a cell.
    void Edited();

private:
    class Showing;
    void SetRow(int row, const PositionRow& values);
    void SetGateItem(int row, int gate_voltage);

    void OnItemChanged(QTableWidgetItem* cell);

    int string_;
    int offset_;
    bool gate_editable_ = false;
    int showing_ = 0; // > 0 while the program fills cells
    std::array<bool, model::kPositionsPerString> edited_gates_{};
};

} // namespace prx::store::ui
