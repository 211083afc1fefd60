/*
 * Shows one string's positions as a table with three columns: an occupied check box, the channel
 * number and the gate voltage in mV. Row 1 stands for position offset_ + 1. ShowRows and ReadRows
 * move a string's share of PanelValues in and out by global position. Each fill made by the
 * program is wrapped in a Showing counter, so only the operator's changes emit Edited. Gate cells
 * the operator changes are flagged in edited_gates_, and GateCellInUse lets the panel leave those
 * cells alone when the bench reports its own voltages.
 */
#include "orders/ui/PositionGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <algorithm>
#include <limits>

namespace prx::store::ui {

namespace {

using model::kPositionsPerString;

// Whole numbers within what the bench can take: 8-bit channel numbers, so a typo cannot
// silently become another channel; gate voltages as signed mV.
class WholeNumberDelegate : public QStyledItemDelegate {
public:
    // Only the editor is provided. The base delegate moves the number between the spin box and the
    // cell.
    WholeNumberDelegate(int minimum, int maximum, QObject* parent)
        : QStyledItemDelegate(parent), minimum_(minimum), maximum_(maximum) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* editor = new QSpinBox(parent);
        editor->setRange(minimum_, maximum_);
        editor->setFrame(false);
        // Without arrows or a frame, the spin box fits into a 20-pixel row.
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return editor;
    }

private:
    int minimum_;
    int maximum_;
};

constexpr int kMaxChannel = 255;
constexpr int kGateVoltageLimit = 100000; // mV; far beyond any gate, well inside int32

} // namespace

PositionGrid::PositionGrid(int string, QWidget* parent)
    : QTableWidget(kPositionsPerString, 3, parent), string_(string),
      offset_((string - 1) * kPositionsPerString) {
    // Grids for strings 1, 2 and 3 get the names EDBT_S1, EDBT_S2 and EDBT_S3.
    setObjectName(QStringLiteral("EDBT_S") + QString::number(string));
    setHorizontalHeaderLabels(
        {QStringLiteral("belegt"), QStringLiteral("Kanal"), QStringLiteral("V Gate mV")});
    QStringList rows;
    for (int row = 1; row <= kPositionsPerString; ++row)
        rows << QString::number(offset_ + row).rightJustified(2, u'0');
    setVerticalHeaderLabels(rows);
    setItemDelegateForColumn(kChannel, new WholeNumberDelegate(0, kMaxChannel, this));
    setItemDelegateForColumn(kGateVoltage,
                             new WholeNumberDelegate(-kGateVoltageLimit, kGateVoltageLimit, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit RightClicked(this, viewport()->mapToGlobal(pos)); });
    for (int row = 1; row <= kPositionsPerString; ++row)
        SetRow(row, {false, offset_ + row, 0});
    // Runs after the rows exist, because it changes only cells that are present.
    SetGateColumnEditable(false);
    // Connected last, so the fills during construction cannot count as edits.
    connect(this, &QTableWidget::itemChanged, this, &PositionGrid::OnItemChanged);
}

// Counts nested fills of the program, so only the operator's changes are edits.
class PositionGrid::Showing {
public:
    // A counter and not a flag: SetRow holds one Showing and calls SetGateItem, which holds
    // another, and the inner one ending must not end the outer.
    explicit Showing(int& depth) : depth_(depth) { ++depth_; }
    ~Showing() { --depth_; }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;

private:
    int& depth_;
};

void PositionGrid::OnItemChanged(QTableWidgetItem* cell) {
    if (showing_ > 0 || cell == nullptr) return;
    // cell->row() is 0-based, matching the index used in GateCellInUse as row - 1.
    if (cell->column() == kGateVoltage) edited_gates_[static_cast<size_t>(cell->row())] = true;
    emit Edited();
}

void PositionGrid::ShowGateVoltage(int row, int gate_voltage) {
    if (row < 1 || row > kPositionsPerString) return;
    SetGateItem(row, gate_voltage);
}

