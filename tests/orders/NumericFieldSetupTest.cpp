/*
 * Checks how numeric order fields get their setup. BuiltInSetup gives per-field defaults for a
 * form kind. ReadNumericFieldSetup overlays the settings section of that field and writes any
 * missing keys back with the built-in values. ReadOrderSettings reads the load ranges, panel width
 * and mode names the same way. SettingsHome provides a settings file, empty or with given content,
 * and KeyOnDisk reads back what ended up in it.
 */
#include "orders/OrderField.h"

#include "OrderTestSupport.h"
#include "orders/OrderSettings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace prx::store {
namespace {

using test::SettingsHome;

// Reads the panel variant of a field through the settings.
NumericFieldSetup ReadPanelField(OrderField field) {
    return ReadNumericFieldSetup(BuiltInSetup(field, OrderFormKind::Panel));
}

// The display format is a leading comma, a digit pattern with one 0 per decimal, and the unit. The
// hint gives "min - max" with comma decimals and the unit. The cycle count has no unit, so its
// format is just ",0" and its hint has bare numbers.
TEST(NumericFieldSetup, BuiltInFormatsGiveUnitFormatAndHint) {
    struct Case {
        OrderField field;
        const char* unit;
        const char* format;
        const char* hint;
    };
    const Case cases[] = {
        {OrderField::Lastdauer1, "s", ",0.0 s", "0,5 s - 300,0 s"},
        {OrderField::Laststrom2, "A", ",0 A", "20 A - 300 A"},
        {OrderField::OtTc, "°C;", ",0.0 °C;", "0,1 °C - 250,0 °C"},
        {OrderField::OtVfProz, "%", ",0.0 %", "0,1 % - 50,0 %"},
        {OrderField::DurchflussBtMin, "l/min", ",0.0 l/min", "2,0 l/min - 36,0 l/min"},
        {OrderField::MesspunktMAnfang, "µs", ",0 µs", "10 µs - 500 µs"},
        {OrderField::Gesamtzykluszahl, "", ",0", "1 - 2000000"},
    };
    for (const Case& c : cases) {
        const NumericFieldSetup setup = BuiltInSetup(c.field, OrderFormKind::Panel);
        SCOPED_TRACE(setup.name.toStdString());
        EXPECT_EQ(setup.unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(setup.display_format, QString::fromUtf8(c.format));
        EXPECT_EQ(setup.hint, QString::fromUtf8(c.hint));
    }
}

// With no settings present, every missing key is written. Fractions are written with a comma
// ("0,5", "0,6") and whole values without decimals ("300"). Keys are the field's prefix plus _Max,
// _Min, _Default, _NkStellen and _Einheit.
TEST(NumericFieldSetup, MissingKeysAreWrittenWithTheBuiltInValues) {
    SettingsHome home;
    const NumericFieldSetup setup = ReadPanelField(OrderField::Lastdauer1);
    EXPECT_DOUBLE_EQ(setup.minimum, 0.5);
    EXPECT_DOUBLE_EQ(setup.maximum, 300);
    EXPECT_DOUBLE_EQ(setup.value, 0.6);
    const QString section = QStringLiteral("EINGABEN");
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdLastdauer_S1_Max")), QStringLiteral("300"));
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdLastdauer_S1_Min")), QStringLiteral("0,5"));
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdLastdauer_S1_Default")),
              QStringLiteral("0,6"));
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdLastdauer_S1_NkStellen")),
              QStringLiteral("1"));
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdLastdauer_S1_Einheit")),
              QStringLiteral("s"));

    // The whole-number field has limits and an initial value only.
    const NumericFieldSetup cycles = ReadPanelField(OrderField::Gesamtzykluszahl);
    EXPECT_DOUBLE_EQ(cycles.maximum, 2000000);
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdGesamtzykluszahl_Max")),
              QStringLiteral("2000000"));
    EXPECT_EQ(home.KeyOnDisk(section, QStringLiteral("EdGesamtzykluszahl_Default")),
              QStringLiteral("5000"));
    EXPECT_TRUE(home.KeyOnDisk(section, QStringLiteral("EdGesamtzykluszahl_NkStellen")).isNull());
    EXPECT_TRUE(home.KeyOnDisk(section, QStringLiteral("EdGesamtzykluszahl_Einheit")).isNull());
}

