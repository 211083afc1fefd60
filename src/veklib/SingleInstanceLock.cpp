#include "veklib/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace prx::veklib {

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::TryAcquire(const QString& name,
                                                           const QString& folder) {
    Release();
    const QString dir = folder.isEmpty() ? RuntimeFolder() : folder;
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(name + QStringLiteral(".lock")));
    // Not through a symbolic link: the temporary folder is shared with every user.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Outcome::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return Outcome::Acquired;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Failed;
}

void SingleInstanceLock::Release() {
    if (fd_ < 0) return;
    // The file stays: removing it could let a starting instance lock a file that another
    // one is about to replace.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

QString SingleInstanceLock::RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace prx::veklib
