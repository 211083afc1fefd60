/*
 * Checks the order rules, which turn a form's field values into the state it shows.
 * ApplyPanelRules takes a PanelRuleInput holding the kind, per-field ranges, values, settings and
 * focused field. It returns a PanelState with corrected values, ranges, hints, enabling flags and
 * gate-column behaviour. SnapLoadTime, ForceModeForDeviceKind, ApplyGridCommand and CheckNewOrder
 * are also tested on their own. BuiltInInput builds the common starting input from OrderFields.
 */
#include "orders/OrderRules.h"

#include "veklib/NumericFieldSetup.h"

#include <gtest/gtest.h>

namespace prx::store {
namespace {

using F = OrderField;

// Rule input as a freshly configured window has it: built-in limits, an IGBT in mode A.
PanelRuleInput BuiltInInput(OrderFormKind kind) {
    PanelRuleInput input;
    input.kind = kind;
    // Copies each field's built-in limits and value into the slot FieldIndex gives it.
    for (const OrderFieldInfo& info : OrderFields()) {
        const size_t i = static_cast<size_t>(FieldIndex(info.field));
        input.ranges[i] = {info.minimum, info.maximum};
        input.values.numbers[i] = info.value;
    }
    input.values.device_kind = 2;
    input.values.mode_index = 0;
    return input;
}

// SnapLoadTime takes the value to the nearest whole millisecond and, if that is off the 5 ms grid,
// raises it to the next step. Examples: 0.612 gives 612 ms, snapped to 615; 12.3456 gives 12346
// ms, snapped to 12350. A value already on the grid comes back unchanged, so 1.0004 keeps its
// fraction. The result never exceeds the maximum: with a maximum of 299.997, the last step below
// it is 299.995.
TEST(SnapLoadTime, KeepsLoadTimesOnTheFiveMillisecondGrid) {
    struct Case {
        double seconds;
        double maximum;
        double expected;
    };
    const Case cases[] = {
        {0.612, 300, 0.615},         // raised to the next step
        {0.615, 300, 0.615},         // on the grid already
        {0.6, 300, 0.6},             //
        {0.0, 300, 0.0},             // no load on that string
        {0.001, 300, 0.005},         //
        {1.0004, 300, 1.0004},       // whole milliseconds decide
        {299.998, 300, 300.0},       // up to a maximum on the grid
        {299.998, 299.997, 299.995}, // a maximum off the grid: the last step below it
        {12.3456, 300, 12.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " max " << c.maximum);
        EXPECT_DOUBLE_EQ(SnapLoadTime(c.seconds, c.maximum), c.expected);
    }
}

// On the panel, a load time is snapped, raised to lastdauer_min unless it is zero, and capped at
// the maximum. 0.001 snaps to 0.005 and is then raised to 0.5; 301 drops to 300. The range always
// starts at 0, since 0 means no load.
TEST(ApplyPanelRules, PanelCorrectsLoadTimesAndSetsTheirRange) {
    struct Case {
        double load;
        double lastdauer_min;
        double expected;
    };
    const Case cases[] = {
        {0.612, 0.5, 0.615}, {0.2, 0.5, 0.5}, {0.0, 0.5, 0.0},
        {0.001, 0.5, 0.5},   {301, 0.5, 300}, {0.2, 0.1, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.load << " min " << c.lastdauer_min);
        PanelRuleInput input = BuiltInInput(OrderFormKind::Panel);
        input.settings.lastdauer_min_s = c.lastdauer_min;
        input.values[F::Lastdauer2] = c.load;
        const PanelState state = ApplyPanelRules(input);
        EXPECT_DOUBLE_EQ(state.values[F::Lastdauer2], c.expected);
        ASSERT_TRUE(state.Range(F::Lastdauer2));
        EXPECT_EQ(*state.Range(F::Lastdauer2), (FieldRange{0, 300}));
    }
    const PanelState state = ApplyPanelRules(BuiltInInput(OrderFormKind::Panel));
    // The hint lists zero as an option before the min - max span.
    EXPECT_EQ(state.Hint(F::Lastdauer1), QStringLiteral("0s oder 0,5s - 300,0s"));
}

// Pauses above lastpause_max are clamped to it, and zero stays. Every pause range becomes {0,
// lastpause_max}, with the hint showing zero or lastpause_min up to lastpause_max.
TEST(ApplyPanelRules, PanelLimitsPausesToTheLongestPause) {
    PanelRuleInput input = BuiltInInput(OrderFormKind::Panel);
    input.settings.lastpause_min_s = 0.2;
    input.settings.lastpause_max_s = 1.5;
    input.values[F::Lastpause1] = 5;
    input.values[F::Lastpause2] = 0;
    input.values[F::Lastpause3] = 0.05; // below the smallest pause: only the hint tells
    const PanelState state = ApplyPanelRules(input);
    EXPECT_DOUBLE_EQ(state.values[F::Lastpause1], 1.5);
    EXPECT_DOUBLE_EQ(state.values[F::Lastpause2], 0);
    EXPECT_DOUBLE_EQ(state.values[F::Lastpause3], 0.05);
    for (int s = 1; s <= 3; ++s) {
        ASSERT_TRUE(state.Range(LastpauseField(s)));
        EXPECT_EQ(*state.Range(LastpauseField(s)), (FieldRange{0, 1.5}));
        EXPECT_EQ(state.Hint(LastpauseField(s)), QStringLiteral("0s oder 0,2s - 1,5s"));
    }
}

// The dialog applies neither correction and sets no range for any field.
TEST(ApplyPanelRules, DialogLeavesLoadTimesAndPausesAlone) {
    PanelRuleInput input = BuiltInInput(OrderFormKind::Dialog);
    input.values[F::Lastdauer1] = 0.612;
    input.values[F::Lastpause1] = 5;
    const PanelState state = ApplyPanelRules(input);
    EXPECT_DOUBLE_EQ(state.values[F::Lastdauer1], 0.612);
    EXPECT_DOUBLE_EQ(state.values[F::Lastpause1], 5);
    for (const auto& range : state.ranges)
        EXPECT_FALSE(range);
}

// The regulation fields are enabled only in modes B and C (1 and 2) for kinds other than 1. The
// gate fields are enabled for every kind except 1, even without a mode (-1). Laststrom1 is checked
// as a field that is enabled in every case.
TEST(ApplyPanelRules, EnablingFollowsDeviceKindAndMode) {
    struct Case {
        int kind;
        int mode;        // 0..3 = A..D
        bool regulation; // gate min/max/step, epsilon, master device
        bool gate;       // master gate voltage and the gate limits
    };
    const Case cases[] = {
        {2, 0, false, true},  {2, 1, true, true},   {3, 2, true, true},   {2, 3, false, true},
        {1, 0, false, false}, {1, 1, false, false}, {1, 2, false, false}, {3, -1, false, true},
    };
    for (OrderFormKind kind : {OrderFormKind::Panel, OrderFormKind::Dialog}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << c.kind << " mode " << c.mode
                         << (kind == OrderFormKind::Panel ? " panel" : " dialog"));
            PanelRuleInput input = BuiltInInput(kind);
            input.values.device_kind = c.kind;
            input.values.mode_index = c.mode;
            const PanelState state = ApplyPanelRules(input);
            for (F f :
                 {F::GatespannungMin, F::GatespannungMax, F::GatespannungStep, F::EpsilonDtVM})
                EXPECT_EQ(state.Enabled(f), c.regulation) << FieldName(f, kind).toStdString();
            EXPECT_EQ(state.master_enabled, c.regulation);
            for (F f : {F::GatespannungMaster, F::OtIGate, F::UtVGate, F::OtVGate})
                EXPECT_EQ(state.Enabled(f), c.gate) << FieldName(f, kind).toStdString();
            EXPECT_TRUE(state.Enabled(F::Laststrom1));
            // Only the dialog closes the mode list for diodes; only the panel hides the
            // gate-voltage curves.
            EXPECT_EQ(state.mode_enabled, kind == OrderFormKind::Panel || c.kind != 1);
            EXPECT_EQ(state.hide_gate_voltage_curves, kind == OrderFormKind::Panel && c.kind == 1);
        }
    }
}

