/*
 * Reads a demo run's progress off the main window into a DemoState: record counts, the trend
 * curves, and the lifetime page's summary after a refresh. ShowsTheStory judges from that state
 * alone whether the run is worth photographing. DescribePage and DescribeDemo turn the same state
 * into a German caption per page and an English summary line.
 */
#include "app/DemoRun.h"

#include "app/LifetimePage.h"
#include "app/TFoMainErfassung.h"
#include "app/TablePage.h"
#include "bench/Station.h"
#include "lifetime/LifetimeAnalysis.h"

#include <QAbstractItemView>
#include <QLocale>
#include <algorithm>

namespace prx::app {

namespace {

// The value is truncated to an integer and then grouped in German style, so 12345.7 becomes
// "12.345".
QString Grouped(double value) {
    return QLocale(QLocale::German).toString(static_cast<qlonglong>(value));
}

// -1 means there is no table page, view or model, and DescribePage then returns an empty text.
int TableRows(TFoMainErfassung& window) {
    TablePage* table = window.Table();
    if (table == nullptr) return -1;
    const auto* view = table->findChild<QAbstractItemView*>();
    return view != nullptr && view->model() != nullptr ? view->model()->rowCount() : -1;
}

} // namespace

DemoState ReadDemoState(TFoMainErfassung& window) {
    DemoState s;
    const bench::Station& station = window.Core();
    s.records = station.CurrentOrder().anzahldatensaetze;
    s.controller_records = station.ControllerRecordNumber();
    // At least one record is required, so an empty order against a controller at 0 does not count
    // as caught up.
    s.caught_up = s.records > 0 && s.records >= s.controller_records;
    for (const model::TKanaldaten& curve : station.Charts().kanaele) {
        if (curve.zyklus.empty()) continue;
        ++s.curves;
        // The last entry of each non-empty curve is taken, and the largest of these across all
        // curves is kept.
        s.last_cycle = std::max(s.last_cycle, static_cast<int>(curve.zyklus.back()));
    }
    if (LifetimePage* page = window.Lifetime()) {
        // The refresh comes first so the summary read next reflects the current records.
        page->Refresh();
        const lifetime::LifetimeSummary& summary = page->Summary();
        // A worn-out device's curve ends at its end of life; the drift is told by the
        // curves that go on.
        bool first = true;
        for (const lifetime::PositionLife& life : summary.positions) {
            if (life.failed || life.records == 0) continue;
            // The first running position with records sets the value, and later ones can only
            // lower it. With no such position it stays 0.
            s.fewest_points = first ? life.records : std::min(s.fewest_points, life.records);
            first = false;
        }
        s.failed = summary.failed;
        s.running = summary.running;
        // Both lists bound the loop. A forecast counts only for a position that has not failed.
        for (size_t i = 0; i < summary.forecasts.size() && i < summary.positions.size(); ++i)
            if (summary.forecasts[i].valid && !summary.positions[i].failed) ++s.forecasts;
        s.weibull_fit = summary.fit.valid;
        s.weibull_failures = summary.fit.failures;
        s.beta = summary.fit.beta;
        s.eta = summary.fit.eta;
    }
    return s;
}

bool ShowsTheStory(const DemoState& s, int min_points) {
    // For example, 36 curves with at least 120 points each, 3 failed devices, 1 forecast and a fit
    // give true. The same state with a shortest curve of 99 points gives false.
    return s.curves > 0 && s.fewest_points >= min_points && s.failed >= 3 && s.forecasts >= 1 &&
           s.weibull_fit;
}

QString DescribePage(TFoMainErfassung& window, int page_index, const DemoState& s) {
    switch (page_index) {
    case static_cast<int>(Page::Trend):
        return QStringLiteral("%1 Kurven je Größe, die laufenden mit %2 Punkten und mehr, bis "
                              "Zyklus %3")
            .arg(s.curves)
            .arg(s.fewest_points)
            .arg(Grouped(s.last_cycle));
    case static_cast<int>(Page::Table): {
        const int rows = TableRows(window);
        return rows < 0 ? QString() : QStringLiteral("%1 Datensätze").arg(Grouped(rows));
    }
    default:
        break;
    }
    // Index kPageCount is one past the regular pages.
    if (page_index == kPageCount) { // "Lebensdauer", after the nine pages
        QString text = QStringLiteral("%1 mit Lebensdauerende, %2 laufend, %3 mit Prognose")
                           .arg(s.failed)
                           .arg(s.running)
                           .arg(s.forecasts);
        // Beta is shown with one decimal and eta grouped as a whole number, both in German format.
        if (s.weibull_fit)
            text += QStringLiteral(", Weibull aus %1 Ausfällen: β %2, η %3")
                        .arg(s.weibull_failures)
                        .arg(QLocale(QLocale::German).toString(s.beta, 'f', 1))
                        .arg(Grouped(s.eta));
        return text;
    }
    return QString();
}

QString DescribeDemo(const DemoState& s, double seconds) {
    // The seconds are shown with one decimal. The last field says "caught up" or "still fetching",
    // taken from `caught_up`.
    return QStringLiteral("demo state after %1 s: %2 curves of %3+ points, %4 failed, %5 running, "
                          "%6 forecasts, Weibull fit %7; station %8 of %9 records (%10)")
        .arg(seconds, 0, 'f', 1)
        .arg(s.curves)
        .arg(s.fewest_points)
        .arg(s.failed)
        .arg(s.running)
        .arg(s.forecasts)
        .arg(s.weibull_fit ? QStringLiteral("yes") : QStringLiteral("no"))
        .arg(s.records)
        .arg(s.controller_records)
        .arg(s.caught_up ? QStringLiteral("caught up") : QStringLiteral("still fetching"));
}

} // namespace prx::app
