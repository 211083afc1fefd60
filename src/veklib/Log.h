#pragma once
// Log(category, text): the one call every part of the station uses to write the daily
// log file (TVekLogFile.h). The log object is created by the first entry once the
// program folders are known, and only while the setting COM_Logging is on. Main thread
// only.

#include <QDateTime>
#include <QString>
#include <functional>

namespace prx::veklib {

class TVekLogFile;

void Log(const QString& category, const QString& text);
// Writes what is queued now (the flush timer does this once a minute).
void FlushLog();
// Program end: writes what is queued and the closed line, closes the file.
void CloseLog();
// The process log object, or nullptr before the first entry.
TVekLogFile* LogFile();
// The clock entries are stamped with; nullptr restores the wall clock.
void SetLogClock(std::function<QDateTime()> clock);

} // namespace prx::veklib