// The three heating fields are enabled exactly when heating_on is set.
TEST(ApplyPanelRules, HeatingFieldsFollowTheirSwitch) {
    for (bool on : {false, true}) {
        PanelRuleInput input = BuiltInInput(OrderFormKind::Panel);
        input.values.heating_on = on;
        const PanelState state = ApplyPanelRules(input);
        for (int s = 1; s <= 3; ++s)
            EXPECT_EQ(state.Enabled(ZuheizenField(s)), on);
    }
}

// A pair holding 12 and 8.5 is swapped so the low field is smaller, unless the focus is in either
// field of that pair. Focus on an unrelated field such as Messstrom does not stop the swap. The
// flow pair DurchflussBtMin/Max is never swapped. Mode B is chosen because the enabling test shows
// the regulation fields enabled there.
TEST(ApplyPanelRules, PairsArePutInOrderOnceTheOperatorLeftBothFields) {
    struct Case {
        F low;
        F high;
        std::optional<F> focused;
        bool exchanged;
    };
    const Case cases[] = {
        {F::GatespannungMin, F::GatespannungMax, std::nullopt, true},
        {F::GatespannungMin, F::GatespannungMax, F::GatespannungMin, false},
        {F::GatespannungMin, F::GatespannungMax, F::GatespannungMax, false},
        {F::GatespannungMin, F::GatespannungMax, F::Messstrom, true},
        {F::UtVGate, F::OtVGate, std::nullopt, true},
        {F::UtVGate, F::OtVGate, F::OtVGate, false},
        {F::DurchflussMin, F::DurchflussMax, std::nullopt, true},
        {F::DurchflussBtMin, F::DurchflussBtMax, std::nullopt, false}, // never exchanged
    };
    for (OrderFormKind kind : {OrderFormKind::Panel, OrderFormKind::Dialog}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(FieldName(c.low, kind).toStdString());
            PanelRuleInput input = BuiltInInput(kind);
            input.values.mode_index = 1;
            input.values[c.low] = 12;
            input.values[c.high] = 8.5;
            input.focused = c.focused;
            const PanelState state = ApplyPanelRules(input);
            EXPECT_DOUBLE_EQ(state.values[c.low], c.exchanged ? 8.5 : 12);
            EXPECT_DOUBLE_EQ(state.values[c.high], c.exchanged ? 12 : 8.5);
        }
    }
    // Pairs in order stay as they are.
    PanelRuleInput input = BuiltInInput(OrderFormKind::Panel);
    input.values[F::GatespannungMin] = 8500;
    input.values[F::GatespannungMax] = 12000;
    const PanelState state = ApplyPanelRules(input);
    EXPECT_DOUBLE_EQ(state.values[F::GatespannungMin], 8500);
    EXPECT_DOUBLE_EQ(state.values[F::GatespannungMax], 12000);
}

