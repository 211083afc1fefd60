#pragma once
// What the parameter panel and the new-order dialog show of an order, as plain values:
// one number per numeric field, the indexes of the pick lists, the check boxes, the texts
// and the three position grids. The windows only put these values into their controls and
// read them back; the mapping to and from the order record lives here.

#include "model/TVersuchskopfDaten.h"
#include "orders/OrderField.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

namespace prx::store {

inline constexpr int kDeviceKindDiode = 1;
inline constexpr int kMasterDeviceCount = 18;

// One row of a position grid.
struct PositionRow {
    bool occupied = false;
    int channel = 0;      // temperature channel
    int gate_voltage = 0; // mV
    friend bool operator==(const PositionRow&, const PositionRow&) = default;
};

struct PanelValues {
    std::array<double, kOrderFieldCount> numbers{};
    int device_kind = 0;            // 1 diode, 2 IGBT, 3 MOSFET; 0 none chosen
    int mode_index = 0;             // 0..3 for A..D; -1: the order's letter is not offered
    QChar order_mode_letter;        // the order's own letter, shown when not offered
    int cooling_index = 0;          // "aus", "immer ", "antizyklisch"; -1 none
    int chip_temperature_index = 0; // "tVm", "tDiode", empty; -1 none
    int master_index = 0;           // 0..17 for the devices 1-6, 11-16, 21-26
    bool limits_active = false;
    bool delta_tvm_check = false;
    bool flow_check = false;
    bool heating_on = false;
    bool finished = false;
    QString test_number;
    QString device_type;
    QString operator_name;
    QString history;
    QDateTime revision_date;
    int cycles_so_far = 0;
    int record_count = 0;
    model::PerPosition<PositionRow> positions{};
    model::TBonddrahtDaten bond_wires; // empty fields: not given

    double& operator[](OrderField field) { return numbers[static_cast<size_t>(FieldIndex(field))]; }
    double operator[](OrderField field) const {
        return numbers[static_cast<size_t>(FieldIndex(field))];
    }
    // 'A'..'D', or a null character when no listed mode is chosen.
    QChar ModeLetter() const;
    PositionRow& Row(int position) { return positions[model::PositionIndex(position)]; }
    const PositionRow& Row(int position) const { return positions[model::PositionIndex(position)]; }
    bool AnyOccupied() const;
};

// The list index of a mode letter: 0..3 for A..D, -1 for a letter the list does not offer.
int ModeIndexOf(QChar letter);

// Everything the panel shows of `order`. The master device pick only shows the order's
// device in modes B and C, where it matters; otherwise the first device.
PanelValues OrderToPanel(const model::TVersuchskopfDaten& order);

// Takes the values into `order`: whole numbers where the order keeps whole numbers, the
// channel's low 8 bits. The finished flag, counters, dates and (in the panel) the test
// number are never taken; the dialog takes the trimmed test number but not the chip
// temperature source, which it does not show. A pick without choice keeps the order's
// value.
void PanelToOrder(const PanelValues& values, OrderFormKind kind, model::TVersuchskopfDaten& order);

} // namespace prx::store
