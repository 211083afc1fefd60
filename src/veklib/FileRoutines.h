#pragma once
// File routines of the common library. Both take paths that may hold "$" placeholders of
// the variable table (VariableTable.h).

#include <QString>
#include <cstdint>

namespace prx::veklib {

// Deletes a file, telling the operator (note dialog) each time it resists: after the
// first attempt (V1) the read-only mark is cleared and it is tried again; a second
// failure (V2) and the final one (V3) are reported as well. True when the file was
// deleted. (There is no shell delete on this platform to try between V2 and V3.)
bool DeleteFileRetry(const QString& path);

// Copies source to destination, replacing the destination. False when either file cannot
// be opened or the copy fails. Old stations could keep source files in a compressed
// format of their operating system; that format has no counterpart here, so the copy is
// a plain one.
bool CopyFileLz(const QString& source, const QString& destination);

// The attributes of a file as the notes about undeletable files show them, in the bit
// layout operators know from existing stations: 0x01 read-only (owner may not write),
// 0x02 hidden (name begins with "."), 0x10 folder, 0x80 normal (none of these);
// 0xFFFF when the file does not exist.
std::uint16_t FileAttributeMask(const QString& path);

} // namespace prx::veklib
