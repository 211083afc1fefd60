#pragma once
// The operating system's well-known folders under the names path settings use
// ("SystemPath.DesktopFolder" gives the token $DESKTOPFOLDER). Names of the older
// desktop world that have no folder on this platform map to an empty text, as do
// folders that do not exist.

#include <QList>
#include <QString>
#include <utility>

namespace prx::veklib {

// ("SystemPath.<Name>", folder) for every system folder name, in a fixed order.
QList<std::pair<QString, QString>> SystemFolders();

} // namespace prx::veklib
