/*
 * Keeps one LibraryValues object, created on first use, behind a read-only and a writable accessor
 * that return the same instance. Most getters return a copy of one field; SettingsFileName and
 * BooleanText derive their result from the stored values.
 */
#include "veklib/LibraryValues.h"

namespace prx::veklib {

namespace {

LibraryValues& Values() {
    static LibraryValues values;
    return values;
}

} // namespace

const LibraryValues& Library() {
    return Values();
}

LibraryValues& EditLibrary() {
    return Values();
}

QString AppPath() {
    return Values().app_path;
}
QString VEKSOFTPath() {
    return Values().veksoft_path;
}
QString Configpath() {
    return Values().config_path;
}
QString AppName() {
    return Values().app_name;
}

QString SettingsFileName() {
    const QString& config = Values().config_path;
    // An empty config_path gives an empty name, never a bare "/MERIDANT.INI".
    return config.isEmpty() ? QString() : config + QStringLiteral("/MERIDANT.INI");
}

QString Datapath() {
    return Values().datapath;
}
QString Exportpath() {
    return Values().exportpath;
}
QString CommonfilePath() {
    return Values().commonfile_path;
}
QString CommonAppPath() {
    return Values().common_app_path;
}
QString Reportspath() {
    return Values().reportspath;
}
QString Scriptspath() {
    return Values().scriptspath;
}
QString Temppath() {
    return Values().temppath;
}
QString Defaultspath() {
    return Values().defaultspath;
}
QString Resourcepath() {
    return Values().resourcepath;
}
QString Ramdiskpath() {
    return Values().ramdiskpath;
}
QString Archivpath() {
    return Values().archivpath;
}
QString Screenshots() {
    return Values().screenshots;
}

bool IsClosing() {
    return Values().closing;
}

void SetClosing(bool closing) {
    // Only the flag is stored; nothing here reacts to it.
    Values().closing = closing;
}

QString BooleanText(bool value) {
    const LibraryValues& v = Values();
    // With the default texts, the localized form gives "ja"/"nein" and the other form
    // "true"/"false"; changed state_texts give their own words.
    if (v.localized_boolean) return value ? v.state_texts.wahr : v.state_texts.falsch;
    return value ? v.state_texts.true_text : v.state_texts.false_text;
}

} // namespace prx::veklib
