/*
 * Returns a per-user lock folder in the temp directory, named after the user id and restricted to
 * its owner; on Windows it returns an empty string.
 */
#include "db/DbPlatform.h"

#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace prx::db {

QString UserLockFolder() {
#ifdef Q_OS_WIN
    return {};
#else
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("firebird-%1").arg(getuid()));
    // The path is returned even when mkpath fails, and the permissions are then left unchanged.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
#endif
}

} // namespace prx::db
