#include "store/DatabaseSettings.h"

#include "store/PasswordHash.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"

#include <QDir>

namespace prx::store {

namespace {

const QString kPathSection = QStringLiteral("Path");
const QString kDatabaseSection = QStringLiteral("Datenbank");
const QString kStationSection = QStringLiteral("PRX412");
const QString kServicePasswordKey = QStringLiteral("Servicepasswort");

} // namespace

DatabaseConfig ReadDatabaseConfig() {
    using namespace veklib;
    DatabaseConfig config;
    config.database = ReadIniString(kPathSection, QStringLiteral("PRX412DB"),
                                    QDir(Datapath()).filePath(QLatin1String(kDatabaseFileName)));
    config.client_library = ReadIniString(kPathSection, QStringLiteral("Firebird_DLL"),
                                          DatabaseConfig::DefaultClientLibrary());
    config.lock_folder = ReadIniString(kPathSection, QStringLiteral("Firebird_Lock"), QString());
    config.user = ReadIniString(kDatabaseSection, QStringLiteral("Benutzer"), config.user);
    config.password = ReadIniString(kDatabaseSection, QStringLiteral("Passwort"), config.password);
    config.forced_writes =
        ReadIniBool(kDatabaseSection, QStringLiteral("ForcedWrites"), config.forced_writes);
    config.backup_volume_bytes =
        qint64(ReadIniInteger(kDatabaseSection, QStringLiteral("Backup_Dateigroesse_MB"),
                              static_cast<int>(config.backup_volume_bytes / (1024 * 1024)))) *
        1024 * 1024;
    config.restore_file_pages =
        ReadIniInteger(kDatabaseSection, QStringLiteral("Restore_Dateigroesse_Seiten"),
                       static_cast<int>(config.restore_file_pages));
    config.reconnect_interval_ms = ReadIniInteger(
        kDatabaseSection, QStringLiteral("Wiederverbinden_ms"), config.reconnect_interval_ms);
    config.spool_file =
        ReadIniString(kDatabaseSection, QStringLiteral("Zwischenspeicher"), QString());
    config.config_folder = Configpath();
    return config;
}

bool CheckServicePassword(const QString& entered) {
    return PasswordMatches(entered,
                           veklib::ReadIniString(kStationSection, kServicePasswordKey,
                                                 QLatin1String(kDefaultServicePasswordHash)));
}

void WriteServicePassword(const QString& password) {
    veklib::WriteIniString(kStationSection, kServicePasswordKey, MakePasswordHash(password));
}

} // namespace prx::store
