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

// Tells the system that the memory from `begin` on (`bytes` long) is about to be written
// in full: its pages are mapped in one go instead of one fault at a time, in large pages
// where the system offers them. Only a hint; nothing changes where the platform has none.
void PrepareForWriting(void* begin, size_t bytes);

// Forces what was written to `file` onto the disk (not just into the page cache).
bool FlushToDisk(QFile& file);

} // namespace prx::store