bool PositionGrid::GateCellInUse(int row) const {
    if (row < 1 || row > kPositionsPerString) return false;
    if (edited_gates_[static_cast<size_t>(row - 1)]) return true;
    const QModelIndex current = currentIndex();
    // Also true while an editor is open on that row's gate cell, so a value being typed is not
    // overwritten.
    return state() == QAbstractItemView::EditingState && current.row() == row - 1 &&
           current.column() == kGateVoltage;
}

QSize PositionGrid::minimumSizeHint() const {
    // Room for the vertical scroll bar is kept, so a low window only adds scrolling downwards.
    int width = 2 * frameWidth() + verticalHeader()->sizeHint().width() +
                verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < columnCount(); ++column)
        width += std::max(horizontalHeader()->sectionSizeHint(column), sizeHintForColumn(column));
    return QSize(width, QTableWidget::minimumSizeHint().height());
}

QSize PositionGrid::sizeHint() const {
    return QSize(minimumSizeHint().width(), QTableWidget::sizeHint().height());
}

void PositionGrid::ShowRows(const PanelValues& values) {
    for (int row = 1; row <= kPositionsPerString; ++row)
        SetRow(row, values.Row(offset_ + row));
}

void PositionGrid::ReadRows(PanelValues& values) const {
    for (int row = 1; row <= kPositionsPerString; ++row)
        values.Row(offset_ + row) = Row(row);
}

void PositionGrid::ShowGateVoltages(const PanelValues& values) {
    // Replaces every gate cell, including flagged ones; the in-use check is left to the caller.
    for (int row = 1; row <= kPositionsPerString; ++row)
        SetGateItem(row, values.Row(offset_ + row).gate_voltage);
}

void PositionGrid::SetGateColumnEditable(bool editable) {
    // setFlags makes the table emit itemChanged, which must not count as an edit.
    const Showing showing(showing_);
    // Kept, so cells that SetGateItem creates or refills later get the same editability.
    gate_editable_ = editable;
    for (int row = 0; row < kPositionsPerString; ++row) {
        QTableWidgetItem* cell = item(row, kGateVoltage);
        if (cell == nullptr) continue;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (editable) flags |= Qt::ItemIsEditable;
        cell->setFlags(flags);
    }
}

PositionRow PositionGrid::Row(int row) const {
    PositionRow values;
    const int r = row - 1;
    if (const QTableWidgetItem* cell = item(r, kOccupied))
        values.occupied = cell->checkState() == Qt::Checked;
    if (const QTableWidgetItem* cell = item(r, kChannel))
        values.channel = cell->data(Qt::EditRole).toInt();
    if (const QTableWidgetItem* cell = item(r, kGateVoltage))
        values.gate_voltage = cell->data(Qt::EditRole).toInt();
    return values;
}

void PositionGrid::SetRow(int row, const PositionRow& values) {
    const Showing showing(showing_);
    const int r = row - 1;
    auto* occupied = new QTableWidgetItem;
    // The occupied cell can only be checked, not edited as text. The channel cell keeps the
    // default flags and stays editable.
    occupied->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    occupied->setCheckState(values.occupied ? Qt::Checked : Qt::Unchecked);
    // setItem deletes the cell it replaces.
    setItem(r, kOccupied, occupied);
    auto* channel = new QTableWidgetItem;
    channel->setData(Qt::EditRole, values.channel);
    setItem(r, kChannel, channel);
    SetGateItem(row, values.gate_voltage);
}

void PositionGrid::SetGateItem(int row, int gate_voltage) {
    const Showing showing(showing_);
    const int r = row - 1;
    // The existing gate cell is reused; a new one is made only where none exists yet.
    QTableWidgetItem* cell = item(r, kGateVoltage);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        setItem(r, kGateVoltage, cell);
    }
    cell->setData(Qt::EditRole, gate_voltage);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Flags are set again on each fill, so a refilled cell matches the column's current
    // editability.
    if (gate_editable_) flags |= Qt::ItemIsEditable;
    cell->setFlags(flags);
}

} // namespace prx::store::ui
