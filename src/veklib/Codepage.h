#pragma once
// Windows-1252 at the edges: the settings file, the log, CSV files and the database
// connection keep the byte encoding of existing stations, so their files read back
// unchanged. Inside the program all text is QString.

#include <QByteArray>
#include <QString>

namespace prx::veklib {

QString FromWin1252(const QByteArray& bytes);
// A text file an operator may have saved with another editor: UTF-8 when it starts with
// the UTF-8 byte-order mark (which is not part of the text) or is valid UTF-8 with at
// least one multi-byte character; otherwise Windows-1252. German text in Windows-1252 is
// practically never valid UTF-8 as well, so the guess does not misread the station's own
// files.
QString FromTextFileBytes(const QByteArray& bytes);
// Characters without a Windows-1252 code become '?'.
QByteArray ToWin1252(const QString& text);

} // namespace prx::veklib
