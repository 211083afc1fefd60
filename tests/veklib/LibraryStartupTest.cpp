/*
 * Tests the library start-up inside a temporary station folder. station.Start() runs a start whose
 * dialogs record questions, start-up errors and info boxes and give a preset answer. A start reads
 * or creates the settings file, writes back library defaults and creates the program folders. It
 * fills the variable table and accessors such as Datapath() and Library(). It refuses to run for a
 * desktop folder, a bad program name, an unreadable file or another running instance.
 * ResetLibraryForTests() clears library state before a second start in the same test.
 */
#include "StationFolder.h"
#include "veklib/IniFile.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"
#include "veklib/SingleInstanceLock.h"
#include "veklib/TextToolkit.h"
#include "veklib/VariableTable.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "common/TestSupport.h"

namespace prx::veklib {
namespace {

using prx::test::S;

// The question asked when no settings file exists. With the Abort answer it also becomes the start
// result's message.
const QString kMissingIni = S("INI-File nicht gefunden. Programm wird beendet.");

// One expected entry in the written settings file, looked up by section and key.
struct KeyValue {
    const char* section;
    const char* key;
    QString value; // "@APP" and "@VEKSOFT" stand for the folders
};

// With no settings file and the dialogs' default answer, the start must ask one question, go on,
// and write every library key with its default value.
TEST(LibraryStartup, FirstStartWithIgnoreWritesEveryLibraryKey) {
    test::StationFolder station;
    const StartupResult result = station.Start();
    ASSERT_TRUE(result.proceed) << result.message.toStdString();
    EXPECT_EQ(station.dialogs.questions, QStringList{kMissingIni});
    EXPECT_TRUE(station.dialogs.startup_errors.isEmpty());
    EXPECT_TRUE(station.dialogs.info_boxes.isEmpty());

    // The data folders sit under the station's program folder, while the common files sit under a
    // veksoft folder in the root.
    const QString app = station.AppFolder();
    const QString veksoft = station.Root() + S("/veksoft");
    const std::vector<KeyValue> expected = {
        {"PATH", "Datapath", app + S("/Data")},
        {"PATH", "Exportpath", app + S("/Export")},
        {"PATH", "CommonfilePath", veksoft + S("/Gemeinsame Dateien")},
        {"PATH", "CommonAppPath", veksoft + S("/Gemeinsame Dateien/PRX412")},
        {"PATH", "Reportspath", app + S("/Reports")},
        {"PATH", "Scriptspath", app + S("/Scripts")},
        {"PATH", "Temppath", app + S("/Temp")},
        {"PATH", "Defaultspath", app + S("/Defaults")},
        {"PATH", "Resourcepath", app + S("/Resource")},
        {"PATH", "Ramdiskpath", app + S("/Data")},
        {"PATH", "Archivpath", app + S("/Archiv")},
        {"PATH", "Screenshots", app + S("/Screenshots")},
        {"PROGRAMM", "DebugModus", S("false")},
        {"PROGRAMM", "DebugSQL", S("false")},
        {"PROGRAMM", "COM_Logging", S("true")},
        {"PROGRAMM", "Default_NKStellen", S("4")},
        {"PROGRAMM", "Fullscreen", S("true")},
        {"PROGRAMM", "Screen_Height_Max", S("1080")},
        {"PROGRAMM", "Screen_Width_Max", S("1920")},
        {"PROGRAMM", "CSV_Kommazeichen_Wert", S("44")},
        {"PROGRAMM", "CSV_Trennzeichen_Wert", S("59")},
        {"PROGRAMM", "CSV_Dateierweiterung", S("csv")},
        {"PROGRAMM", "MyDatetimeFormat", S("DD.MM.YYYY hh:mm:ss")},
        {"PROGRAMM", "Testmodus", S("false")},
        {"PROGRAMM", "UseExterneProgramme", S("false")},
        {"PROGRAMM", "KundenProgrammHeader", S("_")},
        {"PROGRAMM", "Projekt", S("_")},
        {"PROGRAMM", "Hintdauer", S("5000")},
        {"PROGRAMM", "Localized_Boolean", S("true")},
        {"STRING_CONSTANTS", "fail_String", S("fail")},
        {"STRING_CONSTANTS", "Pass_String", S("pass")},
        {"STRING_CONSTANTS", "Inaktiv_String", S("inaktiv")},
        {"STRING_CONSTANTS", "Aktiv_String", S("aktiv")},
        {"STRING_CONSTANTS", "False_String", S("false")},
        {"STRING_CONSTANTS", "True_String", S("true")},
        {"STRING_CONSTANTS", "Falsch_String", S("nein")},
        {"STRING_CONSTANTS", "Wahr_String", S("ja")},
        {"STRING_CONSTANTS", "aus_String", S("aus")},
        {"STRING_CONSTANTS", "ein_String", S("ein")},
    };
    const std::optional<IniFile> ini = IniFile::LoadFile(station.IniPath());
    ASSERT_TRUE(ini.has_value());
    // Exactly these three sections are expected, in this order, so no external programs section is
    // written while UseExterneProgramme is false.
    EXPECT_EQ(ini->SectionNames(), (QStringList{S("PATH"), S("PROGRAMM"), S("STRING_CONSTANTS")}));
    for (const KeyValue& kv : expected) {
        EXPECT_EQ(ini->Value(QLatin1String(kv.section), QLatin1String(kv.key)), kv.value)
            << kv.section << "." << kv.key;
    }
    // Empty defaults are not written back.
    EXPECT_FALSE(ini->Value(S("PROGRAMM"), S("Version")).has_value());
    EXPECT_FALSE(ini->Value(S("PROGRAMM"), S("OemLogo")).has_value());

    // Each of these folders must exist on disk once the start ends.
    for (const QString& folder :
         {Datapath(), Exportpath(), CommonAppPath(), Temppath(), Archivpath(), Screenshots()})
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(AppName(), S("PRX412"));
    EXPECT_EQ(VEKSOFTPath(), veksoft);
    EXPECT_EQ(Library().program_title, S("PRX412 (build 0.1.0 meridant elektronik)"));
    EXPECT_TRUE(Library().localized_boolean);
    EXPECT_EQ(BooleanText(true), S("ja"));
    // Values read during the start stay available through Library() and the accessors after the
    // settings are released.
    EXPECT_FALSE(SettingsLoaded()); // released at the end of the start-up
    EXPECT_EQ(ExpandVariables(S("$COMMONAPPPATH")), CommonAppPath());
    // PROGRAMM.AppName holds the program file's path in lower case, not the upper-case name that
    // AppName() returns.
    EXPECT_EQ(Variables().Find(S("PROGRAMM.AppName"))->value.toString(), app + S("/prx412"));
    EXPECT_EQ(Variables().Find(S("USER.Profil"))->value.toString(), S("STANDARD"));

    // A second start asks nothing and changes nothing.
    const QByteArray first_file = test::ReadBytes(station.IniPath());
    // Clears library state so the second start begins afresh. The question count must stay at one
    // and the file bytes must stay identical.
    ResetLibraryForTests();
    ASSERT_TRUE(station.Start().proceed);
    EXPECT_EQ(station.dialogs.questions.size(), 1);
    EXPECT_EQ(test::ReadBytes(station.IniPath()), first_file);
}

// With Abort, the start returns the question as its message and leaves behind neither a settings
// file nor the Data folder.
TEST(LibraryStartup, MissingIniWithAbortEndsWithoutWritingAnything) {
    test::StationFolder station;
    station.dialogs.answer = AbortIgnoreChoice::Abort;
    const StartupResult result = station.Start();
    EXPECT_FALSE(result.proceed);
    EXPECT_EQ(result.message, kMissingIni);
    EXPECT_EQ(station.dialogs.questions, QStringList{kMissingIni});
    EXPECT_FALSE(QFileInfo::exists(station.IniPath()));
    EXPECT_FALSE(QFileInfo::exists(station.AppFolder() + S("/Data")));
}

TEST(LibraryStartup, RefusesAProgramFolderOnTheDesktop) {
    struct Case {
        const char* station;
        bool runs;
    };
    // The cases expect Desktop to be matched by case anywhere in a folder name. Lower-case desktop
    // runs, while MyDesktopTools, which only contains it, is refused.
    for (const Case c : {Case{"Desktop/station", false}, Case{"desktop/station", true},
                         Case{"MyDesktopTools", false}}) {
        SCOPED_TRACE(c.station);
        test::StationFolder station(S(c.station));
        const StartupResult result = station.Start();
        EXPECT_EQ(result.proceed, c.runs);
        if (!c.runs) {
            EXPECT_EQ(station.dialogs.startup_errors,
                      QStringList{S("Startpfad (Desktop) nicht erlaubt")});
            // A refused start must not create the settings file in the config folder.
            EXPECT_FALSE(QFileInfo::exists(station.ConfigFolder() + S("/MERIDANT.INI")));
        }
    }
}

// Values written as ja, nein or 1 are read as booleans. The codes 46 and 9 become the separators
// '.' and tab, the CSV extension gains a leading dot, and KundenProgrammHeader also fills
// PROGRAMM.KundenInfo.
TEST(LibraryStartup, SettingsOfAnExistingStationTakeEffect) {
    test::StationFolder station;
    station.WriteIni(S("[PROGRAMM]\r\nCSV_Kommazeichen_Wert=46\r\nCSV_Trennzeichen_Wert=9\r\n"
                       "COM_Logging=nein\r\nTestmodus=ja\r\nDebugModus=1\r\n"
                       "Localized_Boolean=false\r\nKundenProgrammHeader=Kunde A\r\n"
                       "CSV_Dateierweiterung=txt\r\n"));
    ASSERT_TRUE(station.Start().proceed);
    EXPECT_TRUE(station.dialogs.questions.isEmpty());
    EXPECT_EQ(DecimalSeparator(), QChar(u'.'));
    EXPECT_EQ(ListSeparator(), QChar(u'\t'));
    EXPECT_FALSE(Library().com_logging);
    EXPECT_TRUE(Library().test_mode);
    EXPECT_TRUE(Library().debug_mode);
    EXPECT_FALSE(Library().localized_boolean);
    EXPECT_EQ(Library().customer_text, S("Kunde A"));
    EXPECT_EQ(Library().csv_extension, S(".txt"));
    EXPECT_EQ(Variables().Find(S("PROGRAMM.KundenInfo"))->value.toString(), S("Kunde A"));
}

// Default program entries are added only when UseExterneProgramme is on and the section is
// missing. An existing section is kept as it stands, and nothing is written while the switch is
// off.
TEST(LibraryStartup, ExternalProgramsAreWrittenOnlyWhenSwitchedOnAndMissing) {
    struct Case {
        const char* name;
        QString ini;
        QStringList programs;
    };
    const QStringList defaults = {S("MS-Word=lowriter"), S("MS-Word_PATH=/usr/bin"),
                                  S("MS-EXCEL=localc"), S("MS-EXCEL_PATH=/usr/bin")};
    const std::vector<Case> cases = {
        {"Off", S("[PROGRAMM]\r\nUseExterneProgramme=nein\r\n"), {}},
        {"OnAndMissing", S("[PROGRAMM]\r\nUseExterneProgramme=ja\r\n"), defaults},
        {"OnAndPresent",
         S("[PROGRAMM]\r\nUseExterneProgramme=ja\r\n[EXTERNEPROGRAMME]\r\nMS-Word=abiword\r\n"),
         {S("MS-Word=abiword")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StationFolder station;
        station.WriteIni(c.ini);
        ASSERT_TRUE(station.Start().proceed);
        EXPECT_EQ(Library().external_programs, c.programs);
        const std::optional<IniFile> ini = IniFile::LoadFile(station.IniPath());
        // The section is looked up in a different case from the name written in the file, and
        // SectionLines returns its key=value lines.
        EXPECT_EQ(ini->SectionLines(S("ExterneProgramme")), c.programs);
    }
}

// A separator code of 5 is reported in one info box. The default comma stays in force, and the
// start still proceeds.
TEST(LibraryStartup, UnusableSeparatorIsReportedAndTheStartGoesOn) {
    test::StationFolder station;
    station.WriteIni(S("[PROGRAMM]\r\nCSV_Kommazeichen_Wert=5\r\n"));
    ASSERT_TRUE(station.Start().proceed);
    EXPECT_EQ(station.dialogs.info_boxes, QStringList{S("Fehler PathInit")});
    EXPECT_EQ(DecimalSeparator(), QChar(u','));
    const QString ini = station.ReadIni();
    EXPECT_FALSE(ini.contains(S("CSV_Dateierweiterung"))); // skipped after the failure
    EXPECT_TRUE(ini.contains(S("Hintdauer=5000")));        // read again from Version on
}

TEST(LibraryStartup, ProgramFolderThatCannotBeCreatedEndsTheStart) {
    test::StationFolder station;
    test::WriteBytes(station.Root() + S("/plain.txt"), "x");
    // Temppath points below a plain file, so the folder cannot be created and the start ends with
    // an error.
    station.WriteIni(S("[PATH]\r\nTemppath=") + station.Root() + S("/plain.txt/Temp\r\n"));
    const StartupResult result = station.Start();
    EXPECT_FALSE(result.proceed);
    EXPECT_EQ(station.dialogs.startup_errors,
              QStringList{S("Fehler Verzeichnis kann nicht erstellt werden")});
}

TEST(LibraryStartup, NetworkPathsAreNotCreated) {
    test::StationFolder station;
    // Putting a slash before an absolute path gives one that starts with two slashes. The start
    // treats it as a network path: kept as set, but not created.
    const QString network = S("/") + station.Root() + S("/share/Data");
    station.WriteIni(S("[PATH]\r\nDatapath=") + network + S("\r\n"));
    ASSERT_TRUE(station.Start().proceed);
    EXPECT_EQ(Datapath(), network);
    EXPECT_FALSE(QFileInfo::exists(station.Root() + S("/share")));
}

TEST(LibraryStartup, UnreadableSettingsFileEndsTheStart) {
    test::StationFolder station;
    // A folder at the settings file's path makes it unreadable, so the start fails with the
    // IniFile error.
    QDir().mkpath(station.IniPath());
    const StartupResult result = station.Start();
    EXPECT_FALSE(result.proceed);
    EXPECT_EQ(station.dialogs.startup_errors, QStringList{S("Fehler in IniFile")});
}

TEST(LibraryStartup, ProgramNameAndShortWorkingFolder) {
    struct Case {
        const char* program;
        const char* working;  // "@APP" the station folder
        const char* app_name; // empty: the start fails
    };
    // The cases expect prx-412.bin to give PRX412 and a working folder of / to change nothing. A
    // program name made only of dashes must fail the start.
    for (const Case c : {Case{"prx412", "@APP", "PRX412"}, Case{"prx-412.bin", "@APP", "PRX412"},
                         Case{"prx412", "/", "PRX412"}, Case{"---", "@APP", ""}}) {
        SCOPED_TRACE(c.program);
        test::StationFolder station;
        StartupOptions options = station.Options();
        options.program_file = station.AppFolder() + u'/' + QLatin1String(c.program);
        // Only a non-default working folder is set, so AppPath() and Configpath() must still
        // follow the program file.
        if (QLatin1String(c.working) != QLatin1String("@APP"))
            options.working_directory = QLatin1String(c.working);
        const StartupResult result = LibraryStartup(options);
        if (*c.app_name == 0) {
            EXPECT_FALSE(result.proceed);
            EXPECT_EQ(station.dialogs.startup_errors, QStringList{S("Fehler in Programmname")});
            continue;
        }
        EXPECT_TRUE(result.proceed);
        EXPECT_EQ(AppName(), QLatin1String(c.app_name));
        EXPECT_EQ(AppPath(), station.AppFolder());
        EXPECT_EQ(Configpath(), station.ConfigFolder());
    }
}

// A lock taken in this process under the application's name refuses a start without parameters.
// The refusal text is both the result's message and the single start-up error.
TEST(SingleInstance, SecondStationWithoutParametersIsRefused) {
    test::StationFolder station;
    station.WriteIni(S("[PROGRAMM]\r\nCOM_Logging=nein\r\n"));
    SingleInstanceLock first;
    ASSERT_EQ(first.TryAcquire(S("PRX412"), station.LockFolder()),
              SingleInstanceLock::Outcome::Acquired);

    const StartupResult refused = station.Start();
    EXPECT_FALSE(refused.proceed);
    EXPECT_EQ(refused.message, S("PRX412 läuft bereits auf diesem Rechner"));
    EXPECT_EQ(station.dialogs.startup_errors, QStringList{refused.message});

    ResetLibraryForTests();
    EXPECT_TRUE(station.Start({S("2")}).proceed); // a second bench on the same machine
}

TEST(SingleInstance, LockOfACrashedStationIsGoneWithItsProcess) {
    test::StationFolder station;
    const QString lock_file = station.LockFolder() + S("/PRX412.lock");
    // flock takes the lock and becomes `sleep` in the same process, which keeps it.
    QProcess holder;
    holder.start(S("flock"), {S("--no-fork"), lock_file, S("sleep"), S("120")});
    ASSERT_TRUE(holder.waitForStarted());
    SingleInstanceLock probe;
    // Polls until the probe sees HeldElsewhere, which shows the other process holds the lock. If
    // the probe wins the race, it releases the lock at once so the holder is not blocked.
    ASSERT_TRUE(prx::test::WaitFor([&] {
        const auto outcome = probe.TryAcquire(S("PRX412"), station.LockFolder());
        if (outcome == SingleInstanceLock::Outcome::Acquired) probe.Release();
        return outcome == SingleInstanceLock::Outcome::HeldElsewhere;
    }));
    EXPECT_FALSE(station.Start().proceed);

    holder.kill(); // the other station dies without cleaning up
    holder.waitForFinished();
    ResetLibraryForTests();
    // Once the holder is killed, its lock goes with the process, so the next start succeeds.
    const StartupResult result = station.Start();
    EXPECT_TRUE(result.proceed) << result.message.toStdString();

    // And the running station holds the lock against other processes.
    EXPECT_EQ(QProcess::execute(S("flock"), {S("-n"), lock_file, S("true")}), 1);
}

} // namespace
} // namespace prx::veklib
