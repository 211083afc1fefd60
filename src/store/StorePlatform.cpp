#include "store/StorePlatform.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace prx::store {

QString UserLockFolder() {
#ifdef Q_OS_WIN
    return {};
#else
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("firebird-%1").arg(getuid()));
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
#endif
}

bool FlushToDisk(QFile& file) {
    if (!file.flush()) return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fdatasync(file.handle()) == 0;
#endif
}

} // namespace prx::store
