/*
 * Sets up what the order tests share. SettingsHome points the library's application and
 * configuration paths at a station folder of its own, then writes the given settings text there.
 * KeyOnDisk re-reads that file on every call, so it sees whatever the code under test has written
 * since. SampleOrder builds an order where each field holds a distinguishable value, and the
 * per-position values follow patterns in the position number.
 */
#include "OrderTestSupport.h"

#include "veklib/IniFile.h"
#include "veklib/LibraryValues.h"

namespace prx::store::test {

SettingsHome::SettingsHome(const QString& ini) {
    // Both paths are redirected before the settings text is written, so later reads go to this
    // folder. When the text is empty, no settings file is created at all.
    veklib::EditLibrary().app_path = station.AppFolder();
    veklib::EditLibrary().config_path = station.ConfigFolder();
    if (!ini.isEmpty()) station.WriteIni(ini);
}

QString SettingsHome::KeyOnDisk(const QString& section, const QString& key) const {
    // The file is loaded fresh on each call and not cached. If it is missing or fails to load, the
    // result is a null string, the same as for an absent key.
    const std::optional<veklib::IniFile> ini = veklib::IniFile::LoadFile(station.IniPath());
    if (!ini) return QString();
    return ini->Value(section, key).value_or(QString());
}

model::TVersuchskopfDaten SampleOrder() {
    model::TVersuchskopfDaten o;
    o.auftragkey = 7;
    o.versuchsnr = QStringLiteral("PRX-0815");
    o.bauteiltyp = QStringLiteral("FF600R12");
    o.bediener = QStringLiteral("Meier");
    o.aenderungsstand = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    o.abgeschlossen = true;
    o.datenpfad = QStringLiteral("daten");
    o.kommentar = QStringLiteral("05.03.2024 14:30:00 Strang 2 umgebaut");
    o.gesamtzyklusanzahl = 120000;
    o.versuchsstart = QDateTime(QDate(2024, 3, 6), QTime(8, 0));
    o.anzahlzyklenbisher = 4711;
    o.anzahldatensaetze = 815;
    o.bauteilart = 2;
    // Positions are numbered from 1 and PositionIndex maps each one to an array slot. For example,
    // position 4 is occupied (4 % 3 != 0), currently occupied (even), on channel 44 and at gate
    // voltage 9040. Position 3 is not occupied, and position 5 is not currently occupied.
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const size_t i = model::PositionIndex(p);
        o.belegung[i] = p % 3 != 0;
        o.belegung_aktuell[i] = p % 2 == 0;
        o.tempzuordnung[i] = static_cast<uint8_t>(p + 40);
        o.gatespannungen_bt[i] = 9000 + p * 10;
    }
    o.tempdioden_verwenden = 1;
    o.wasserkuehlung = 2;
    // The three entries of each of these arrays differ, so a swapped string index shows up in a
    // comparison.
    o.kuehltemperatur = {25, 30, 35};
    o.lastdauer = {1.5, 2.25, 3.0};
    o.lastpause = {0.1, 0.5, 1.0};
    o.laststrom = {150, 160, 170};
    o.zuheizen = true;
    o.zuheizen_leistung = {10, 20, 30};
    o.messstrom = 100;
    o.messpunkt_manfang = 50;
    o.messpunkt_lanfang = 60;
    o.gatespannung = 15000;
    o.gatespannung_max = 16000;
    o.gatespannung_min = 9000;
    o.gatespannung_off = 70;
    o.gatespannungregelgroesse = 80;
    o.regelung = u'B';
    o.delta_tvm_epsilon = 3;
    o.master_bt = 14;
    o.grenzen_aktiv = true;
    o.delta_i_ot = 5;
    o.tc_ot = 150.5;
    o.vgate_ot = 17000;
    o.vgate_ut = 11000;
    o.igate_ot = 12.5;
    o.vfanstieg_proz_ot = 7.5;
    o.delta_tvm_kontrolle = true;
    o.delta_tvm_ot = 12.5;
    o.rth_anstieg_proz_ot = 20.5;
    o.durchflusskontrolle = true;
    o.durchfluss_ot = 30;
    o.durchfluss_ut = 4;
    o.durchfluss_ot_teil = 20;
    o.durchfluss_ut_teil = 3;
    return o;
}

} // namespace prx::store::test
