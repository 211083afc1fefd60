#pragma once
// The few operating-system calls the store needs, kept in one place so the rest builds on
// any platform.

#include <QFile>
#include <QString>

namespace prx::store {

// A lock folder for the embedded database engine that only this user uses. The engine's
// default folder is shared and not writable for ordinary users. Empty where the platform
// needs none.
QString UserLockFolder();

// Forces what was written to `file` onto the disk (not just into the page cache).
bool FlushToDisk(QFile& file);

} // namespace prx::store
