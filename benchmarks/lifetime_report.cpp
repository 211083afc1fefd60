// The "Lebensdauer" page's evaluation and its PDF report for one order of a station's
// database, written as the page's button writes it, and the evaluation as plain lines: for
// checking the real program's results after a run (benchmarks/lifetime_run.sh) without an
// operator's click.
//   lifetime_report DATABASE KEY REPORT.pdf
// Prints one line per position (its row of the page's table), the counts, the fit's lines
// and the report's pages.

#include "lifetime/LifetimeAnalysis.h"
#include "lifetime/ui/LifetimeReport.h"
#include "store/TDM412.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    using namespace prx;
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: lifetime_report DATABASE KEY REPORT.pdf\n");
        return 2;
    }
    QTemporaryDir spool;
    store::DatabaseConfig config;
    config.database = QString::fromLocal8Bit(argv[1]);
    config.spool_file = spool.filePath(QStringLiteral("report.spool"));
    config.create_without_asking = false;
    store::TDM412 dm(config,
                     [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    if (!dm.Open()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(dm.LastError()));
        return 1;
    }
    const auto key = static_cast<int32_t>(std::atoi(argv[2]));
    model::TVersuchskopfDaten order;
    model::TChartDaten data;
    if (!dm.LoadOrderHeader(key, order) || !dm.LoadChartData(key, data)) {
        std::fprintf(stderr, "order %d: no header or no records\n", key);
        return 1;
    }
    const lifetime::LifetimeSummary summary = lifetime::AnalyseLifetime(data, order);
    std::printf("%s\n", qPrintable(lifetime::LifetimeColumnTitles().join(QStringLiteral(" | "))));
    for (size_t i = 0; i < summary.positions.size(); ++i)
        std::printf("%s\n", qPrintable(lifetime::LifetimeRowTexts(summary.positions[i], order,
                                                                  summary.forecasts[i])
                                           .join(QStringLiteral(" | "))));
    std::printf("%s\n", qPrintable(lifetime::CountsText(summary)));
    for (const QString& line : lifetime::FitTexts(summary.fit))
        std::printf("%s\n", qPrintable(line));
    const lifetime::ui::ReportResult result =
        lifetime::ui::WriteLifetimeReport(QString::fromLocal8Bit(argv[3]), order, data, summary);
    std::printf(
        "%s (%d pages)\n",
        qPrintable(result.written ? lifetime::ui::ReportWrittenText(argv[3]) : result.error),
        result.pages);
    dm.Close();
    return result.written ? 0 : 1;
}
