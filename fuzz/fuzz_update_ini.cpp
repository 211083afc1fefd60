// UPDATE.INI applied to a settings file: any content must apply without harm, and the
// patched file, once read, must read back the same after every later save. (Update lines
// are written as they stand, blanks around "=" included; loading trims them, so the first
// load may tidy a patched line, but never again.)

#include "FuzzCheck.h"
#include "veklib/Codepage.h"
#include "veklib/IniFile.h"
#include "veklib/UpdateIni.h"

using namespace prx;

namespace {

const QString kSettings = QStringLiteral("[Firma]\r\nName=Prüfstand 1\r\n[Station]\r\n"
                                         "Intervall=500\r\nPort=4001\r\n[Leer]\r\n");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    veklib::IniFile ini = veklib::IniFile::FromText(kSettings);
    // The station reads the update file the same way: lines by LF, a CR before it dropped.
    QStringList lines = veklib::FromWin1252(fuzz::Bytes(data, size)).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    veklib::ApplyUpdateLines(ini, lines);

    const veklib::IniFile loaded =
        veklib::IniFile::FromText(veklib::FromWin1252(veklib::ToWin1252(ini.ToText())));
    const QByteArray saved = veklib::ToWin1252(loaded.ToText());
    const veklib::IniFile again = veklib::IniFile::FromText(veklib::FromWin1252(saved));
    fuzz::Check(veklib::ToWin1252(again.ToText()) == saved, "patched settings read back");
    return 0;
}
