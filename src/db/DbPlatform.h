#pragma once
// The one operating-system call the client layer needs, kept apart so the rest builds on any
// platform.

#include <QString>

namespace prx::db {

// A lock folder for the embedded database engine that only this user uses. The engine's
// default folder is shared and not writable for ordinary users. Empty where the platform
// needs none.
QString UserLockFolder();

} // namespace prx::db
