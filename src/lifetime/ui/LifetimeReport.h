#pragma once
// The test report as one PDF file: the order header and occupancy, the end-of-life rule
// and table, the VF-rise and Rth charts, the Weibull plot with β, η and B10, and the
// comparison with the lifetime models. Written beside the target and moved into place
// only when complete, so a failed report never leaves a broken file.

#include "lifetime/LifetimeAnalysis.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>

namespace prx::lifetime::ui {

struct ReportResult {
    bool written = false;
    QString error; // for the operator, when not written
    int pages = 0;
};

ReportResult WriteLifetimeReport(const QString& path, const model::TVersuchskopfDaten& order,
                                 const model::TChartDaten& data, const LifetimeSummary& summary);

// "Bericht gespeichert: <path>" after a written report.
QString ReportWrittenText(const QString& path);

} // namespace prx::lifetime::ui
