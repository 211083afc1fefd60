/*
 * Checks that LoadCommandSettings reads its keys from the PRX412 section of Config/MERIDANT.INI in
 * a private temporary program folder, falls back to defaults for keys that are missing or not
 * numeric, and writes missing keys back to the file. The fixture prepares the folder and the
 * library paths before a test runs, WriteIni puts the file in place, and OnDisk rereads it from
 * disk afterwards to see what the load wrote.
 */
#include "link/CommandSettings.h"

#include "veklib/Codepage.h"
#include "veklib/IniFile.h"
#include "veklib/LibraryStartup.h"
#include "veklib/LibraryValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace prx::link {
namespace {

// A program folder of its own with Config/MERIDANT.INI; the common library is reset
// before and after so no other test's settings leak in.
class CommandSettingsTest : public ::testing::Test {
protected:
    CommandSettingsTest() {
        veklib::ResetLibraryForTests();
        QDir().mkpath(ConfigFolder());
        // Both paths must point into the temporary folder before LoadCommandSettings runs, so that
        // the load finds the file written by WriteIni and not one belonging to another test or
        // program.
        veklib::EditLibrary().app_path = folder_.path();
        veklib::EditLibrary().config_path = ConfigFolder();
    }
    ~CommandSettingsTest() override { veklib::ResetLibraryForTests(); }

    QString ConfigFolder() const { return folder_.path() + QStringLiteral("/Config"); }
    QString IniPath() const { return ConfigFolder() + QStringLiteral("/MERIDANT.INI"); }

    void WriteIni(const QString& text) const {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text is encoded as Windows-1252 before writing; an empty QString still leaves an
        // empty file on disk, because opening with Truncate creates it.
        file.write(veklib::ToWin1252(text));
    }
    std::optional<QString> OnDisk(const char* key) const {
        const std::optional<veklib::IniFile> ini = veklib::IniFile::LoadFile(IniPath());
        // Rereads the file on each call, so it shows what LoadCommandSettings wrote; a file that
        // fails to load gives nullopt, the same result as a missing key.
        return ini ? ini->Value(QStringLiteral("PRX412"), QString::fromLatin1(key)) : std::nullopt;
    }

    QTemporaryDir folder_;
};

TEST_F(CommandSettingsTest, ReadsTheKeysAndWritesMissingOnesWithTheirDefaults) {
    WriteIni(QStringLiteral("[PRX412]\r\n"
                            "delta_Tempregeln=3,5\r\n"
                            "Gatetest_Limit_Mosfet=-150\r\n"
                            "Durchflusskontrolleaktivnach_s=12.5\r\n"
                            "Kuehlung_bypass_ab_s=dreissig\r\n"
                            "Eichkurve_Single_Temp_Proz_offs=4\r\n"));

    // Comma and point decimals are both accepted: "3,5" gives 3.5 and "12.5" gives 12.5.
    const CommandSettings s = LoadCommandSettings();
    EXPECT_DOUBLE_EQ(s.delta_tempregeln, 3.5);
    EXPECT_EQ(s.gatetest_limit_mosfet, -150);
    EXPECT_DOUBLE_EQ(s.durchflusskontrolle_aktiv_nach_s, 12.5);
    EXPECT_EQ(s.kuehlung_bypass_ab_s, 30); // not a number: the default
    EXPECT_EQ(s.eichkurve_single_temp_proz_offs, 4);
    // The next four keys are absent from the file, so these are their default values.
    EXPECT_EQ(s.eichwerte_berechnung, 0);
    EXPECT_EQ(s.gatetest_limit_igbt, 10000);
    EXPECT_DOUBLE_EQ(s.unterstrom_nach_s, 5);
    EXPECT_EQ(s.eichkurve_tempdiff_max_obenunten, 20);

    const struct {
        const char* key;
        const char* value;
    } written[] = {{"Eichwerte_Berechnung", "0"}, {"Gatetest_Limit_IGBT", "10000"},
                   {"UnterStrom_nach_s", "5"},    {"Eichkurve_Tempdiff_max_Obenunten", "20"},
                   {"delta_Tempregeln", "3,5"},   {"Gatetest_Limit_Mosfet", "-150"}};
    // Absent keys now appear with their default text, and keys already present keep their text as
    // written, so "3,5" stays "3,5" rather than being rewritten with a point.
    for (const auto& w : written)
        EXPECT_EQ(OnDisk(w.key), QString::fromLatin1(w.value)) << w.key;
}

TEST_F(CommandSettingsTest, EmptyFileGivesTheDefaultsOfTheStation) {
    WriteIni(QString());
    const CommandSettings s = LoadCommandSettings();
    const CommandSettings defaults;
    EXPECT_EQ(s.kuehlung_bypass_ab_s, 30);
    EXPECT_DOUBLE_EQ(s.delta_tempregeln, 2.5);
    EXPECT_EQ(s.gatetest_limit_mosfet, -200);
    EXPECT_DOUBLE_EQ(s.durchflusskontrolle_aktiv_nach_s, 10);
    EXPECT_EQ(s.eichkurve_single_temp_proz_offs, defaults.eichkurve_single_temp_proz_offs);
    // A default written to disk uses a decimal comma: 2.5 is stored as "2,5".
    EXPECT_EQ(OnDisk("delta_Tempregeln"), QStringLiteral("2,5"));
    EXPECT_EQ(OnDisk("Kuehlung_bypass_ab_s"), QStringLiteral("30"));
}

} // namespace
} // namespace prx::link
