/*
 * Builds a throwaway station in a temporary folder for library tests. The constructor resets the
 * library, creates the Config and lock folders and installs the scripted dialogs. The destructor
 * resets the library again and unhooks the dialogs. Options points the program file, working
 * directory and lock folder into that tree, and Start passes them to LibraryStartup. The free
 * helpers read and write raw bytes, and text goes through Windows-1252.
 */
#include "StationFolder.h"

#include "veklib/Codepage.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace prx::veklib::test {

StationFolder::StationFolder(const QString& station_name)
    : app_folder_(root_.path() + QStringLiteral("/veksoft/") + station_name) {
    // Resetting before anything else keeps state left by an earlier test out of this one.
    ResetLibraryForTests();
    QDir().mkpath(ConfigFolder());
    QDir().mkpath(LockFolder());
    // The library gets a pointer to a member, so the destructor must set it back to nullptr before
    // this object goes away.
    SetDialogs(&dialogs);
}

StationFolder::~StationFolder() {
    ResetLibraryForTests();
    SetDialogs(nullptr);
}

void StationFolder::WriteIni(const QString& text) const {
    // The folder is created again so the write still works if a test removed it after
    // construction.
    QDir().mkpath(ConfigFolder());
    WriteBytes(IniPath(), ToWin1252(text));
}

QString StationFolder::ReadIni() const {
    return FromWin1252(ReadBytes(IniPath()));
}

StartupOptions StationFolder::Options(const QStringList& parameters) const {
    StartupOptions options;
    options.program_file = app_folder_ + QStringLiteral("/prx412");
    options.parameters = parameters;
    options.working_directory = app_folder_;
    options.lock_folder = LockFolder();
    return options;
}

StartupResult StationFolder::Start(const QStringList& parameters) {
    return LibraryStartup(Options(parameters));
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE inside a void helper only returns from this helper; the calling test keeps
    // running, with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QStringList ReadLines(const QString& path) {
    QStringList lines = FromWin1252(ReadBytes(path)).split(QStringLiteral("\r\n"));
    // For example "a\r\nb\r\n" splits into "a", "b", "" and comes back as "a", "b"; a file without
    // a final CRLF keeps its last line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace prx::veklib::test
