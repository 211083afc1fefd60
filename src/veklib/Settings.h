#pragma once
// The station's one settings file, Configpath + "/MERIDANT.INI", held in memory and read
// and written only through these accessors. Every accessor first calls OpenSettings,
// which loads the file on first use and applies a pending update file (UpdateIni.h).
// Section names pass through upper case, key names keep their case.
//
// Each read takes a default. A missing key is written back with its default (so the file
// fills itself with every key on the first start), and the value read is entered in the
// variable table as "SECTION.Key". Every write is flushed to disk at once; a failed write
// is ignored and the value still returned.

#include "veklib/ColorText.h"
#include "veklib/IniFile.h"

#include <QString>
#include <QStringList>

namespace prx::veklib {

// Left, top, right, bottom, as forms store their bounds.
struct IniRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const IniRect&, const IniRect&) = default;
};

// Makes sure the in-memory settings exist and applies a pending update file; shows
// "Fehler beim Öffnen von <file>" when that fails.
void OpenSettings();
// Writes the file and releases the in-memory copy, so the next accessor reads the file
// afresh; shows "Fehler beim Schliessen von <file>" when the write fails.
void CloseSettings();
// Releases the in-memory copy without writing (program end: every change is on disk).
void DiscardSettings();
// Loads the file now, replacing the in-memory copy; false when it cannot be read.
bool LoadSettings();
bool SettingsLoaded();
// All lines of the in-memory settings as the file would hold them.
QStringList SettingsLines();
bool SettingsSectionExists(const QString& section);
QStringList SettingsSectionLines(const QString& section);

QString ReadIniString(const QString& section, const QString& key, const QString& default_value);
// The text with its "$" placeholders replaced (ExpandVariables).
QString ReadIniExpanded(const QString& section, const QString& key, const QString& default_value);
// A text that is not a decimal integer is replaced by the default.
int ReadIniInteger(const QString& section, const QString& key, int default_value);
// True for every text TextToBool takes as true; a missing key is written in the current
// boolean form.
bool ReadIniBool(const QString& section, const QString& key, bool default_value);
// Full stop and comma both read as decimal separator; a text that is not a number gives
// the default and stays in the file.
double ReadIniFloat(const QString& section, const QString& key, double default_value);
// Colour name, "$" hexadecimal or decimal number; anything else is replaced by the default.
ColorValue ReadIniColor(const QString& section, const QString& key, ColorValue default_value);
// Four comma-separated integers; missing ones read 0. The default rectangle does not
// influence the result: a missing key reads and stores "0,0,0,0".
IniRect ReadIniRect(const QString& section, const QString& key, const IniRect& default_value = {});
// The stored bounds of a form: section Forms, key ToIdentifier(form name) + ".bounds".
IniRect ReadFormBounds(const QString& form_name);

void WriteIniString(const QString& section, const QString& key, const QString& text);
void WriteIniInteger(const QString& section, const QString& key, int value);
void WriteIniBool(const QString& section, const QString& key, bool value);
void WriteIniFloat(const QString& section, const QString& key, int decimals, double value);
void WriteIniColor(const QString& section, const QString& key, ColorValue color);
void WriteIniRect(const QString& section, const QString& key, int left, int top, int right,
                  int bottom);

// Groups many writes into one write of the file (each write otherwise reaches the disk at
// once, which for a few hundred chart keys kept the window frozen for seconds). The file is
// written when the outermost scope ends.
class SettingsBatch {
public:
    SettingsBatch();
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
};

// How a real is written when it is the default of a missing key: up to 15 significant
// digits, no trailing zeros, the station's decimal separator, never an exponent (the
// number reader would take "1E20" for 120).
QString FloatDefaultText(double value);

} // namespace prx::veklib