// Only mode D (3) makes the gate column editable. In mode A every row takes the master gate
// voltage, rounded: 11999.6 becomes 12000. Modes B, C and -1 leave the rows as they were.
TEST(ApplyPanelRules, GateVoltageColumnFollowsTheMode) {
    struct Case {
        int mode;
        bool editable;
        bool all_master;
    };
    const Case cases[] = {{0, false, true},
                          {1, false, false},
                          {2, false, false},
                          {3, true, false},
                          {-1, false, false}};
    for (OrderFormKind kind : {OrderFormKind::Panel, OrderFormKind::Dialog}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode);
            PanelRuleInput input = BuiltInInput(kind);
            input.values.mode_index = c.mode;
            input.values[F::GatespannungMaster] = 11999.6;
            for (int p = 1; p <= model::kPositionCount; ++p)
                input.values.Row(p).gate_voltage = 9000 + p;
            const PanelState state = ApplyPanelRules(input);
            EXPECT_EQ(state.gate_column_editable, c.editable);
            for (int p = 1; p <= model::kPositionCount; ++p)
                EXPECT_EQ(state.values.Row(p).gate_voltage, c.all_master ? 12000 : 9000 + p);
        }
    }
}

// Kind 1 forces any mode from 0 to 3 to 0. Other kinds, and a mode of -1, stay unchanged.
TEST(ForceModeForDeviceKind, DiodeFallsBackToModeA) {
    struct Case {
        int kind;
        int mode;
        int expected;
    };
    const Case cases[] = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0},  {1, 0, 0},
                          {2, 2, 2}, {3, 3, 3}, {1, -1, -1}};
    for (const Case& c : cases) {
        PanelValues values;
        values.device_kind = c.kind;
        values.mode_index = c.mode;
        ForceModeForDeviceKind(values);
        EXPECT_EQ(values.mode_index, c.expected) << "kind " << c.kind << " mode " << c.mode;
    }
}

