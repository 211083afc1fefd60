#pragma once
// Everything the station core reads from the settings file, read once at start-up by
// LoadStationSettings (missing keys are written back with their defaults). Tests build a
// StationSettings directly or from a settings file of their own.

#include "bench/StatusFile.h"
#include "link/CommandBuilders.h"
#include "link/CommandSettings.h"
#include "link/LinkSettings.h"
#include "link/MessageTexts.h"

#include <QString>

namespace prx::bench {

struct StationSettings {
    link::LinkSettings link;                     // section PRX412
    QString plant_name = QStringLiteral("PCT_"); // `Anlagenname`
    QString status_file_path;                    // `ZRN_Filename` in the plant's section
    StatusFileTexts status_texts;                // section ZRNStatus_Texte
    link::MessageTexts message_texts;            // section Errors_and_Events
    bool mail_active = true;                     // `Mail_aktiv`
    bool mail_on_status_change = true;           // `Mail_on_Statuschange`
    QString status_changed_header = QStringLiteral("Anlagenstatus geändert");
    bool mail_on_mode_change = true; // `Mail_on_BAchange`
    QString mode_changed_header = QStringLiteral("Betriebsart geändert");
    int power_supply_count = -1;   // `Netzteile_Konfig_Anzahl`; -1 feature off
    link::CommandSettings command; // the settings sent in "P" and "K"
    // Whether the operator documents the change before parameters go to the bench
    // (`Dokumentieren_P`), before a pre-run (`Dokumentieren_V`) and before a recording
    // (`Dokumentieren_S`).
    bool document_parameters = false;
    bool document_prerun = false;
    bool document_recording = true;
    // The calibration page starts with the values of the last calibration run
    // (`Eichkurve_Start`, `Eichkurve_Inc`, `Eichkurve_Stop`, `TAU_Eichkurvenbestimmung_s`,
    // `Zyklusdauer_Eichkurvenbestimmung_s`).
    link::CalibrationRunValues calibration_run{150, 20, 10, 10, 10, false};
    QString import_path; // `ImportPath` in section Path: where calibration imports start
};

// The status file of a plant when the settings name none.
QString DefaultStatusFileName(const QString& plant_name);

// `Netzteile_Konfig_Anzahl`: "nein" in any letter case switches the feature off (-1), a
// number is the count, anything else counts as 0.
int PowerSupplyCountFromText(const QString& text);

StationSettings LoadStationSettings();

// The power-supply count the operator configured: 1 to 4 is stored; anything else removes
// the key, so the next start finds the feature off. Written to disk at once.
void WritePowerSupplyCount(int count);
// The values of a calibration run just started, with two decimals, as the next start's
// initial values.
void WriteCalibrationRunValues(const link::CalibrationRunValues& run);
void WriteImportPath(const QString& folder);

} // namespace prx::bench
