/*
 * Reads the library's start-up settings into the values behind EditLibrary, in a fixed order. The
 * program folders come first and each is created on disk; start-up ends if one cannot be created.
 * Then come modes and separators, program and product texts, system folder variables and state
 * texts. The settings accessors publish each key they read as a variable, and the SetVariable
 * calls here add further PROGRAMM entries. CommonAppPath's default is built from the
 * CommonfilePath read just before it, so the folder order counts.
 */
#include "veklib/ProgramSettings.h"

#include "veklib/LibraryValues.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/Settings.h"
#include "veklib/SystemFolders.h"
#include "veklib/TextToolkit.h"
#include "veklib/VariableTable.h"

#include <QDir>
#include <QList>
#include <optional>

#ifndef PRX_PRODUCT_NAME
// Without the build define the product name falls back to the application name.
#define PRX_PRODUCT_NAME ""
#endif
#ifndef PRX_BUILD_TEXT
// Without the build define the build text is empty.
#define PRX_BUILD_TEXT ""
#endif

namespace prx::veklib {

namespace {

const QString kPath = QStringLiteral("PATH");
const QString kProgramm = QStringLiteral("PROGRAMM");

// Paths starting with "//" count as network paths and are never created.
bool IsNetworkPath(const QString& path) {
    return path.startsWith(QStringLiteral("//"));
}

// Reads one program folder and creates it; false when it cannot be created.
bool ReadProgramFolder(const char* key, const QString& default_path, QString& target) {
    // Variables in the stored value are expanded; an empty folder or a network path counts as
    // success without touching the disk.
    target = ReadIniExpanded(kPath, QLatin1String(key), default_path);
    if (target.isEmpty() || IsNetworkPath(target)) return true;
    return QDir().mkpath(target);
}

// Stops at the first folder that cannot be created, so later folders keep their previous values.
bool ReadProgramFolders() {
    LibraryValues& lib = EditLibrary();
    struct Folder {
        const char* key;
        // A member pointer, so one loop fills every LibraryValues folder field.
        QString LibraryValues::*target;
        QString default_path; // below AppPath unless it starts with "/"
    };
    const QList<Folder> folders = {
        {"Datapath", &LibraryValues::datapath, QStringLiteral("Data")},
        {"Exportpath", &LibraryValues::exportpath, QStringLiteral("Export")},
        {"CommonfilePath", &LibraryValues::commonfile_path,
         lib.veksoft_path + QStringLiteral("/Gemeinsame Dateien")},
        {"CommonAppPath", &LibraryValues::common_app_path, QString()}, // follows CommonfilePath
        {"Reportspath", &LibraryValues::reportspath, QStringLiteral("Reports")},
        {"Scriptspath", &LibraryValues::scriptspath, QStringLiteral("Scripts")},
        {"Temppath", &LibraryValues::temppath, QStringLiteral("Temp")},
        {"Defaultspath", &LibraryValues::defaultspath, QStringLiteral("Defaults")},
        {"Resourcepath", &LibraryValues::resourcepath, QStringLiteral("Resource")},
        {"Ramdiskpath", &LibraryValues::ramdiskpath, QStringLiteral("Data")},
        {"Archivpath", &LibraryValues::archivpath, QStringLiteral("Archiv")},
        {"Screenshots", &LibraryValues::screenshots, QStringLiteral("Screenshots")},
    };
    for (const Folder& folder : folders) {
        QString default_path = folder.default_path;
        // Built at loop time from the CommonfilePath just read: commonfile_path "/srv/common" and
        // app name "Tester" give "/srv/common/Tester". Other relative defaults go below app_path,
        // so "Data" becomes app_path plus "/Data".
        if (folder.target == &LibraryValues::common_app_path)
            default_path = lib.commonfile_path + u'/' + lib.app_name;
        else if (!default_path.startsWith(u'/'))
            default_path = lib.app_path + u'/' + default_path;
        if (!ReadProgramFolder(folder.key, default_path, lib.*folder.target)) return false;
    }
    return true;
}

// A separator character from its code: a tab or a printable single-byte character. Any
// other code would make every number and CSV file unreadable.
std::optional<QChar> SeparatorFromCode(int code) {
    // Passes 9, 32 to 126 and 128 to 255: 44 (",") and 59 (";") are taken, while 0, 10 and 127 are
    // refused.
    const bool usable = code == '\t' || (code >= 32 && code <= 255 && code != 127);
    if (!usable) return std::nullopt;
    return QChar(static_cast<char16_t>(code));
}

void ReadExternalPrograms() {
    LibraryValues& lib = EditLibrary();
    const QString section = QStringLiteral("ExterneProgramme");
    if (!SettingsSectionExists(section)) {
        // Only when the whole section is missing; these reads write their defaults into the
        // settings before the section is copied.
        ReadIniString(section, QStringLiteral("MS-Word"), QStringLiteral("lowriter"));
        ReadIniString(section, QStringLiteral("MS-Word_PATH"), QStringLiteral("/usr/bin"));
        ReadIniString(section, QStringLiteral("MS-EXCEL"), QStringLiteral("localc"));
        ReadIniString(section, QStringLiteral("MS-EXCEL_PATH"), QStringLiteral("/usr/bin"));
    }
    lib.external_programs = SettingsSectionLines(section);
}

// The keys from DebugModus to UseExterneProgramme; false when a value cannot be used.
bool ReadProgramModes(QSize work_area) {
    LibraryValues& lib = EditLibrary();
    lib.debug_mode = ReadIniBool(kProgramm, QStringLiteral("DebugModus"), false);
    // The value is not kept; the read still stores a missing key and sets its variable.
    ReadIniBool(kProgramm, QStringLiteral("DebugSQL"), false);
    lib.com_logging = ReadIniBool(kProgramm, QStringLiteral("COM_Logging"), true);
    lib.default_decimals = ReadIniInteger(kProgramm, QStringLiteral("Default_NKStellen"), 4);
    lib.fullscreen = ReadIniBool(kProgramm, QStringLiteral("Fullscreen"), true);
    lib.screen_height_max =
        ReadIniInteger(kProgramm, QStringLiteral("Screen_Height_Max"), work_area.height());
    lib.screen_width_max =
        ReadIniInteger(kProgramm, QStringLiteral("Screen_Width_Max"), work_area.width());

    // The default is the current separator's code, so a missing key writes the separator now in
    // use. A refused code returns at once, leaving the list separator and every later key unread.
    const std::optional<QChar> decimal = SeparatorFromCode(ReadIniInteger(
        kProgramm, QStringLiteral("CSV_Kommazeichen_Wert"), DecimalSeparator().unicode()));
    if (!decimal) return false;
    SetDecimalSeparator(*decimal);
    const std::optional<QChar> list = SeparatorFromCode(ReadIniInteger(
        kProgramm, QStringLiteral("CSV_Trennzeichen_Wert"), ListSeparator().unicode()));
    if (!list) return false;
    SetListSeparator(*list);

    // A leading dot is added: "csv" gives ".csv".
    lib.csv_extension = u'.' + ReadIniString(kProgramm, QStringLiteral("CSV_Dateierweiterung"),
                                             QStringLiteral("csv"));
    lib.datetime_format = ReadIniString(kProgramm, QStringLiteral("MyDatetimeFormat"),
                                        QStringLiteral("DD.MM.YYYY hh:mm:ss"));
    lib.test_mode = ReadIniBool(kProgramm, QStringLiteral("Testmodus"), false);
    // The external programs are read only while this switch is on.
    if (ReadIniBool(kProgramm, QStringLiteral("UseExterneProgramme"), false))
        ReadExternalPrograms();
    return true;
}

// ReadIniString stores a missing key only when its text is non-empty, so "_" is the default that
// gets written, and it reads back as empty.
QString UnlessUnderscore(const QString& text) {
    return text == QStringLiteral("_") ? QString() : text;
}

void ReadProgramTexts() {
    LibraryValues& lib = EditLibrary();
    lib.version = ReadIniString(kProgramm, QStringLiteral("Version"), QString());
    lib.customer_text = UnlessUnderscore(
        ReadIniString(kProgramm, QStringLiteral("KundenProgrammHeader"), QStringLiteral("_")));
    // Set again in SetProductTexts with the same text.
    SetVariable(QStringLiteral("PROGRAMM.KundenInfo"), lib.customer_text);
    lib.project_text =
        UnlessUnderscore(ReadIniString(kProgramm, QStringLiteral("Projekt"), QStringLiteral("_")));
    lib.oem_logo = ReadIniExpanded(kProgramm, QStringLiteral("OemLogo"), QString());
    // The window layer applies it to tool tips unless it is the toolkit's own 2500 ms.
    lib.hint_duration_ms = ReadIniInteger(kProgramm, QStringLiteral("Hintdauer"), 5000);
}

// The title joins product name, the build text in parentheses and a fixed trailer; the product
// name falls back to the application name when the build gives none.
void SetProductTexts() {
    LibraryValues& lib = EditLibrary();
    lib.build_text = QStringLiteral(PRX_BUILD_TEXT);
    const QString product = QStringLiteral(PRX_PRODUCT_NAME).trimmed();
    lib.product_name = product.isEmpty() ? lib.app_name : product;
    lib.program_title = lib.product_name + QStringLiteral(" (build ") + lib.build_text +
                        QStringLiteral(" meridant elektronik)");
    SetVariable(QStringLiteral("PROGRAMM.Buildinfo"), QStringLiteral("build ") + lib.build_text);
    SetVariable(QStringLiteral("PROGRAMM.Produkinfo"), lib.program_title);
    SetVariable(QStringLiteral("PROGRAMM.produkname"), lib.product_name);
    SetVariable(QStringLiteral("PROGRAMM.KundenInfo"), lib.customer_text);
}

// Each text's current value is its default, so a missing key keeps the library's text and writes
// it to the file.
void ReadStateTexts() {
    StateTexts& t = EditLibrary().state_texts;
    const QString section = QStringLiteral("String_Constants");
    const auto read = [&](const char* key, QString& text) {
        text = ReadIniString(section, QLatin1String(key), text);
    };
    read("fail_String", t.fail);
    read("Pass_String", t.pass);
    read("Inaktiv_String", t.inaktiv);
    read("Aktiv_String", t.aktiv);
    read("False_String", t.false_text);
    read("True_String", t.true_text);
    read("Falsch_String", t.falsch);
    read("Wahr_String", t.wahr);
    read("aus_String", t.aus);
    read("ein_String", t.ein);
}

} // namespace

// Only a folder failure ends start-up, after its error box; a refused separator code only shows a
// box and the remaining steps still run.
StartupResult LoadProgramSettings(QSize work_area) {
    if (!ReadProgramFolders()) {
        const QString message = QStringLiteral("Fehler Verzeichnis kann nicht erstellt werden");
        Dialogs().ShowStartupError(message);
        return StartupResult::End(message);
    }
    if (!ReadProgramModes(work_area)) Dialogs().ShowInfoBox(QStringLiteral("Fehler PathInit"));
    ReadProgramTexts();
    SetProductTexts();
    for (const auto& [name, folder] : SystemFolders())
        SetVariable(name, folder);
    ReadStateTexts();
    // The accessor upper-cases "Programm", so this key lands in the same PROGRAMM section as the
    // others.
    EditLibrary().localized_boolean =
        ReadIniBool(QStringLiteral("Programm"), QStringLiteral("Localized_Boolean"), true);
    return StartupResult::Continue();
}

} // namespace prx::veklib
