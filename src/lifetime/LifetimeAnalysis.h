#pragma once
// The lifetime evaluation of one test, as the page "Lebensdauer" and the test report show
// it: the end of life of every position, the Weibull fit of the cycles to failure with
// the running positions as censored units, and the predictions of the published lifetime
// models for the test's mean junction temperatures. Plain data and texts; the windows
// only draw them.

#include "lifetime/EndOfLife.h"
#include "lifetime/Forecast.h"
#include "lifetime/LifetimeModels.h"
#include "lifetime/Weibull.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace prx::lifetime {

struct LifetimeSummary {
    EndOfLifeRule rule;
    // Positions occupied at test start or now, or with records, in position order.
    std::vector<PositionLife> positions;
    // The end-of-life forecast of each position (valid for running ones), same order.
    std::vector<LifeForecast> forecasts;
    // One unit per position with records: failed at Nf or censored at its last cycle.
    std::vector<LifeObservation> units;
    WeibullFit fit;
    Bounds b50; // cycle by which half the batch is expected to have failed
    std::vector<PlotPosition> plot_points;
    // Means over the positions with values; from sensor A when a position has no tVM data.
    std::optional<double> delta_tj, tj_max, tj_min;
    bool tj_from_sensor_a = false;
    ModelPrediction lesit;
    ModelPrediction cips;
    int failed = 0;
    int running = 0;
    int stopped = 0; // by the controller for another error, or the test ended
    int removed = 0;
};

LifetimeSummary AnalyseLifetime(const model::TChartDaten& data,
                                const model::TVersuchskopfDaten& order,
                                const ReferenceSettings& reference = {});

// The table of positions: its column titles and the cells of one row.
QStringList LifetimeColumnTitles();
QStringList LifetimeRowTexts(const PositionLife& life, const model::TVersuchskopfDaten& order,
                             const LifeForecast& forecast = {});
// Index of the columns "Rth Ref. A / B", "Nf [Zyklen]" and "Prognose Nf".
inline constexpr int kRthReferenceColumn = 5;
inline constexpr int kStateColumn = 8;
inline constexpr int kForecastColumn = 10;
// "läuft" in the Nf column of a position that is still running; a position without end
// of life that no longer runs is named by what happened to it.
inline constexpr const char16_t* kRunningText = u"läuft";
QString StateText(const PositionLife& life);
// "4 mit Lebensdauerende, 6 laufend, 1 gestoppt, 1 ausgebaut" (each state counted apart).
QString CountsText(const LifetimeSummary& summary);
// "1 234 000 (90 %: 1 100 000 … 1 400 000)", its level with the interval; without an
// interval the reason ("1 234 000 (Bereich ab 2 Ausfällen durch VF)"); a running position
// without a forecast "noch keine Prognose (reason)"; "–" for the others.
QString ForecastText(const LifeForecast& forecast);
// How the forecast and its interval come about, in two sentences, for the page and the
// report.
QString ForecastExplanation();

// The device type the table names: the order's type text, else the device kind.
QString DeviceTypeText(const model::TVersuchskopfDaten& order);

// The order's bond wire data as the report lists them: "Strom je Bonddraht 10,0 A,
// Spannungsklasse 1200 V, Bonddrahtdurchmesser –"; "nicht angegeben" when none is given.
QString BondWireText(const model::TBonddrahtDaten& data);

// "β = 2,31  (1,52 … 3,51)" and the like, then a line naming the method; the reason
// when there is no fit.
QStringList FitTexts(const WeibullFit& fit);
// "LESIT: Nf = 123456 (…parameters…)" or "CIPS 2008: nicht berechenbar (fehlt: …)", with
// the range and input notes.
QString PredictionText(const ModelPrediction& prediction);

// Cycles as the operator reads them: whole numbers with thousands grouping by blanks;
// beyond what a whole number holds exactly (10^15), in powers of ten ("3,2·10^19").
QString CyclesText(double cycles);

// The note on sensor A's swing standing in for ΔTj, for the table, the models and the report.
inline constexpr const char16_t* kSensorAText = u"Sensor A";

// The report file: in `folder`, named after the test like its CSV export, ending in
// "_Bericht.pdf".
QString ProposedReportFile(const QString& folder, const QString& test_number);

} // namespace prx::lifetime