// Each row overrides a few keys. NkStellen=2 adds a decimal to the format, hint and shown text. A
// unit given with blanks is trimmed to "kA". A minimum may use a comma ("5,5") and a default a dot
// ("7.26"). The shown text rounds 7.26 to one decimal, giving "7,3 mA". Unset keys keep their
// built-in values, such as the 1000 mA maximum.
TEST(NumericFieldSetup, SettingsReplaceLimitsDecimalsAndUnit) {
    struct Case {
        const char* ini; // lines of section Eingaben
        OrderField field;
        double minimum;
        double maximum;
        double value;
        const char* format;
        const char* hint;
        const char* shown;
    };
    const Case cases[] = {
        {"EdOT_Tc_NkStellen=2", OrderField::OtTc, 0.1, 250, 160, ",0.00 °C;", "0,10 °C - 250,00 °C",
         "160,00 °C"},
        {"EdLaststrom_s1_Max=250\r\nEdLaststrom_s1_Einheit=  kA  ", OrderField::Laststrom1, 20, 250,
         20, ",0 kA", "20 kA - 250 kA", "20 kA"},
        {"EdMessstrom_Min=5,5\r\nEdMessstrom_Default=7.26\r\nEdMessstrom_NkStellen=1",
         OrderField::Messstrom, 5.5, 1000, 7.26, ",0.0 mA", "5,5 mA - 1000,0 mA", "7,3 mA"},
        // Limits the wrong way round still give a usable range.
        {"EdEpsilonDtVM_Min=10\r\nEdEpsilonDtVM_Max=1", OrderField::EpsilonDtVM, 1, 10, 2, ",0 °C",
         "1 °C - 10 °C", "2 °C"},
        // Unreadable numbers fall back to the built-in values.
        {"EdOT_DeltaI_Max=viel\r\nEdOT_DeltaI_NkStellen=-3", OrderField::OtDeltaI, 1, 1000, 1,
         ",0 %", "1 % - 1000 %", "1 %"},
        {"EdGesamtzykluszahl_Max=100000\r\nEdGesamtzykluszahl_Default=2500",
         OrderField::Gesamtzykluszahl, 1, 100000, 2500, ",0", "1 - 100000", "2500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // Wraps the row's lines in an [Eingaben] section, with CRLF line ends as the file uses
        // them.
        SettingsHome home(QStringLiteral("[Eingaben]\r\n") + QString::fromUtf8(c.ini) +
                          QStringLiteral("\r\n"));
        const NumericFieldSetup setup = ReadPanelField(c.field);
        EXPECT_DOUBLE_EQ(setup.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(setup.maximum, c.maximum);
        EXPECT_DOUBLE_EQ(setup.value, c.value);
        EXPECT_EQ(setup.display_format, QString::fromUtf8(c.format));
        EXPECT_EQ(setup.hint, QString::fromUtf8(c.hint));
        // DisplayText formats a value with the field's decimals and unit.
        EXPECT_EQ(setup.DisplayText(setup.value), QString::fromUtf8(c.shown));
    }
}

// Laststrom2 on the dialog reads the _s2 key. Zuheizen1 reads "_s1" on the panel but "_1" on the
// dialog, so one field can have a different key per form kind.
TEST(NumericFieldSetup, DialogAndPanelShareTheKeysOfTheSameName) {
    SettingsHome home(QStringLiteral("[Eingaben]\r\nEdLaststrom_s2_Max=222\r\n"
                                     "edZuheizen_s1_Max=50\r\nedZuheizen_1_Max=60\r\n"));
    EXPECT_DOUBLE_EQ(
        ReadNumericFieldSetup(BuiltInSetup(OrderField::Laststrom2, OrderFormKind::Dialog)).maximum,
        222);
    EXPECT_DOUBLE_EQ(
        ReadNumericFieldSetup(BuiltInSetup(OrderField::Zuheizen1, OrderFormKind::Panel)).maximum,
        50);
    EXPECT_DOUBLE_EQ(
        ReadNumericFieldSetup(BuiltInSetup(OrderField::Zuheizen1, OrderFormKind::Dialog)).maximum,
        60);
}

// The first block starts from empty settings. It checks the built-in values and that they were
// written into the PRX412, REGULIERUNGSMODUS and SCREEN_POS sections. ModeListEntries puts each
// name behind its letter A to D and " - ".
TEST(OrderSettings, ReadsRangesAndModeNames) {
    {
        SettingsHome home;
        const OrderSettings settings = ReadOrderSettings();
        EXPECT_DOUBLE_EQ(settings.lastpause_max_s, 2);
        EXPECT_DOUBLE_EQ(settings.lastdauer_min_s, 0.5);
        EXPECT_EQ(settings.history_panel_width, 700);
        EXPECT_EQ(ModeListEntries(settings.mode_names),
                  (QStringList{QStringLiteral("A - Konstante Parameter"),
                               QStringLiteral("B - tVM Regelung Vorlauf"),
                               QStringLiteral("C - tVM Regelung immer"),
                               QStringLiteral("D - Gatespannung je Prüfling")}));
        EXPECT_EQ(home.KeyOnDisk(QStringLiteral("PRX412"), QStringLiteral("Lastpause_Min_s")),
                  QStringLiteral("0,1"));
        EXPECT_EQ(home.KeyOnDisk(QStringLiteral("REGULIERUNGSMODUS"), QStringLiteral("Modus_D")),
                  QStringLiteral("Gatespannung je Prüfling"));
        EXPECT_EQ(
            home.KeyOnDisk(QStringLiteral("SCREEN_POS"), QStringLiteral("Panel_Historie_width")),
            QStringLiteral("700"));
    }
    // Overriding only Modus_B changes just entry 1; the list still has four entries, and the other
    // values fall back to their defaults.
    SettingsHome home(QStringLiteral("[PRX412]\r\nLastdauer_Min_s=0,25\r\nLastpause_Max_s=5\r\n"
                                     "[Regulierungsmodus]\r\nModus_B=Vorlauf geregelt\r\n"));
    const OrderSettings settings = ReadOrderSettings();
    EXPECT_DOUBLE_EQ(settings.lastdauer_min_s, 0.25);
    EXPECT_DOUBLE_EQ(settings.lastpause_max_s, 5);
    const QStringList entries = ModeListEntries(settings.mode_names);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[1], QStringLiteral("B - Vorlauf geregelt"));
}

} // namespace
} // namespace prx::store
