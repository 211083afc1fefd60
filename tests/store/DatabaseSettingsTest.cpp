/*
 * Tests ReadDatabaseConfig and the service password functions against a temporary program folder.
 * Before each test the fixture resets the shared library state and points the app, config and data
 * paths into a fresh temporary directory, then resets again afterwards, so no real settings file
 * is read or changed. IniText closes the library's settings and returns the ini file's raw bytes,
 * or empty bytes if it cannot be opened. One test checks the defaults a first start returns and
 * writes, the other that the service password only ever reaches the file as a hash.
 */
#include "store/DatabaseSettings.h"

#include "veklib/LibraryStartup.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::store {
namespace {

// A program folder of its own with Config/ and Data/; the common library is reset around.
class DatabaseSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        veklib::ResetLibraryForTests();
        QDir(dir_.path()).mkpath(QStringLiteral("Config"));
        veklib::EditLibrary().app_path = dir_.path();
        veklib::EditLibrary().config_path = dir_.filePath(QStringLiteral("Config"));
        veklib::EditLibrary().datapath = dir_.filePath(QStringLiteral("Data"));
    }
    void TearDown() override { veklib::ResetLibraryForTests(); }

    QByteArray IniText() {
        veklib::CloseSettings();
        QFile file(dir_.filePath(QStringLiteral("Config/MERIDANT.INI")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(DatabaseSettingsTest, AFirstStartWritesEveryKeyWithItsDefault) {
    const DatabaseConfig config = ReadDatabaseConfig();
    // The default database lies in the Data folder, although SetUp creates only Config.
    EXPECT_EQ(config.database, dir_.filePath(QStringLiteral("Data/DB412PRX.FDB")));
    EXPECT_EQ(config.client_library, DatabaseConfig::DefaultClientLibrary());
    EXPECT_EQ(config.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(config.password, QStringLiteral("quillbend"));
    EXPECT_TRUE(config.forced_writes);
    // The 2000 MB default is converted to bytes: 2000 * 1024 * 1024.
    EXPECT_EQ(config.backup_volume_bytes, 2000LL * 1024 * 1024);
    EXPECT_EQ(config.connect_timeout_s, 10);
    EXPECT_EQ(config.spool_retry_interval_ms, 30000);
    EXPECT_EQ(config.config_folder, dir_.filePath(QStringLiteral("Config")));
    // The spool file is the database path with ".spool" appended.
    EXPECT_EQ(config.SpoolFile(), config.database + QStringLiteral(".spool"));
    const QByteArray ini = IniText();
    // (Keys whose default is empty stay out of the file, as every empty default does.)
    for (const char* key :
         {"PRX412DB=", "Firebird_DLL=", "Benutzer=SYSDBA", "Passwort=quillbend",
          "ForcedWrites=", "Backup_Dateigroesse_MB=2000", "Wiederverbinden_ms=5000",
          "Verbindung_Timeout_s=10", "Zwischenspeicher_Intervall_ms=30000"})
        EXPECT_TRUE(ini.contains(key)) << key;
}

TEST_F(DatabaseSettingsTest, TheServicePasswordIsKeptOnlyAsAHash) {
    EXPECT_TRUE(CheckServicePassword(QStringLiteral("quillbend"))); // built-in default
    EXPECT_FALSE(CheckServicePassword(QString()));
    // After a new password is written, the built-in default no longer passes the check.
    WriteServicePassword(QStringLiteral("Neu-2024"));
    EXPECT_TRUE(CheckServicePassword(QStringLiteral("Neu-2024")));
    EXPECT_FALSE(CheckServicePassword(QStringLiteral("quillbend")));
    const QByteArray ini = IniText();
    EXPECT_TRUE(ini.contains("Servicepasswort="));
    EXPECT_FALSE(ini.contains("Neu-2024"));
    EXPECT_FALSE(ini.contains("quillbend\r\n[")); // no clear service password
}

} // namespace
} // namespace prx::store
