/*
 * Tests the conversion between an order and the values its parameter panel shows, through
 * OrderToPanel and PanelToOrder. An order is converted to panel values, the values are changed,
 * and they are written back into an order. The tests cover which fields survive the round trip,
 * rounding into whole-number fields, truncation of channels to eight bits, and mapping codes to
 * list indexes, where a code without a list entry leaves the order's value alone. They also cover
 * the differences between the Panel and Dialog form kinds.
 */
#include "orders/PanelValues.h"

#include "OrderTestSupport.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

using F = OrderField;
using test::SampleOrder;

TEST(PanelValues, AnOrderComesBackUnchangedThroughThePanel) {
    const model::TVersuchskopfDaten order = SampleOrder();
    const PanelValues values = OrderToPanel(order);
    // SampleOrder's lastdauer[1] = 2.25 appears at Lastdauer2, and tc_ot = 150.5 appears at OtTc.
    EXPECT_DOUBLE_EQ(values[F::Lastdauer2], 2.25);
    EXPECT_DOUBLE_EQ(values[F::OtTc], 150.5);
    EXPECT_EQ(values.device_kind, 2);
    // Mode 'B' maps to list index 1, and master_bt 14 maps to index 13, since the index is
    // zero-based and the device number one-based. Cooling 2 and chip temperature 1 pass through as
    // indexes 2 and 1.
    EXPECT_EQ(values.mode_index, 1);
    EXPECT_EQ(values.master_index, 13);
    EXPECT_EQ(values.cooling_index, 2);
    EXPECT_EQ(values.chip_temperature_index, 1);
    // The row flag follows belegung_aktuell, not belegung. Position 5 is occupied in belegung (5 %
    // 3 != 0) but its row shows false, because belegung_aktuell is true only for even positions.
    EXPECT_EQ(values.Row(4), (PositionRow{true, 44, 9040}));
    EXPECT_EQ(values.Row(5), (PositionRow{false, 45, 9050}));

    // The target is default-constructed, so any field the panel does not write keeps its default.
    // That is how the checks for an empty test number, zero cycles and not closed show these
    // fields are left out.
    model::TVersuchskopfDaten back;
    PanelToOrder(values, OrderFormKind::Panel, back);
    // Everything the panel edits arrives; what it only shows does not.
    const model::TVersuchskopfDaten& expected = order;
    EXPECT_TRUE(back.versuchsnr.isEmpty());
    EXPECT_EQ(back.anzahlzyklenbisher, 0);
    EXPECT_FALSE(back.abgeschlossen);
    EXPECT_EQ(back.gesamtzyklusanzahl, expected.gesamtzyklusanzahl);
    EXPECT_EQ(back.lastdauer, expected.lastdauer);
    EXPECT_EQ(back.lastpause, expected.lastpause);
    EXPECT_EQ(back.laststrom, expected.laststrom);
    EXPECT_EQ(back.kuehltemperatur, expected.kuehltemperatur);
    EXPECT_EQ(back.zuheizen_leistung, expected.zuheizen_leistung);
    EXPECT_EQ(back.belegung_aktuell, expected.belegung_aktuell);
    EXPECT_EQ(back.tempzuordnung, expected.tempzuordnung);
    EXPECT_EQ(back.gatespannungen_bt, expected.gatespannungen_bt);
    EXPECT_EQ(back.regelung, expected.regelung);
    EXPECT_EQ(back.master_bt, expected.master_bt);
    EXPECT_EQ(back.bauteilart, expected.bauteilart);
    EXPECT_EQ(back.wasserkuehlung, expected.wasserkuehlung);
    EXPECT_EQ(back.tempdioden_verwenden, expected.tempdioden_verwenden);
    EXPECT_EQ(back.bediener, expected.bediener);
    EXPECT_EQ(back.bauteiltyp, expected.bauteiltyp);
    EXPECT_EQ(back.kommentar, expected.kommentar);
    // The member pointers are grouped by type because every pointer in one braced list must share
    // a type. Real-valued members are compared with EXPECT_DOUBLE_EQ, and integer and boolean
    // members with EXPECT_EQ.
    for (auto member :
         {&model::TVersuchskopfDaten::messstrom, &model::TVersuchskopfDaten::delta_tvm_epsilon,
          &model::TVersuchskopfDaten::delta_i_ot, &model::TVersuchskopfDaten::tc_ot,
          &model::TVersuchskopfDaten::vgate_ot, &model::TVersuchskopfDaten::vgate_ut,
          &model::TVersuchskopfDaten::igate_ot, &model::TVersuchskopfDaten::vfanstieg_proz_ot,
          &model::TVersuchskopfDaten::delta_tvm_ot, &model::TVersuchskopfDaten::rth_anstieg_proz_ot,
          &model::TVersuchskopfDaten::durchfluss_ot, &model::TVersuchskopfDaten::durchfluss_ut,
          &model::TVersuchskopfDaten::durchfluss_ot_teil,
          &model::TVersuchskopfDaten::durchfluss_ut_teil})
        EXPECT_DOUBLE_EQ(back.*member, expected.*member);
    for (auto member :
         {&model::TVersuchskopfDaten::gatespannung, &model::TVersuchskopfDaten::gatespannung_max,
          &model::TVersuchskopfDaten::gatespannung_min,
          &model::TVersuchskopfDaten::gatespannung_off,
          &model::TVersuchskopfDaten::gatespannungregelgroesse,
          &model::TVersuchskopfDaten::messpunkt_manfang,
          &model::TVersuchskopfDaten::messpunkt_lanfang})
        EXPECT_EQ(back.*member, expected.*member);
    for (auto member :
         {&model::TVersuchskopfDaten::zuheizen, &model::TVersuchskopfDaten::grenzen_aktiv,
          &model::TVersuchskopfDaten::delta_tvm_kontrolle,
          &model::TVersuchskopfDaten::durchflusskontrolle})
        EXPECT_EQ(back.*member, expected.*member);
}

