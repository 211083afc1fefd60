/*
 * Reads the data module's settings from the settings file, each key falling back to a default when
 * absent, and writes back the database name and the service password hash. ReadDatabaseConfig
 * first scans the raw lines of the Path section to learn whether the database key was ever
 * written, before ReadIniString is asked for its value. It then checks whether the database's
 * folder already holds databases, and from the two facts decides whether a missing database may be
 * created without asking.
 */
#include "store/DatabaseSettings.h"

#include "veklib/LibraryValues.h"
#include "veklib/PasswordHash.h"
#include "veklib/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace prx::store {

namespace {

const QString kPathSection = QStringLiteral("Path");
const QString kDatabaseSection = QStringLiteral("Datenbank");
const QString kStationSection = QStringLiteral("PRX412");
const QString kServicePasswordKey = QStringLiteral("Servicepasswort");
constexpr const char* kDatabaseKey = "PRX412DB";

} // namespace

DatabaseConfig ReadDatabaseConfig() {
    using namespace veklib;
    DatabaseConfig config;
    const QString database_key = QLatin1String(kDatabaseKey);
    bool key_written_before = false;
    for (const QString& line : SettingsSectionLines(kPathSection)) {
        // Only the key part before '=' is compared, trimmed and case-insensitively, so a line "
        // prx412db = X" counts as written.
        if (line.section(u'=', 0, 0).trimmed().compare(database_key, Qt::CaseInsensitive) == 0)
            key_written_before = true;
    }
    // Without the key, the database is the default file name in the data folder.
    config.database = ReadIniString(kPathSection, database_key,
                                    QDir(Datapath()).filePath(QLatin1String(kDatabaseFileName)));
    // A first installation gets its database without a question; a configured file that
    // is missing beside other databases is more likely a typo or a moved file.
    const QDir folder = QFileInfo(config.database.trimmed()).absoluteDir();
    // Both suffix spellings are listed, so the check also works where the file system
    // distinguishes case.
    const bool folder_holds_database =
        !folder.entryList({QStringLiteral("*.fdb"), QStringLiteral("*.FDB")}, QDir::Files)
             .isEmpty();
    // Example: the key was written and the folder holds another .fdb file, so both terms are false
    // and the operator is asked.
    config.create_without_asking = !key_written_before || !folder_holds_database;
    config.client_library = ReadIniString(kPathSection, QStringLiteral("Firebird_DLL"),
                                          DatabaseConfig::DefaultClientLibrary());
    config.lock_folder = ReadIniString(kPathSection, QStringLiteral("Firebird_Lock"), QString());
    config.user = ReadIniString(kDatabaseSection, QStringLiteral("Benutzer"), config.user);
    config.password = ReadIniString(kDatabaseSection, QStringLiteral("Passwort"), config.password);
    config.forced_writes =
        ReadIniBool(kDatabaseSection, QStringLiteral("ForcedWrites"), config.forced_writes);
    // The setting is in megabytes and the default is converted down for the integer read. The
    // product is formed as qint64, because 4000 MB already gives 4,194,304,000 bytes, which is
    // beyond the range of int.
    config.backup_volume_bytes =
        qint64(ReadIniInteger(kDatabaseSection, QStringLiteral("Backup_Dateigroesse_MB"),
                              static_cast<int>(config.backup_volume_bytes / (1024 * 1024)))) *
        1024 * 1024;
    config.restore_file_pages =
        ReadIniInteger(kDatabaseSection, QStringLiteral("Restore_Dateigroesse_Seiten"),
                       static_cast<int>(config.restore_file_pages));
    config.reconnect_interval_ms = ReadIniInteger(
        kDatabaseSection, QStringLiteral("Wiederverbinden_ms"), config.reconnect_interval_ms);
    config.connect_timeout_s = ReadIniInteger(
        kDatabaseSection, QStringLiteral("Verbindung_Timeout_s"), config.connect_timeout_s);
    config.spool_retry_interval_ms =
        ReadIniInteger(kDatabaseSection, QStringLiteral("Zwischenspeicher_Intervall_ms"),
                       config.spool_retry_interval_ms);
    config.spool_file =
        ReadIniString(kDatabaseSection, QStringLiteral("Zwischenspeicher"), QString());
    config.config_folder = Configpath();
    return config;
}

// When no hash is stored, the entered password is checked against the hash of the built-in
// password.
bool CheckServicePassword(const QString& entered) {
    return veklib::PasswordMatches(
        entered, veklib::ReadIniString(kStationSection, kServicePasswordKey,
                                       QLatin1String(veklib::kDefaultServicePasswordHash)));
}

void WriteDatabaseName(const QString& database) {
    veklib::WriteIniString(kPathSection, QLatin1String(kDatabaseKey), database);
}

void WriteServicePassword(const QString& password) {
    // Only the salted hash is stored, never the password itself.
    veklib::WriteIniString(kStationSection, kServicePasswordKey,
                           veklib::MakePasswordHash(password));
}

} // namespace prx::store
