/*
 * Builds a throwaway station tree with Config and locks folders in a temporary folder, and resets
 * the common library on construction and destruction so that no state passes between tests. The
 * ini is written and read as Windows-1252, and Start runs the library start-up pointed at this
 * tree.
 */
#include "StationHome.h"

#include "veklib/Codepage.h"
#include "veklib/LibraryStartup.h"

#include <QDir>
#include <QFile>

namespace prx::test {

StationHome::StationHome() {
    veklib::ResetLibraryForTests();
    QDir().mkpath(AppFolder() + QStringLiteral("/Config"));
    QDir().mkpath(Root() + QStringLiteral("/locks"));
}

StationHome::~StationHome() {
    veklib::ResetLibraryForTests();
}

void StationHome::WriteIni(const QString& text) const {
    QFile file(IniPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(veklib::ToWin1252(text));
}

QString StationHome::ReadIni() const {
    return veklib::FromWin1252(ReadFileBytes(IniPath()));
}

bool StationHome::Start() const {
    veklib::StartupOptions options;
    options.program_file = AppFolder() + QStringLiteral("/prx412");
    options.working_directory = AppFolder();
    options.lock_folder = Root() + QStringLiteral("/locks");
    return veklib::LibraryStartup(options).proceed;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace prx::test
