/*
 * Picks the platform's Firebird client library name, and where the spool file lies when none is
 * set.
 */
#include "store/DatabaseConfig.h"

#include "db/DatabaseLocation.h"

#include <QDir>
#include <QFileInfo>

namespace prx::store {

QString DatabaseConfig::DefaultClientLibrary() {
#ifdef Q_OS_WIN
    return QStringLiteral("fbclient.dll");
#else
    return QStringLiteral("libfbclient.so.2");
#endif
}

QString DatabaseConfig::SpoolFile() const {
    if (!spool_file.isEmpty()) return spool_file;
    const db::DatabaseLocation location = db::LocateDatabase(database);
    // A local database keeps its spool beside it; a server's goes to the config folder, else the
    // working directory.
    if (!location.remote) return location.path + QStringLiteral(".spool");
    return QDir(config_folder.isEmpty() ? QDir::currentPath() : config_folder)
        .filePath(QStringLiteral("DB412PRX.spool"));
}

} // namespace prx::store
