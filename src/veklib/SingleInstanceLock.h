#pragma once
// The one platform call behind "only one station per machine": an advisory lock on a file
// named after the program in a runtime folder. The kernel drops the lock when its process
// ends in any way, so a crashed station never blocks the next start.

#include <QString>

namespace prx::veklib {

class SingleInstanceLock {
public:
    enum class Outcome { Acquired, HeldElsewhere, Failed };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Tries to take the lock `name` + ".lock" in `folder` (RuntimeFolder() when empty)
    // without waiting. A lock this object already holds is released first.
    Outcome TryAcquire(const QString& name, const QString& folder = QString());
    void Release();
    bool Held() const { return fd_ >= 0; }

    // $XDG_RUNTIME_DIR when set, else the temporary folder.
    static QString RuntimeFolder();

private:
    int fd_ = -1;
};

} // namespace prx::veklib
