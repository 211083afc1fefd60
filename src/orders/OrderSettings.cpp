/*
 * Builds the order windows' settings from the INI file. Each key is read with the value a
 * default-constructed OrderSettings holds as its fallback, and the four mode names come from the
 * keys Modus_A to Modus_D.
 */
#include "orders/OrderSettings.h"

#include "veklib/Settings.h"

namespace prx::store {

OrderSettings ReadOrderSettings() {
    using namespace veklib;
    const OrderSettings defaults;
    OrderSettings settings;
    const QString main = QStringLiteral("PRX412");
    settings.lastpause_min_s =
        ReadIniFloat(main, QStringLiteral("Lastpause_Min_s"), defaults.lastpause_min_s);
    settings.lastpause_max_s =
        ReadIniFloat(main, QStringLiteral("Lastpause_Max_s"), defaults.lastpause_max_s);
    settings.lastdauer_min_s =
        ReadIniFloat(main, QStringLiteral("Lastdauer_Min_s"), defaults.lastdauer_min_s);
    settings.lastdauer_max_s =
        ReadIniFloat(main, QStringLiteral("Lastdauer_Max_s"), defaults.lastdauer_max_s);
    for (int i = 0; i < kModeCount; ++i) {
        // i from 0 to 3 gives the keys Modus_A to Modus_D; for i = 2 the key is Modus_C.
        const QString key = QStringLiteral("Modus_") + QChar(u'A' + i);
        settings.mode_names[static_cast<size_t>(i)] = ReadIniString(
            QStringLiteral("Regulierungsmodus"), key, defaults.mode_names[static_cast<size_t>(i)]);
    }
    settings.history_panel_width =
        ReadIniInteger(QStringLiteral("Screen_pos"), QStringLiteral("Panel_Historie_width"),
                       defaults.history_panel_width);
    return settings;
}

QStringList ModeListEntries(const std::array<QString, kModeCount>& names) {
    QStringList entries;
    // With the default names the second entry reads "B - tVM Regelung Vorlauf".
    for (int i = 0; i < kModeCount; ++i)
        entries << QChar(u'A' + i) + QStringLiteral(" - ") + names[static_cast<size_t>(i)];
    return entries;
}

} // namespace prx::store
