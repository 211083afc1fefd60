// The settings file as it lies on disk (Windows-1252 bytes): loading must not fail on any
// content, and a file the station wrote must read back as the same settings, so saving
// after a load never changes what was there.

#include "FuzzCheck.h"
#include "veklib/Codepage.h"
#include "veklib/IniFile.h"

using namespace prx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const veklib::IniFile ini =
        veklib::IniFile::FromText(veklib::FromWin1252(fuzz::Bytes(data, size)));
    const QByteArray written = veklib::ToWin1252(ini.ToText());
    const veklib::IniFile again = veklib::IniFile::FromText(veklib::FromWin1252(written));
    fuzz::Check(veklib::ToWin1252(again.ToText()) == written, "settings read back as written");

    // Every key the file holds is found again by its section and key.
    for (const QString& section : ini.SectionNames()) {
        fuzz::Check(ini.SectionExists(section), "section found");
        for (const QString& line : ini.SectionLines(section)) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0) continue;
            fuzz::Check(ini.Value(section, line.first(eq)).has_value(), "key found");
        }
    }
    return 0;
}
