#pragma once
// The pages of the main window, for the window and for what wires the charts to them.

#include <QStringList>

namespace prx::app {

// The pages in the order of the page control; F1 to F9 select them.
enum class Page {
    Parameter,
    BenchValues,
    Calibration,
    PreRun,
    Trend,
    Table,
    Logging,
    Mail,
    Service,
};
inline constexpr int kPageCount = 9;
inline const QStringList kPageTitles = {
    QStringLiteral("V Parameter"),    QStringLiteral("Prüfstandwerte"),
    QStringLiteral("Kalibrierdaten"), QStringLiteral("Vorlauf"),
    QStringLiteral("Werteverlauf"),   QStringLiteral("Tabelle"),
    QStringLiteral("Logging"),        QStringLiteral("Mail-System"),
    QStringLiteral("Service")};

} // namespace prx::app