TEST(PanelValues, BondWireDataPassAsGivenAndEmptyStaysNotGiven) {
    model::TVersuchskopfDaten order = SampleOrder();
    // The middle entry is left unset on purpose. The target is prefilled with {1, 2, 3}, so the
    // check proves an unset value overwrites the old one instead of keeping it.
    order.bonddraht = {7.125, std::nullopt, 381.0};
    const PanelValues values = OrderToPanel(order);
    EXPECT_EQ(values.bond_wires, order.bonddraht);
    model::TVersuchskopfDaten back = SampleOrder();
    back.bonddraht = {1.0, 2.0, 3.0};
    PanelToOrder(values, OrderFormKind::Dialog, back);
    EXPECT_EQ(back.bonddraht, order.bonddraht);
}

// Expected results: 20.6 becomes 21, 20.4 becomes 20, 0.6 becomes 1, 12345.5 becomes 12346 (a half
// rounds up) and 5000.2 becomes 5000. Laststrom is stored as a real, so its 20.6 stays as it is.
TEST(PanelValues, WholeNumberFieldsAreRounded) {
    model::TVersuchskopfDaten order = SampleOrder();
    PanelValues values = OrderToPanel(order);
    values[F::Kuehltemp1] = 20.6;
    values[F::Kuehltemp2] = 20.4;
    values[F::Zuheizen3] = 0.6;
    values[F::GatespannungMaster] = 12345.5;
    values[F::MesspunktMAnfang] = 49.7;
    values[F::Gesamtzykluszahl] = 5000.2;
    values[F::Laststrom1] = 20.6; // a real in the order: kept
    PanelToOrder(values, OrderFormKind::Panel, order);
    EXPECT_EQ(order.kuehltemperatur[0], 21);
    EXPECT_EQ(order.kuehltemperatur[1], 20);
    EXPECT_EQ(order.zuheizen_leistung[2], 1);
    EXPECT_EQ(order.gatespannung, 12346);
    EXPECT_EQ(order.messpunkt_manfang, 50);
    EXPECT_EQ(order.gesamtzyklusanzahl, 5000);
    EXPECT_DOUBLE_EQ(order.laststrom[0], 20.6);
}

