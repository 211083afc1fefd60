// The power-supply count dialog and the settings of the operator actions, on a station
// installed in a temporary folder with its own settings file.

#include "ActionScripts.h"
#include "StationHome.h"
#include "bench/OperatorActions.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "bench/StationSettings.h"
#include "store/TDM412.h"
#include "veklib/IniFile.h"
#include "veklib/PasswordHash.h"
#include "veklib/Settings.h"

#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace prx::bench {
namespace {

// The value of the key in the file on disk, or "<none>".
QString IniValueOnDisk(const test::StationHome& home, const QString& section, const QString& key) {
    const std::optional<veklib::IniFile> ini = veklib::IniFile::LoadFile(home.IniPath());
    if (!ini) return QStringLiteral("<unreadable>");
    return ini->Value(section, key).value_or(QStringLiteral("<none>"));
}

// A station whose link never starts, with an unopened data module: these actions touch
// neither the controller nor the database.
class ActionHome {
public:
    // Construction follows the references: the module and the station come before the session, and
    // both come before the actions; destruction runs in reverse, and dialogs, declared first,
    // outlives the actions that hold its address.
    explicit ActionHome(const test::StationHome& home) {
        store::DatabaseConfig config;
        // Open is never called on this module; the path only keeps it inside the temporary folder.
        config.database = home.Root() + QStringLiteral("/none.fdb");
        dm_ = std::make_unique<store::TDM412>(config);
        station_ =
            std::make_unique<Station>(LoadStationSettings(), [](const QString&, const QString&) {});
        session_ = std::make_unique<OrderSession>(*station_, *dm_, home.Root());
        actions_ = std::make_unique<OperatorActions>(*station_, *session_);
        actions_->SetDialogs(&dialogs);
    }
    Station& station() { return *station_; }
    OperatorActions& actions() { return *actions_; }
    test::ScriptedDialogs dialogs;

private:
    std::unique_ptr<store::TDM412> dm_;
    std::unique_ptr<Station> station_;
    std::unique_ptr<OrderSession> session_;
    std::unique_ptr<OperatorActions> actions_;
};

struct SupplyCase {
    const char* name;
    const char* setting; // Netzteile_Konfig_Anzahl at start
    std::optional<QString> password;
    std::optional<QString> answer;
    // -1 is the count the station reports with the feature off, and it also makes the test expect
    // no dialog at all.
    int count;           // count afterwards
    const char* stored;  // the key afterwards, "<none>" when removed
    const char* prefill; // what the input box offered; nullptr: not asked
    const char* caption; // `NT_Konfig` after the display refresh; nullptr: no refresh
};

// The built-in password; the hash test below shows that a stored hash takes its place.
const QString kPassword = QStringLiteral("quillbend");

// Googletest finds this through argument-dependent lookup, so a failing case prints its name
// instead of the struct's bytes.
void PrintTo(const SupplyCase& c, std::ostream* os) {
    *os << c.name;
}

// Going by the expectations, answers outside 1 to 4 such as "5" or "-3" remove the key and give
// count 0, a non-number keeps the old value, " 1 " is accepted as 1, an unreadable setting such as
// "x" offers an empty box, and the password check is case-sensitive.
const SupplyCase kSupplyCases[] = {
    {"FourIsStored", "2", kPassword, "4", 4, "4", "2", "NT = 4"},
    {"ZeroRemovesTheKey", "2", kPassword, "0", 0, "<none>", "2", "NT = "},
    {"FiveRemovesTheKey", "2", kPassword, "5", 0, "<none>", "2", "NT = "},
    {"NegativeRemovesTheKeyButKeepsTheButton", "2", kPassword, "-3", 0, "<none>", "2", "NT = "},
    {"TextKeepsTheCount", "3", kPassword, "drei", 3, "3", "3", "NT = 3"},
    {"NotConfiguredOffersAnEmptyBox", "x", kPassword, " 1 ", 1, "1", "", "NT = 1"},
    {"WrongPasswordChangesNothing", "2", QStringLiteral("Quillbend"), "4", 2, "2", nullptr,
     nullptr},
    {"CancelledPasswordChangesNothing", "2", std::nullopt, "4", 2, "2", nullptr, nullptr},
    {"CancelledInputChangesNothing", "2", kPassword, std::nullopt, 2, "2", "2", nullptr},
    {"FeatureOffAsksNothing", "nein", kPassword, "4", -1, "nein", nullptr, nullptr},
};

class PowerSupplyActionTest : public testing::TestWithParam<SupplyCase> {
protected:
    test::StationHome home_;
};

TEST_P(PowerSupplyActionTest, Configures) {
    const SupplyCase& c = GetParam();
    home_.WriteIni(QStringLiteral("[PRX412]\r\nNetzteile_Konfig_Anzahl=") +
                   QString::fromLatin1(c.setting) + QStringLiteral("\r\nPort=1209\r\n"));
    // ASSERT ends the case if start-up refuses, before the helper loads settings from this file.
    ASSERT_TRUE(home_.Start());
    ActionHome a(home_);
    // Both answers must be scripted before the action runs.
    a.dialogs.password = c.password;
    a.dialogs.text_answer = c.answer;

    a.actions().ConfigurePowerSupplies();

    EXPECT_EQ(a.station().PowerSupplyCount(), c.count);
    EXPECT_EQ(IniValueOnDisk(home_, "PRX412", "Netzteile_Konfig_Anzahl"), c.stored);
    // The other keys of the section survive the removal.
    EXPECT_EQ(IniValueOnDisk(home_, "PRX412", "Port"), "1209");
    // The expected record ends with the offered text, so an empty prefill leaves a bare '|' at the
    // end; for a nullptr prefill the same string is built but must be absent.
    const QString input = QStringLiteral("Eingabe|Netzteilkonfiguration|Anzahl Netzteile "
                                         "verwenden (1-4)|") +
                          QString::fromLatin1(c.prefill ? c.prefill : "");
    EXPECT_EQ(a.dialogs.asked.contains(input), c.prefill != nullptr)
        << a.dialogs.asked.join('\n').toStdString();
    // QStringList::startsWith compares only the first entry, so the password prompt must come
    // before any other dialog.
    if (c.count >= 0)
        EXPECT_TRUE(a.dialogs.asked.startsWith("Passwort|Anzahl Netzteile konfigurieren?"));
    else
        EXPECT_TRUE(a.dialogs.asked.isEmpty());
    if (c.caption != nullptr) {
        const PowerSupplyButton& button = a.station().LastDisplay().power_supply_button;
        EXPECT_TRUE(button.visible);
        EXPECT_EQ(button.caption, c.caption);
    }
}

// Googletest requires the generated names to be unique and made of letters, digits and
// underscores, which the table's names are.
INSTANTIATE_TEST_SUITE_P(Cases, PowerSupplyActionTest, testing::ValuesIn(kSupplyCases),
                         [](const testing::TestParamInfo<SupplyCase>& info) {
                             return std::string(info.param.name);
                         });

// One helper serves three calls in a row, so each call starts from the count the previous one
// left.
TEST(PowerSupplyActionPassword, TheStoredHashDecidesNotTheBuiltInPassword) {
    test::StationHome home;
    home.WriteIni(QStringLiteral("[PRX412]\r\nNetzteile_Konfig_Anzahl=1\r\nServicepasswort=") +
                  veklib::MakePasswordHash(QStringLiteral("Neu-7")) + QStringLiteral("\r\n"));
    ASSERT_TRUE(home.Start());
    ActionHome a(home);
    a.dialogs.text_answer = QStringLiteral("3");

    a.dialogs.password = QStringLiteral("quillbend");
    a.actions().ConfigurePowerSupplies();
    // With a hash stored, the built-in password is refused and the count stays at the file's 1.
    EXPECT_EQ(a.station().PowerSupplyCount(), 1);

    a.dialogs.password = QStringLiteral("Neu-7");
    a.actions().ConfigurePowerSupplies();
    EXPECT_EQ(a.station().PowerSupplyCount(), 3);
    EXPECT_EQ(IniValueOnDisk(home, "PRX412", "Netzteile_Konfig_Anzahl"), "3");
    // A removed key reads as "nein" at the next start: the feature is off.
    a.dialogs.text_answer = QStringLiteral("0");
    a.actions().ConfigurePowerSupplies();
    // A fresh load from disk, not the station's count, shows the removed key read as -1, the value
    // the feature-off case also expects.
    EXPECT_EQ(LoadStationSettings().power_supply_count, -1);
}

TEST(ActionSettingsTest, ReadsTheSwitchesAndTheLastCalibrationRun) {
    test::StationHome home;
    home.WriteIni(QStringLiteral("[PRX412]\r\nDokumentieren_P=ja\r\nDokumentieren_S=nein\r\n"
                                 "Eichkurve_Start=120,5\r\nEichkurve_Inc=5\r\nEichkurve_Stop=30\r\n"
                                 "TAU_Eichkurvenbestimmung_s=2,5\r\n"
                                 "Zyklusdauer_Eichkurvenbestimmung_s=0,6\r\n"
                                 "Gatetest_Limit_IGBT=9000\r\n"));
    ASSERT_TRUE(home.Start());
    const StationSettings s = LoadStationSettings();
    EXPECT_TRUE(s.document_parameters);
    EXPECT_FALSE(s.document_prerun); // missing: written back with its default
    EXPECT_FALSE(s.document_recording);
    EXPECT_DOUBLE_EQ(s.calibration_run.start, 120.5);
    EXPECT_DOUBLE_EQ(s.calibration_run.step, 5);
    EXPECT_DOUBLE_EQ(s.calibration_run.end, 30);
    EXPECT_DOUBLE_EQ(s.calibration_run.tau_s, 2.5);
    EXPECT_DOUBLE_EQ(s.calibration_run.cycle_s, 0.6);
    EXPECT_EQ(s.command.gatetest_limit_igbt, 9000);
    EXPECT_EQ(s.import_path, home.AppFolder() + "/Import");
    // This key was not in the written file, so finding it on disk shows that loading added it.
    EXPECT_NE(IniValueOnDisk(home, "PRX412", "Dokumentieren_V"), "<none>");

    // The checks below tie the first value to the start, the fourth to tau and the fifth to the
    // cycle time.
    WriteCalibrationRunValues({140, 10, 20, 1.25, 0.5, true});
    // Values are written with two decimals and a comma, so 140 becomes "140,00".
    EXPECT_EQ(IniValueOnDisk(home, "PRX412", "Eichkurve_Start"), "140,00");
    EXPECT_EQ(IniValueOnDisk(home, "PRX412", "TAU_Eichkurvenbestimmung_s"), "1,25");
    EXPECT_DOUBLE_EQ(LoadStationSettings().calibration_run.cycle_s, 0.5);
}

} // namespace
} // namespace prx::bench
