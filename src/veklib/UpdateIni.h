#pragma once
// The update file: a service technician patches the settings of a running station by
// dropping UPDATE.INI into the configuration folder. The next settings access archives it
// under UPDATES/Update_<nnn>.INI, removes it and applies its lines:
//   [Section]             the following key=value lines go to this section
//   key=value             written as they stand (blanks around "=" included)
//   DEL_SECTION name      removes a section with all its keys
//   DEL_KEY section,key   removes one key
//   REN_KEY section,old,new  moves the value of old to new
// Lines beginning with ";" or "//" are comments, and "//" ends a line's text.

#include "veklib/IniFile.h"

#include <QString>
#include <QStringList>

namespace prx::veklib {

// Applies the lines in order to `settings`, starting with no current section.
void ApplyUpdateLines(IniFile& settings, const QStringList& lines);

struct UpdateArchiveResult {
    QString archive_file; // the archive copy; empty when none was made
    bool removed = false; // the update file is gone
};

// Copies `update_file` to the first free name Update_001.INI ... Update_999.INI in
// `archive_folder` (created if missing) and removes it. The update file is removed only
// after a successful copy, so an update is never lost unarchived.
UpdateArchiveResult ArchiveUpdateFile(const QString& update_file, const QString& archive_folder);

} // namespace prx::veklib
