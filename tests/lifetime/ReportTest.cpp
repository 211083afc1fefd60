// The PDF report of a batch worn out like the bench simulator's, read back with poppler's
// tools: its table of positions lies within the page, and a forecast's interval with its
// level reads whole, each number on one line.

#include "../../benchmarks/SimulatedBatch.h"
#include "lifetime/LifetimeAnalysis.h"
#include "lifetime/ui/LifetimeCharts.h"
#include "lifetime/ui/LifetimeReport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace prx::lifetime {
namespace {

QString Poppler(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A batch of 12 at σ 0,5 % stood at the cycle where its first running device has a forecast
// with an interval; one position stopped for another error (ΔI) before.
struct Batch {
    study::SimulatedBatch batch{[] {
        study::BatchSettings settings;
        settings.seed = 5;
        settings.noise_pct = 0.5;
        return settings;
    }()};
    LifetimeSummary summary;

    Batch() {
        batch.StopAt(12, static_cast<qint64>(batch.Nf(12) / 2), 113);
        for (qint64 cycle = 600000; cycle < batch.EndCycle(); cycle += 50000) {
            batch.RunTo(cycle);
            summary = AnalyseLifetime(batch.Data(), batch.Order());
            if (std::any_of(summary.forecasts.begin(), summary.forecasts.end(),
                            [](const LifeForecast& f) { return f.level > 0; }))
                return;
        }
    }
};

TEST(LifetimeReport, TheTableFitsThePageAndAnIntervalReadsWhole) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing: run scripts/setup";
    Batch b;
    std::vector<const LifeForecast*> intervals;
    for (const LifeForecast& f : b.summary.forecasts)
        if (f.level > 0) intervals.push_back(&f);
    ASSERT_FALSE(intervals.empty());
    ASSERT_EQ(b.summary.stopped, 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bericht.pdf"));
    const ui::ReportResult result =
        ui::WriteLifetimeReport(path, b.batch.Order(), b.batch.Data(), b.summary);
    ASSERT_TRUE(result.written) << result.error.toStdString();

    // Every word of the first page (order, rule, table) lies within the page's margins of
    // 15 mm (42,5 pt of the A4 page's 595 pt).
    const QString boxes =
        Poppler(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)<"));
    int words = 0;
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
        ++words;
        EXPECT_GE(m.captured(1).toDouble(), 42.5 - 1) << m.captured(3).toStdString();
        EXPECT_LE(m.captured(2).toDouble(), 595 - 42.5 + 1) << m.captured(3).toStdString();
    }
    EXPECT_GT(words, 200);
    for (const QString& title : {QStringLiteral("Prognose"), QStringLiteral("Datensätze")})
        EXPECT_TRUE(boxes.contains(title)) << title.toStdString();

    // Laid out as printed: each interval's numbers and its level stand whole on their line.
    QString text = Poppler(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.replace(QChar(0x00A0), u' ');
    for (const LifeForecast* f : intervals)
        for (const QString& part :
             {CyclesText(f->nf), QStringLiteral("(90 %:"), CyclesText(f->lower)})
            EXPECT_TRUE(text.contains(part)) << part.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("gestoppt")));
}

// The rise charts as the report draws them across its page (680 points wide at 96 dpi): the
// legend naming every curve, both Rth channels of all 12 positions, stays within the chart.
TEST(LifetimeReport, TheRiseChartsLegendStaysWithinThePage) {
    Batch b;
    for (const ui::RiseChart kind : {ui::RiseChart::VfRise, ui::RiseChart::Rth}) {
        QCustomPlot plot;
        ui::DrawRiseChart(plot, b.batch.Data(), b.summary, kind);
        plot.resize(680, 480);
        plot.replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(plot.legend->visible());
        EXPECT_LE(plot.legend->outerRect().right(), plot.axisRect()->rect().right());
    }
}

} // namespace
} // namespace prx::lifetime