// Only the low eight bits of a channel are kept. So 300 becomes 300 - 256 = 44, 255 stays 255, and
// 0 at position 36 lands in slot 35.
TEST(PanelValues, ChannelsKeepTheirLowEightBits) {
    model::TVersuchskopfDaten order;
    PanelValues values = OrderToPanel(order);
    values.Row(1).channel = 255;
    values.Row(2).channel = 300;
    values.Row(36).channel = 0;
    PanelToOrder(values, OrderFormKind::Panel, order);
    EXPECT_EQ(order.tempzuordnung[0], 255);
    EXPECT_EQ(order.tempzuordnung[1], 44);
    EXPECT_EQ(order.tempzuordnung[35], 0);
}

// The master list shows master_bt - 1 only in modes B and C, and only in range: B with 0 and C
// with 19 both show index 0. Writing back stores shown index + 1, so mode A with 14 comes back as
// 1. Modes E and F have no list entry, giving index -1, and their letter is kept.
TEST(PanelValues, MasterDeviceShowsOnlyInModesBAndC) {
    struct Case {
        char mode;
        int master_bt;
        int shown_index;
        int mode_index;
    };
    const Case cases[] = {
        {'A', 14, 0, 0}, {'B', 14, 13, 1}, {'C', 18, 17, 2}, {'D', 5, 0, 3},
        {'B', 0, 0, 1},  {'C', 19, 0, 2},  {'E', 3, 0, -1},  {'F', 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.master_bt);
        model::TVersuchskopfDaten order = SampleOrder();
        order.regelung = QChar(c.mode);
        order.master_bt = c.master_bt;
        const PanelValues values = OrderToPanel(order);
        EXPECT_EQ(values.master_index, c.shown_index);
        EXPECT_EQ(values.mode_index, c.mode_index);
        PanelToOrder(values, OrderFormKind::Panel, order);
        EXPECT_EQ(order.master_bt, c.shown_index + 1);
        // A mode the list does not offer stays the order's mode.
        EXPECT_EQ(order.regelung, QChar(c.mode));
    }
}

// Codes without a list entry map to index -1: cooling 7 and chip temperature -1. Writing back
// leaves the order's value unchanged, and device kind 0 passes through as 0.
TEST(PanelValues, PicksWithoutChoiceKeepTheOrderValue) {
    model::TVersuchskopfDaten order = SampleOrder();
    order.bauteilart = 0;
    order.wasserkuehlung = 7;
    order.tempdioden_verwenden = -1;
    const PanelValues values = OrderToPanel(order);
    EXPECT_EQ(values.device_kind, 0);
    EXPECT_EQ(values.cooling_index, -1);
    EXPECT_EQ(values.chip_temperature_index, -1);
    PanelToOrder(values, OrderFormKind::Panel, order);
    EXPECT_EQ(order.bauteilart, 0);
    EXPECT_EQ(order.wasserkuehlung, 7);
    EXPECT_EQ(order.tempdioden_verwenden, -1);
}

// The same values go through both form kinds. Panel ignores the test number but takes the chip
// temperature index. Dialog takes the test number with surrounding spaces trimmed but ignores the
// chip temperature.
TEST(PanelValues, DialogTakesTheTestNumberButNotTheChipTemperature) {
    model::TVersuchskopfDaten order = SampleOrder();
    PanelValues values = OrderToPanel(order);
    values.test_number = QStringLiteral("  NEU-1 ");
    values.chip_temperature_index = 0;
    model::TVersuchskopfDaten panel = order;
    PanelToOrder(values, OrderFormKind::Panel, panel);
    EXPECT_EQ(panel.versuchsnr, order.versuchsnr);
    EXPECT_EQ(panel.tempdioden_verwenden, 0);
    model::TVersuchskopfDaten dialog = order;
    PanelToOrder(values, OrderFormKind::Dialog, dialog);
    EXPECT_EQ(dialog.versuchsnr, QStringLiteral("NEU-1"));
    EXPECT_EQ(dialog.tempdioden_verwenden, order.tempdioden_verwenden);
}

} // namespace
} // namespace prx::store
