/*
 * Reads the station's settings from the settings file into one StationSettings and writes a few of
 * them back. LoadStationSettings starts from a default-built struct and hands each field's current
 * value to the ini readers as the default, so an absent key keeps the initial value from the
 * header. The section readers run in a fixed order: power-supply count, link, messages, status
 * file, actions. The writers store the power-supply count (removing the key outside 1 to 4), the
 * last calibration run's values and the import folder.
 */
#include "bench/StationSettings.h"

#include "veklib/IniFile.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"
#include "veklib/TextToolkit.h"

#include <optional>

namespace prx::bench {

namespace {

const QString kPrx412 = QStringLiteral("PRX412");
const QString kEvents = QStringLiteral("Errors_and_Events");
const QString kStatusTexts = QStringLiteral("ZRNStatus_Texte");
const QString kPathSection = QStringLiteral("Path");
const QString kPowerSupplyKey = QStringLiteral("Netzteile_Konfig_Anzahl");
const QString kImportPathKey = QStringLiteral("ImportPath");
const QString kCalStart = QStringLiteral("Eichkurve_Start");
const QString kCalStep = QStringLiteral("Eichkurve_Inc");
const QString kCalEnd = QStringLiteral("Eichkurve_Stop");
const QString kCalTau = QStringLiteral("TAU_Eichkurvenbestimmung_s");
const QString kCalCycle = QStringLiteral("Zyklusdauer_Eichkurvenbestimmung_s");

using veklib::ReadIniBool;
using veklib::ReadIniExpanded;
using veklib::ReadIniFloat;
using veklib::ReadIniInteger;
using veklib::ReadIniString;

// Each key of section PRX412 falls back to the field's current value, so absent keys leave the
// LinkSettings defaults in place.
void ReadLink(link::LinkSettings& link) {
    link.host = ReadIniString(kPrx412, QStringLiteral("IPAdresse"), link.host);
    link.port = ReadIniString(kPrx412, QStringLiteral("Port"), link.port);
    link.status_period_ms =
        ReadIniInteger(kPrx412, QStringLiteral("Frequenz_Z"), link.status_period_ms);
    link.reply_timeout_ms =
        ReadIniInteger(kPrx412, QStringLiteral("Timeout"), link.reply_timeout_ms);
}

// The mail switches and headers go straight into the struct. The error and event texts are read
// one number at a time, with key and default supplied by MessageTexts. The two headers and the two
// mark strings are read into locals and handed to the texts only at the end.
void ReadMessages(StationSettings& s) {
    s.mail_active = ReadIniBool(kEvents, QStringLiteral("Mail_aktiv"), s.mail_active);
    s.mail_on_status_change =
        ReadIniBool(kEvents, QStringLiteral("Mail_on_Statuschange"), s.mail_on_status_change);
    s.status_changed_header =
        ReadIniString(kEvents, QStringLiteral("StatusChangedHeader"), s.status_changed_header);
    s.mail_on_mode_change =
        ReadIniBool(kEvents, QStringLiteral("Mail_on_BAchange"), s.mail_on_mode_change);
    s.mode_changed_header =
        ReadIniString(kEvents, QStringLiteral("BAchangedHeader"), s.mode_changed_header);

    using Texts = link::MessageTexts;
    Texts& texts = s.message_texts;
    const QString error_header =
        ReadIniString(kEvents, QStringLiteral("ErrorHeader"), QStringLiteral("Fehler an PRX412"));
    const QString error_marks = ReadIniString(kEvents, QStringLiteral("Mail_on_Errors"),
                                              QString::fromLatin1(Texts::kDefaultErrorMarks));
    // Both bounds are inclusive, so kLastError itself gets a text.
    for (int n = Texts::kFirstError; n <= Texts::kLastError; ++n)
        texts.SetText(n, ReadIniString(kEvents, Texts::SettingsKey(n), Texts::DefaultText(n)));
    const QString event_header =
        ReadIniString(kEvents, QStringLiteral("EventHeader"), QStringLiteral("Ereignis an PRX412"));
    const QString event_marks = ReadIniString(kEvents, QStringLiteral("Mail_on_Events"),
                                              QString::fromLatin1(Texts::kDefaultEventMarks));
    for (int n = Texts::kFirstEvent; n <= Texts::kLastEvent; ++n)
        texts.SetText(n, ReadIniString(kEvents, Texts::SettingsKey(n), Texts::DefaultText(n)));
    // SetHeaders takes the event header first and the error header second, the reverse of the
    // order they were read in.
    texts.SetHeaders(event_header, error_header);
    texts.SetMailMarks(event_marks, error_marks);
}

// The plant name must be read first: the status file path is looked up in a section named after
// the plant, and its default is built from that name.
void ReadStatusFile(StationSettings& s) {
    s.plant_name = ReadIniString(kPrx412, QStringLiteral("Anlagenname"), s.plant_name);
    s.status_file_path = ReadIniExpanded(s.plant_name, QStringLiteral("ZRN_Filename"),
                                         DefaultStatusFileName(s.plant_name));
    StatusFileTexts& t = s.status_texts;
    // Each code is passed in as its own default, so a missing key keeps the StatusFileTexts
    // default, for example "NC" for Offline.
    const auto read = [](const char* key, QString& value) {
        value = ReadIniString(kStatusTexts, QString::fromLatin1(key), value);
    };
    read("Offline", t.offline);
    read("keine_Versuch", t.keine_versuch);
    read("standby_idle", t.standby_idle);
    read("standby_stopped", t.standby_stopped);
    read("standby_beendet", t.standby_beendet);
    read("Working_aufzeichnung", t.working_aufzeichnung);
    read("Working_Vorlauf", t.working_vorlauf);
    read("Working_Kalibrierung", t.working_kalibrierung);
    read("Nachlauf", t.nachlauf);
    read("HVTEST", t.hvtest);
    read("Fail", t.fail);
}

void ReadActions(StationSettings& s) {
    // The command settings come whole from LoadCommandSettings and replace the struct's defaults
    // rather than being read key by key here.
    s.command = link::LoadCommandSettings();
    s.document_recording =
        ReadIniBool(kPrx412, QStringLiteral("Dokumentieren_S"), s.document_recording);
    s.document_prerun = ReadIniBool(kPrx412, QStringLiteral("Dokumentieren_V"), s.document_prerun);
    s.document_parameters =
        ReadIniBool(kPrx412, QStringLiteral("Dokumentieren_P"), s.document_parameters);
    link::CalibrationRunValues& run = s.calibration_run;
    run.tau_s = ReadIniFloat(kPrx412, kCalTau, run.tau_s);
    run.cycle_s = ReadIniFloat(kPrx412, kCalCycle, run.cycle_s);
    run.start = ReadIniFloat(kPrx412, kCalStart, run.start);
    run.step = ReadIniFloat(kPrx412, kCalStep, run.step);
    run.end = ReadIniFloat(kPrx412, kCalEnd, run.end);
    // With an empty program folder the import default becomes "./Import"; otherwise it is the
    // program folder followed by "/Import".
    const QString app = veklib::AppPath();
    s.import_path =
        ReadIniExpanded(kPathSection, kImportPathKey,
                        (app.isEmpty() ? QStringLiteral(".") : app) + QStringLiteral("/Import"));
}

// The settings accessors write and read keys but never remove one: the key is removed in
// the file itself, which every accessor has kept up to date, and the settings are read
// from it again. Without a settings file (no program folder) there is nothing to remove.
void DeleteSettingsKey(const QString& section, const QString& key) {
    const QString file = veklib::SettingsFileName();
    if (file.isEmpty()) return;
    // If the file cannot be loaded, no key is removed and the settings are not reloaded.
    std::optional<veklib::IniFile> ini = veklib::IniFile::LoadFile(file);
    if (!ini) return;
    ini->DeleteKey(section, key);
    ini->SaveFile(file);
    veklib::LoadSettings();
}

} // namespace

QString DefaultStatusFileName(const QString& plant_name) {
    const QString file = QStringLiteral("ZRNSTAT_") + plant_name + QStringLiteral(".txt");
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\userdata\\ZRN\\") + file;
#else
    // No drive letters here: the plant operator's folder lives under the data folder.
    const QString data = veklib::Datapath();
    return (data.isEmpty() ? QStringLiteral("Data") : data) + QStringLiteral("/ZRN/") + file;
#endif
}

int PowerSupplyCountFromText(const QString& text) {
    // The text is trimmed before the comparison, so " Nein " also gives -1.
    if (text.trimmed().compare(QStringLiteral("NEIN"), Qt::CaseInsensitive) == 0) return -1;
    if (veklib::IsNumericText(text)) return veklib::LeadingInt(text);
    return 0;
}

// When the key is absent the text "nein" is used, which gives -1 and matches the struct's initial
// value.
StationSettings LoadStationSettings() {
    StationSettings s;
    s.power_supply_count = PowerSupplyCountFromText(
        ReadIniString(kPrx412, QStringLiteral("Netzteile_Konfig_Anzahl"), QStringLiteral("nein")));
    ReadLink(s.link);
    ReadMessages(s);
    ReadStatusFile(s);
    ReadActions(s);
    return s;
}

// For example, 0, 5 and -1 all remove the key; the next load then falls back to "nein" and the
// count becomes -1.
void WritePowerSupplyCount(int count) {
    if (count >= 1 && count <= 4)
        veklib::WriteIniInteger(kPrx412, kPowerSupplyKey, count);
    else
        DeleteSettingsKey(kPrx412, kPowerSupplyKey);
}

// Each value is written with two decimals. The next LoadStationSettings reads these keys back into
// calibration_run.
void WriteCalibrationRunValues(const link::CalibrationRunValues& run) {
    veklib::WriteIniFloat(kPrx412, kCalStart, 2, run.start);
    veklib::WriteIniFloat(kPrx412, kCalStep, 2, run.step);
    veklib::WriteIniFloat(kPrx412, kCalEnd, 2, run.end);
    veklib::WriteIniFloat(kPrx412, kCalTau, 2, run.tau_s);
    veklib::WriteIniFloat(kPrx412, kCalCycle, 2, run.cycle_s);
}

// The folder is stored exactly as given; no check or expansion happens here.
void WriteImportPath(const QString& folder) {
    veklib::WriteIniString(kPathSection, kImportPathKey, folder);
}

} // namespace prx::bench
