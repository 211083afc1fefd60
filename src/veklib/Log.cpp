#include "veklib/Log.h"

#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"
#include "veklib/TVekLogFile.h"

#include <memory>

namespace prx::veklib {

namespace {

std::unique_ptr<TVekLogFile>& LogObject() {
    static std::unique_ptr<TVekLogFile> log;
    return log;
}

std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime Now() {
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

// The settings as they stand in memory; loaded for the copy and released again.
QStringList SettingsForCopy() {
    const QStringList lines = SettingsLines();
    CloseSettings();
    return lines;
}

} // namespace

void Log(const QString& category, const QString& text) {
    if (!Library().com_logging) return;
    static bool creating = false;
    std::unique_ptr<TVekLogFile>& log = LogObject();
    if (!log) {
        // Before the start-up has found the program folders there is nowhere to write.
        // An entry raised while the log itself is being created (a settings error shown
        // during the settings copy) has no log to go to yet.
        if (CommonAppPath().isEmpty() || creating) return;
        creating = true;
        TVekLogFile::Setup setup;
        setup.folder = CommonAppPath();
        setup.base_name = TVekLogFile::BaseName(AppName(), Library().parameters);
        setup.clock = Now;
        setup.settings_lines = SettingsForCopy;
        setup.closing = IsClosing;
        log = std::make_unique<TVekLogFile>(std::move(setup));
        creating = false;
    }
    log->Add(category, text);
}

void FlushLog() {
    if (LogObject()) LogObject()->Flush();
}

void CloseLog() {
    LogObject().reset();
}

TVekLogFile* LogFile() {
    return LogObject().get();
}

void SetLogClock(std::function<QDateTime()> clock) {
    Clock() = std::move(clock);
}

} // namespace prx::veklib
