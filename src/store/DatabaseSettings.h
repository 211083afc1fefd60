#pragma once
// The data module's configuration and the service password, read from the settings file.
// Missing keys are written back with their defaults, so a first start fills the file.
//
// [Path]      PRX412DB            database: local file or "host/port:path"
//                                 (default: data folder + "/DB412PRX.FDB")
//             Firebird_DLL        Firebird client library (default: the system's)
//             Firebird_Lock       lock folder of the embedded engine (default: per user)
// [Datenbank] Benutzer            database user (SYSDBA)
//             Passwort            database password (the built-in one)
//             ForcedWrites        new databases write through to the disk (ja)
//             Backup_Dateigroesse_MB       size of every backup file but the last (2000)
//             Restore_Dateigroesse_Seiten  pages of every database file but the last (250000)
//             Wiederverbinden_ms  pause between attempts to reach a lost database (5000)
//             Zwischenspeicher    spool file (default: beside the database)
// [PRX412]    Servicepasswort     salted hash of the service password
//                                 (default: the hash of the built-in one)

#include "store/DatabaseConfig.h"

#include <QString>

namespace prx::store {

DatabaseConfig ReadDatabaseConfig();

// True when `entered` is the service password that guards destructive actions.
bool CheckServicePassword(const QString& entered);
// Stores a new service password (as a salted hash).
void WriteServicePassword(const QString& password);
// The database the station works on from now on (after a restore on a server), so the
// next start opens it too.
void WriteDatabaseName(const QString& database);

} // namespace prx::store
