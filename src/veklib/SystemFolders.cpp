/*
 * Builds the table of system folder names and their paths, pairing each name with an existing
 * folder on this platform or with an empty text. Standard locations come from QStandardPaths, and
 * fixed paths are checked on disk. Every name gets the "SystemPath." prefix, and the result keeps
 * the order of the list.
 */
#include "veklib/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace prx::veklib {

namespace {

// An empty input stays empty, and a path that is not an existing folder also becomes empty, so no
// name points at a folder that is absent.
QString Existing(const QString& folder) {
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString Standard(QStandardPaths::StandardLocation location) {
    return Existing(QStandardPaths::writableLocation(location));
}

} // namespace

QList<std::pair<QString, QString>> SystemFolders() {
    // This path is not checked itself; only the autostart folder built from it has to exist.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Computed once because two names share the same folder.
    const QString applications = Standard(QStandardPaths::ApplicationsLocation);
    // Names that have no counterpart here carry an empty text. The position of each entry in this
    // list is its position in the result.
    const QList<std::pair<const char*, QString>> folders = {
        {"CommonFiles", Existing(QStringLiteral("/usr/share"))},
        {"Current", QDir::currentPath()},
        {"ProgramFiles", Existing(QStringLiteral("/opt"))},
        {"Windows", QString()},
        {"WindowsSystem", QString()},
        {"WindowsTemp", Existing(QDir::tempPath())},
        {"DesktopFolder", Standard(QStandardPaths::DesktopLocation)},
        {"ProgramsFolder", applications},
        {"PersonalFolder", Standard(QStandardPaths::DocumentsLocation)},
        {"FavoritesFolder", QString()},
        {"StartupFolder", Existing(config + QStringLiteral("/autostart"))},
        {"RecentFolder", QString()},
        {"SendToFolder", QString()},
        {"StartmenuFolder", applications},
        {"DesktopDirectoryFolder", Standard(QStandardPaths::DesktopLocation)},
        {"NethoodFolder", QString()},
        {"FontsFolder", Standard(QStandardPaths::FontsLocation)},
        {"CommonStartmenuFolder", Existing(QStringLiteral("/usr/share/applications"))},
        {"CommonProgramsFolder", Existing(QStringLiteral("/usr/share/applications"))},
        {"CommonStartupFolder", Existing(QStringLiteral("/etc/xdg/autostart"))},
        {"CommonDesktopdirectoryFolder", QString()},
        {"CommonAppdataFolder", Existing(QStringLiteral("/var/lib"))},
        {"AppdataFolder", Standard(QStandardPaths::GenericDataLocation)},
        {"PrinthoodFolder", QString()},
        {"CommonFavoritesFolder", QString()},
        {"TemplatesFolder", Existing(QDir::homePath() + QStringLiteral("/Templates"))},
        {"InternetCacheFolder", Standard(QStandardPaths::GenericCacheLocation)},
        {"CookiesFolder", QString()},
        {"HistoryFolder", QString()},
        {"ProfileFolder", Standard(QStandardPaths::HomeLocation)},
    };
    QList<std::pair<QString, QString>> result;
    result.reserve(folders.size());
    // The name is a plain C string and is widened as Latin-1 before the prefix is added.
    for (const auto& [name, folder] : folders)
        result.append({QStringLiteral("SystemPath.") + QLatin1String(name), folder});
    return result;
}

} // namespace prx::veklib
