#pragma once
// The settings the order windows read once at start-up: the ranges of load times and load
// pauses the bench accepts (section PRX412), the names of the four regulation modes
// (section Regulierungsmodus) and the width of the history panel (section Screen_pos).

#include <QString>
#include <QStringList>
#include <array>

namespace prx::store {

inline constexpr int kModeCount = 4; // A to D can be chosen; E and F are never offered

struct OrderSettings {
    double lastpause_min_s = 0.1;
    double lastpause_max_s = 2;
    double lastdauer_min_s = 0.5;
    double lastdauer_max_s = 300;
    std::array<QString, kModeCount> mode_names = {
        QStringLiteral("Konstante Parameter"), QStringLiteral("tVM Regelung Vorlauf"),
        QStringLiteral("tVM Regelung immer"), QStringLiteral("Gatespannung je Prüfling")};
    int history_panel_width = 700;
};

// Reads the keys above; missing keys are written back with their defaults.
OrderSettings ReadOrderSettings();

// The entries of the regulation-mode list: letter, " - ", name, for A to D.
QStringList ModeListEntries(const std::array<QString, kModeCount>& names);

} // namespace prx::store
