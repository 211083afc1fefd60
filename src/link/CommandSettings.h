#pragma once
// The values of section `PRX412` that travel in the parameter and calibration commands
// next to the order's own values. Read once at start-up; tests build the struct directly.

namespace prx::link {

struct CommandSettings {
    int kuehlung_bypass_ab_s = 30;                // `Kuehlung_bypass_ab_s`, "P" 6
    double delta_tempregeln = 2.5;                // `delta_Tempregeln`, "P" 26
    int eichwerte_berechnung = 0;                 // `Eichwerte_Berechnung`, "P" 27
    int gatetest_limit_igbt = 10000;              // `Gatetest_Limit_IGBT`, "P" 28
    int gatetest_limit_mosfet = -200;             // `Gatetest_Limit_Mosfet`, "P" 29
    double durchflusskontrolle_aktiv_nach_s = 10; // `Durchflusskontrolleaktivnach_s`, "P" 43
    double unterstrom_nach_s = 5;                 // `UnterStrom_nach_s`, "P" 44
    int eichkurve_tempdiff_max_obenunten = 20;    // `Eichkurve_Tempdiff_max_Obenunten`, "K" 7
    int eichkurve_single_temp_proz_offs = 2;      // `Eichkurve_Single_Temp_Proz_offs`, "K" 8
};

// Reads the keys through the settings accessors; a missing key is written back with its
// default, a value that cannot be read gives the default.
CommandSettings LoadCommandSettings();

} // namespace prx::link
