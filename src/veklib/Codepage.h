#pragma once
// Windows-1252 at the edges: the settings file, the log, CSV files and the database
// connection keep the byte encoding of existing stations, so their files read back
// unchanged. Inside the program all text is QString.

#include <QByteArray>
#include <QString>

namespace prx::veklib {

QString FromWin1252(const QByteArray& bytes);
// Characters without a Windows-1252 code become '?'.
QByteArray ToWin1252(const QString& text);

} // namespace prx::veklib
