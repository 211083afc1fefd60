#include "veklib/Settings.h"

#include "veklib/Codepage.h"
#include "veklib/LibraryValues.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/TextToolkit.h"
#include "veklib/UpdateIni.h"
#include "veklib/VariableTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace prx::veklib {

namespace {

struct SettingsState {
    std::optional<IniFile> ini;
    // An update file that was applied but could not be removed. Applying it again at the
    // next access would repeat its renames on keys already renamed, so it is skipped as
    // long as it stays unchanged.
    QByteArray applied_update;
    // Set while an update is applied: the note dialogs of an undeletable update file let
    // timers run, and their settings reads must not start the same update again.
    bool applying_update = false;
    // Open SettingsBatch scopes; while one is open writes reach the disk once, at its end.
    int batch_depth = 0;
    bool batch_dirty = false;
};

SettingsState& State() {
    static SettingsState state;
    return state;
}

QString UpdateFileName() {
    return Configpath() + QStringLiteral("/UPDATE.INI");
}

// Writes the in-memory copy to disk. Without a program folder the settings live in
// memory only.
bool Flush() {
    const QString file = SettingsFileName();
    if (file.isEmpty() || !State().ini) return true;
    return State().ini->SaveFile(file);
}

std::optional<IniFile> LoadFromDisk() {
    const QString file = SettingsFileName();
    if (file.isEmpty()) return IniFile();
    return IniFile::LoadFile(file);
}

std::optional<QByteArray> ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

// Archives and applies UPDATE.INI if there is one; false on any failure.
bool ApplyUpdateIni() {
    SettingsState& state = State();
    if (Configpath().isEmpty() || state.applying_update) return true;
    const QString update_file = UpdateFileName();
    if (!QFileInfo::exists(update_file)) return true;
    const std::optional<QByteArray> bytes = ReadWholeFile(update_file);
    if (!bytes) return false;
    if (!state.applied_update.isNull() && *bytes == state.applied_update) return true;

    QStringList lines = FromTextFileBytes(*bytes).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    // An update must not vanish into the archive while the settings it patches cannot be
    // read, so that is checked first.
    if (!LoadFromDisk()) return false;
    state.applying_update = true;
    const UpdateArchiveResult archive =
        ArchiveUpdateFile(update_file, Configpath() + QStringLiteral("/UPDATES"));
    state.applying_update = false;
    state.applied_update = archive.removed ? QByteArray() : *bytes;
    // Read again: a handler that ran during the notes about the update file may have
    // written settings meanwhile.
    std::optional<IniFile> fresh = LoadFromDisk();
    if (!fresh) return false;
    state.ini = std::move(*fresh);
    ApplyUpdateLines(*state.ini, lines);
    return Flush() && !archive.archive_file.isEmpty();
}

IniFile* OpenedSettings() {
    OpenSettings();
    return State().ini ? &*State().ini : nullptr;
}

// The settings of one accessor call: opened once, then read and written.
class Access {
public:
    Access() : ini_(OpenedSettings()) {}

    QString Read(const QString& upper_section, const QString& key,
                 const QString& default_text) const {
        return ini_ != nullptr ? ini_->ReadString(upper_section, key, default_text) : default_text;
    }

    void Store(const QString& upper_section, const QString& key, const QString& text) const {
        if (ini_ == nullptr) return;
        // A value that already stands in the file as it would be written leaves the file as
        // it is: the start-up reads hundreds of keys, and rewriting the whole file for each
        // of them made the station take seconds to show its window.
        if (ini_->Value(upper_section, key) == text) return;
        ini_->WriteString(upper_section, key, text);
        if (State().batch_depth > 0) {
            State().batch_dirty = true;
            return;
        }
        Flush(); // a failed write does not stop the station; the value stays in memory
    }

private:
    IniFile* ini_;
};

QString VariableName(const QString& upper_section, const QString& key) {
    return upper_section + u'.' + key;
}

std::optional<int> DecimalInt(const QString& text) {
    static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
    if (!kInteger.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// Whether TextToFloat reads the text as a number rather than falling back to 0: after its
// cleaning (both separators become the decimal point, everything but digits and "-"
// dropped) a plain decimal number must remain.
bool IsReadableFloat(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QStringLiteral("Inf"), Qt::CaseInsensitive) == 0 ||
        t.compare(QStringLiteral("NaN"), Qt::CaseInsensitive) == 0)
        return true;
    const QChar decimal = DecimalSeparator();
    QString cleaned;
    for (const QChar c : t) {
        const QChar mapped = (c == u'.' || c == u',') ? decimal : c;
        if (mapped == decimal)
            cleaned.append(u'.');
        else if (mapped.isDigit() && mapped.unicode() < 128)
            cleaned.append(mapped);
        else if (mapped == u'-')
            cleaned.append(mapped);
    }
    static const QRegularExpression kNumber(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return kNumber.match(cleaned).hasMatch();
}

} // namespace

void OpenSettings() {
    SettingsState& state = State();
    bool ok = ApplyUpdateIni();
    if (!state.ini) {
        std::optional<IniFile> loaded = LoadFromDisk();
        if (loaded)
            state.ini = std::move(*loaded);
        else
            ok = false;
    }
    if (!ok) Dialogs().ShowInfoBox(QStringLiteral("Fehler beim Öffnen von ") + SettingsFileName());
}

void CloseSettings() {
    SettingsState& state = State();
    if (!state.ini) return;
    const bool ok = Flush();
    state.ini.reset();
    if (!ok)
        Dialogs().ShowInfoBox(QStringLiteral("Fehler beim Schliessen von ") + SettingsFileName());
}

void DiscardSettings() {
    State() = SettingsState();
}

bool LoadSettings() {
    std::optional<IniFile> loaded = LoadFromDisk();
    if (!loaded) return false;
    State().ini = std::move(*loaded);
    return true;
}

bool SettingsLoaded() {
    return State().ini.has_value();
}

QStringList SettingsLines() {
    const IniFile* ini = OpenedSettings();
    return ini != nullptr ? ini->Lines() : QStringList();
}

bool SettingsSectionExists(const QString& section) {
    const IniFile* ini = OpenedSettings();
    return ini != nullptr && ini->SectionExists(section.toUpper());
}

QStringList SettingsSectionLines(const QString& section) {
    const IniFile* ini = OpenedSettings();
    return ini != nullptr ? ini->SectionLines(section.toUpper()) : QStringList();
}

QString ReadIniString(const QString& section, const QString& key, const QString& default_value) {
    const QString sec = section.toUpper();
    const Access settings;
    const QString text = settings.Read(sec, key, default_value);
    if (!text.isEmpty() && text.compare(default_value, Qt::CaseInsensitive) == 0)
        settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), text);
    return text;
}