// String 2 covers positions 13 to 24, passed to each expectation as rows 1 to 12; all other
// positions must stay untouched. The start rows are occupied at every fifth position, with channel
// p+100 and gate voltage 9000+p.
TEST(ApplyGridCommand, ActsOnTheTwelveRowsOfOneString) {
    PanelValues start;
    for (int p = 1; p <= model::kPositionCount; ++p)
        start.Row(p) = {p % 5 == 0, p + 100, 9000 + p};
    struct Case {
        GridCommand command;
        std::function<PositionRow(int row, const PositionRow& before)> expected;
    };
    const Case cases[] = {
        {GridCommand::AllOn,
         [](int, PositionRow r) {
             r.occupied = true;
             return r;
         }},
        {GridCommand::AllOff,
         [](int, PositionRow r) {
             r.occupied = false;
             return r;
         }},
        {GridCommand::OnePerHeatSink,
         [](int row, PositionRow r) {
             r.occupied = row % 2 == 0;
             return r;
         }},
        {GridCommand::AllLikeFirst,
         [](int, const PositionRow&) {
             return PositionRow{false, 13 + 100, 9000 + 13};
         }},
        {GridCommand::DefaultChannels,
         [](int row, PositionRow r) {
             r.channel = 12 + row;
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        PanelValues values = start;
        ApplyGridCommand(c.command, 2, values);
        for (int p = 1; p <= model::kPositionCount; ++p) {
            const bool in_string_2 = p >= 13 && p <= 24;
            const PositionRow expected =
                in_string_2 ? c.expected(p - 12, start.Row(p)) : start.Row(p);
            EXPECT_EQ(values.Row(p), expected) << "position " << p;
        }
    }
}

// CheckNewOrder returns no message for an acceptable number. A blank or whitespace-only number, or
// no occupied positions, gives the incomplete message. Existing numbers are matched after trimming
// and without regard to case, including umlauts and ß. Only exact matches count, so "PRX-0011" is
// accepted as new.
TEST(CheckNewOrder, RefusesMissingAndExistingTestNumbers) {
    const QStringList existing = {QStringLiteral("PRX-001"), QStringLiteral("Abc-7"),
                                  QStringLiteral("Größe-1")};
    const QString incomplete = QStringLiteral("Versuchsnr. oder Bauteilbelegung\rnicht angegeben");
    const QString exists = QStringLiteral("Versuchsnr. existiert bereits");
    struct Case {
        const char* number;
        bool occupied;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"", true, incomplete},
        {"    ", true, incomplete}, // blanks are no number, positions or not
        {"NEU-1", false, incomplete},
        {"", false, incomplete},
        {"prx-001", true, exists},
        {"ABC-7", true, exists},
        {" abc-7 ", true, exists},
        {"größe-1", true, exists},
        {"GRÖßE-1", true, exists},
        {"PRX-0011", true, std::nullopt},
        {"NEU-1", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(CheckNewOrder(QString::fromUtf8(c.number), c.occupied, existing), c.expected);
    }
}

} // namespace
} // namespace prx::store
