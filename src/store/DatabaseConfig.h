#pragma once
// Everything the data module needs to reach its database. Filled from the settings file
// by the program (section Path: PRX412DB, Firebird_DLL, ...); tests fill it directly.

#include <QString>

namespace prx::store {

// The database administrator password built into existing stations; the setting that
// replaces it defaults to it, and it is never written to a log.
inline constexpr const char* kDefaultDatabasePassword = "quillbend";
inline constexpr const char* kDefaultDatabaseUser = "SYSDBA";
// File name of the station's database in the data folder.
inline constexpr const char* kDatabaseFileName = "DB412PRX.FDB";

struct DatabaseConfig {
    // Local file (embedded engine, created when missing) or "host/port:path".
    QString database;
    // Firebird client library; a bare file name is looked up by the system loader.
    QString client_library = DefaultClientLibrary();
    QString user = QLatin1String(kDefaultDatabaseUser);
    QString password = QLatin1String(kDefaultDatabasePassword);
    QString role;
    // Lock folder of the embedded engine; empty: a folder of this user's own.
    QString lock_folder;
    // Folder searched for the update script UPDATE.SQL; empty: no update script.
    QString config_folder;
    // Spool file of records the database could not take; empty: beside a local database
    // (its name + ".spool"), or "DB412PRX.spool" in the config folder for a server.
    QString spool_file;
    // New databases write every page through to the disk, so a power cut loses nothing
    // that was committed.
    bool forced_writes = true;
    // A missing local database file is created without asking: a first installation
    // (the database key was just written with its default, or its folder holds no
    // database yet). Otherwise `TDM412::SetCreateQuestion` decides.
    bool create_without_asking = true;
    // A backup spread over several files puts this many bytes into every file but the last.
    qint64 backup_volume_bytes = 2000LL * 1024 * 1024;
    // A restore into several database files puts this many pages into every file but the
    // last.
    qint64 restore_file_pages = 250000;
    // After the connection was lost, a new attempt is made at most this often; records
    // arriving in between go to the spool at once instead of waiting for a timeout.
    int reconnect_interval_ms = 5000;
    // A database server that has not answered within this many seconds counts as
    // unreachable. Attempts after a lost connection run in the background, so the window
    // never waits for them.
    int connect_timeout_s = 10;
    // Records waiting in the spool are tried again this often, also when no new record
    // arrives (after the last record of a test).
    int spool_retry_interval_ms = 30000;
    // Waiting records written per commit while the spool drains, so records handed over
    // meanwhile and a close never wait behind a long spool.
    int spool_records_per_turn = 10;
    // A statement of the store worker that has not returned within this time (a server or
    // network gone silent: the client library has no receive timeout of its own) makes it
    // give up its attachment and attach afresh.
    int statement_timeout_ms = 30000;
    // A record the database has not taken within this time goes to the spool, so it is on
    // disk although the database is slow or silent; records handed over while it is
    // follow it there at once.
    int spool_after_ms = 1000;
    // When the station closes, the store worker stores what it still holds for at most
    // this long; the rest goes to the spool.
    int close_deadline_ms = 5000;

    static QString DefaultClientLibrary();
    // The spool file this configuration uses.
    QString SpoolFile() const;
};

} // namespace prx::store