QString ReadIniExpanded(const QString& section, const QString& key, const QString& default_value) {
    const QString sec = section.toUpper();
    const Access settings;
    const QString text = ExpandVariables(settings.Read(sec, key, default_value));
    if (!text.isEmpty() && text.compare(default_value, Qt::CaseInsensitive) == 0)
        settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), text);
    return text;
}

int ReadIniInteger(const QString& section, const QString& key, int default_value) {
    const QString sec = section.toUpper();
    const QString default_text = QString::number(default_value);
    const Access settings;
    QString text = settings.Read(sec, key, default_text);
    int value = default_value;
    if (const std::optional<int> parsed = DecimalInt(text))
        value = *parsed;
    else
        text = default_text;
    if (text == default_text) settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), value);
    return value;
}

bool ReadIniBool(const QString& section, const QString& key, bool default_value) {
    const QString sec = section.toUpper();
    const QString default_text = BooleanText(default_value);
    const Access settings;
    const QString text = settings.Read(sec, key, default_text);
    const bool value = TextToBool(text);
    if (text == default_text) settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), value);
    return value;
}

double ReadIniFloat(const QString& section, const QString& key, double default_value) {
    const QString sec = section.toUpper();
    const QString default_text = FloatDefaultText(default_value);
    const Access settings;
    const QString text = settings.Read(sec, key, default_text);
    const double value = IsReadableFloat(text) ? TextToFloat(text) : default_value;
    if (text == default_text) settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), value);
    return value;
}

ColorValue ReadIniColor(const QString& section, const QString& key, ColorValue default_value) {
    const QString sec = section.toUpper();
    const QString default_text = ColorToText(default_value);
    const Access settings;
    QString text = settings.Read(sec, key, default_text);
    std::optional<ColorValue> color;
    if (IsNumericText(text)) {
        // A plain number from an older file is the colour value itself.
        if (const std::optional<int> number = DecimalInt(text.trimmed())) {
            text = ColorToText(*number);
            color = *number;
        }
    } else {
        color = TextToColor(text);
    }
    if (!color) {
        text = default_text;
        color = default_value;
    }
    if (text == default_text) settings.Store(sec, key, text);
    SetVariable(VariableName(sec, key), *color);
    return *color;
}

IniRect ReadIniRect(const QString& section, const QString& key, const IniRect& /*default_value*/) {
    const QString text = ReadIniString(section, key, QStringLiteral("0,0,0,0"));
    return IniRect{CommaFieldInt(text, 1), CommaFieldInt(text, 2), CommaFieldInt(text, 3),
                   CommaFieldInt(text, 4)};
}

IniRect ReadFormBounds(const QString& form_name) {
    return ReadIniRect(QStringLiteral("Forms"),
                       ToIdentifier(form_name) + QStringLiteral(".bounds"));
}

void WriteIniString(const QString& section, const QString& key, const QString& text) {
    Access().Store(section.toUpper(), key, text);
}

void WriteIniInteger(const QString& section, const QString& key, int value) {
    WriteIniString(section, key, QString::number(value));
}

void WriteIniBool(const QString& section, const QString& key, bool value) {
    WriteIniString(section, key, BooleanText(value));
}

void WriteIniFloat(const QString& section, const QString& key, int decimals, double value) {
    WriteIniString(section, key, FixedText(value, decimals));
}

void WriteIniColor(const QString& section, const QString& key, ColorValue color) {
    WriteIniString(section, key, ColorToText(color));
}

void WriteIniRect(const QString& section, const QString& key, int left, int top, int right,
                  int bottom) {
    WriteIniString(section, key,
                   QStringLiteral("%1,%2,%3,%4").arg(left).arg(top).arg(right).arg(bottom));
}

QString FloatDefaultText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString text = QString::number(value, 'g', 15);
    if (text.contains(u'e')) {
        const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        text = QString::number(value, 'f', std::max(0, 14 - magnitude));
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.')) text.chop(1);
        }
    }
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0) text[point] = DecimalSeparator();
    return text;
}

SettingsBatch::SettingsBatch() {
    ++State().batch_depth;
}

SettingsBatch::~SettingsBatch() {
    SettingsState& state = State();
    if (--state.batch_depth > 0 || !state.batch_dirty) return;
    state.batch_dirty = false;
    Flush();
}

} // namespace prx::veklib
