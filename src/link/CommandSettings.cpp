/*
 * Reads the keys of section PRX412 into a CommandSettings, one key at a time. Each key falls back
 * to the member initializer of a default-built struct, so the values in CommandSettings.h are the
 * only defaults. Whole-number keys go through ReadIniInteger and the fractional ones through
 * ReadIniFloat.
 */
#include "link/CommandSettings.h"

#include "veklib/Settings.h"

namespace prx::link {

CommandSettings LoadCommandSettings() {
    const QString section = QStringLiteral("PRX412");
    const CommandSettings defaults;
    CommandSettings s;
    s.kuehlung_bypass_ab_s = veklib::ReadIniInteger(section, QStringLiteral("Kuehlung_bypass_ab_s"),
                                                    defaults.kuehlung_bypass_ab_s);
    s.delta_tempregeln = veklib::ReadIniFloat(section, QStringLiteral("delta_Tempregeln"),
                                              defaults.delta_tempregeln);
    s.eichwerte_berechnung = veklib::ReadIniInteger(section, QStringLiteral("Eichwerte_Berechnung"),
                                                    defaults.eichwerte_berechnung);
    s.gatetest_limit_igbt = veklib::ReadIniInteger(section, QStringLiteral("Gatetest_Limit_IGBT"),
                                                   defaults.gatetest_limit_igbt);
    s.gatetest_limit_mosfet = veklib::ReadIniInteger(
        section, QStringLiteral("Gatetest_Limit_Mosfet"), defaults.gatetest_limit_mosfet);
    s.durchflusskontrolle_aktiv_nach_s =
        veklib::ReadIniFloat(section, QStringLiteral("Durchflusskontrolleaktivnach_s"),
                             defaults.durchflusskontrolle_aktiv_nach_s);
    s.unterstrom_nach_s = veklib::ReadIniFloat(section, QStringLiteral("UnterStrom_nach_s"),
                                               defaults.unterstrom_nach_s);
    s.eichkurve_tempdiff_max_obenunten =
        veklib::ReadIniInteger(section, QStringLiteral("Eichkurve_Tempdiff_max_Obenunten"),
                               defaults.eichkurve_tempdiff_max_obenunten);
    s.eichkurve_single_temp_proz_offs =
        veklib::ReadIniInteger(section, QStringLiteral("Eichkurve_Single_Temp_Proz_offs"),
                               defaults.eichkurve_single_temp_proz_offs);
    return s;
}

} // namespace prx::link
