#pragma once
// The values of the common library that every part of the station may read: program
// folders, the twelve path settings, the program's modes, product texts, the boolean form
// of the settings file and the closing flag. LibraryStartup and LoadProgramSettings set
// them; ResetLibraryForTests (LibraryStartup.h) puts them back to these defaults.
//
// On this platform paths use "/" throughout; a path beginning with "//" counts as a
// network path, which the station never creates.

#include <QDate>
#include <QString>
#include <QStringList>

namespace prx::veklib {

// The texts of two-valued states (section String_Constants of the settings file).
struct StateTexts {
    QString fail = QStringLiteral("fail");
    QString pass = QStringLiteral("pass");
    QString inaktiv = QStringLiteral("inaktiv");
    QString aktiv = QStringLiteral("aktiv");
    QString false_text = QStringLiteral("false");
    QString true_text = QStringLiteral("true");
    QString falsch = QStringLiteral("nein");
    QString wahr = QStringLiteral("ja");
    QString aus = QStringLiteral("aus");
    QString ein = QStringLiteral("ein");
};

struct LibraryValues {
    QString program_file;   // full path of the program file
    QStringList parameters; // command-line parameters, without the program itself

    QString app_path;     // AppPath: the program folder
    QString veksoft_path; // VEKSOFTPath: the folder above AppPath
    QString config_path;  // Configpath: AppPath + "/Config"
    QString app_name;     // AppName: ToIdentifier of the program file's base name

    // Section PATH.
    QString datapath;
    QString exportpath;
    QString commonfile_path;
    QString common_app_path;
    QString reportspath;
    QString scriptspath;
    QString temppath;
    QString defaultspath;
    QString resourcepath;
    QString ramdiskpath;
    QString archivpath;
    QString screenshots;

    // Section PROGRAMM.
    bool debug_mode = false;
    bool com_logging = true; // the daily log file is written
    bool test_mode = false;
    bool developer_mode = false; // PRX_DEVELOPER set to a true text
    int default_decimals = 4;
    bool fullscreen = true;
    int screen_height_max = 1080;
    int screen_width_max = 1920;
    QString csv_extension = QStringLiteral(".csv");
    QString datetime_format = QStringLiteral("DD.MM.YYYY hh:mm:ss");
    QString version;
    QString customer_text; // KundenProgrammHeader; "_" in the file means empty
    QString project_text;  // Projekt; "_" in the file means empty
    QString oem_logo;
    int hint_duration_ms = 5000; // how long tool tips stay visible
    QStringList external_programs;

    QString program_title; // product name + " (build " + build text + " meridant elektronik)"
    QString product_name;
    QString build_text;

    // The process's date and time formats (Qt format texts), fixed at start-up: dates as
    // 11.12.2026, times as 08:15:30, decimal comma and no thousands separator.
    QString date_format = QStringLiteral("dd.MM.yyyy");
    QString time_format = QStringLiteral("HH:mm:ss");

    QDate program_start_date;
    bool closing = false; // set by the main window when it begins to close
    int language_id = 1031;

    // Booleans are written as false_text/true_text until the settings switch on the
    // localized form, then as falsch/wahr.
    bool localized_boolean = false;
    StateTexts state_texts;
};

const LibraryValues& Library();
LibraryValues& EditLibrary();

QString AppPath();
QString VEKSOFTPath();
QString Configpath();
QString AppName();
// Configpath + "/MERIDANT.INI"; empty while the program folder is unknown.
QString SettingsFileName();
QString Datapath();
QString Exportpath();
QString CommonfilePath();
QString CommonAppPath();
QString Reportspath();
QString Scriptspath();
QString Temppath();
QString Defaultspath();
QString Resourcepath();
QString Ramdiskpath();
QString Archivpath();
QString Screenshots();

bool IsClosing();
void SetClosing(bool closing);

// A boolean in the current boolean form of the settings file.
QString BooleanText(bool value);

} // namespace prx::veklib
