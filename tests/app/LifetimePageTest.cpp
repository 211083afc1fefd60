// The page "Lebensdauer" on the offscreen platform: what the evaluation decided reaches
// the table, the Weibull plot and the labels; records arriving in a burst cost one
// evaluation; "Bericht (PDF)" writes a report that poppler renders page by page and whose
// text holds the order, the table and the fit.

#include "app/LifetimePage.h"
#include "common/TestSupport.h"
#include "lifetime/ui/LifetimeCharts.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace prx::app {
namespace {

// A test of eight IGBT positions: 1..5 wear out (VF) at 20 000 … 100 000 cycles, 6..8 run
// on to 150 000 with VF drifting by 3 %; one record every 2 000 cycles (enough after the last
// failure for the running median to confirm it).
void FillTest(model::TVersuchskopfDaten& order, model::TChartDaten& data, int positions = 8) {
    // The key is nonzero here. The first test later sets it to 0 to mean that there is no order.
    order.auftragkey = 7;
    // The report text must hold this test number exactly as given. The report's file name, checked
    // below, is LW4711_Bericht.pdf.
    order.versuchsnr = QStringLiteral("LW-4711 <Serie B>");
    order.bauteiltyp = QStringLiteral("FF450R12");
    order.bauteilart = 2;
    order.lastdauer = {2.0, 2.0, 2.0};
    order.laststrom = {150, 150, 150};
    // The chart data is cleared before filling, so only the records made below are evaluated.
    model::ResetChartData(data);
    for (int p = 1; p <= positions; ++p) {
        order.belegung[model::PositionIndex(p)] = true;
        // There are 75 records per position, at 2 000, 4 000 … 150 000 cycles.
        for (int32_t cycle = 2000; cycle <= 150000; cycle += 2000) {
            model::TDeviceValues v;
            // Position p jumps to VF 2200 from cycle 20 000·p on. Position 3 does so at 60 000,
            // the Nf its table row shows. Running positions drift from about 2000 to 2060 at 150
            // 000, which is 3 %.
            const bool worn = p <= 5 && cycle >= 20000 * p;
            v.vf_ende = worn ? 2200 : 2000 + 60.0 * cycle / 150000;
            // The Rth values stay the same for the whole test.
            v.rth_a = 0.1;
            v.rth_b = 0.08;
            v.tvm_anfang = 45;
            v.tvm_ende = 125;
            // ΔT is 125 − 45 = 80, and row 0, column 2 of the table shows 80,0.
            v.delta_tvm = 80;
            // The timestamp grows with the cycle, one second per cycle.
            model::AppendDeviceValues(data.kanaele[model::PositionIndex(p)], model::kCycleDataEvent,
                                      0, cycle, 1.7e9 + cycle, v);
        }
    }
}

class LifetimePageTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(export_dir_.isValid());
        FillTest(order_, data_);
        // The export folder does not exist yet. One test finds the report there, and another
        // blocks the folder's path with a file. Every message the page sends goes to infos_.
        page_ = std::make_unique<LifetimePage>(data_, order_,
                                               export_dir_.path() + QStringLiteral("/export"),
                                               [this](const QString& text) { infos_ << text; });
        // A fixed size gives the page's plots an area to lay out in.
        page_->resize(1200, 800);
    }

    model::TVersuchskopfDaten order_;
    model::TChartDaten data_;
    QTemporaryDir export_dir_;
    QStringList infos_;
    std::unique_ptr<LifetimePage> page_;
};

TEST_F(LifetimePageTest, TablePlotAndLabelsShowTheEvaluation) {
    EXPECT_FALSE(page_->ReportButton()->isEnabled()); // nothing evaluated yet
    // Refresh evaluates at once, and the report button turns on once an evaluation exists.
    page_->Refresh();
    EXPECT_TRUE(page_->ReportButton()->isEnabled());
    QTableWidget* table = page_->Table();
    // There is one row per occupied position, eight in all.
    ASSERT_EQ(table->rowCount(), 8);
    EXPECT_EQ(table->horizontalHeaderItem(8)->text(), QStringLiteral("Nf [Zyklen]"));
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("T01"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("FF450R12"));
    // Row 2 is position 3, ended at 60 000 cycles by a VF rise. Row 6 is position 7, which never
    // wore; it shows läuft and no cause.
    EXPECT_EQ(table->item(2, 8)->text(), QStringLiteral("60 000"));
    EXPECT_EQ(table->item(2, 9)->text(), QStringLiteral("VF-Anstieg"));
    EXPECT_EQ(table->item(6, 8)->text(), QStringLiteral("läuft"));
    EXPECT_EQ(table->item(6, 9)->text(), QString());
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("80,0"));
    // Running positions get a forecast of their end of life with the level of its
    // interval, ended ones none.
    EXPECT_EQ(table->horizontalHeaderItem(lifetime::kForecastColumn)->text(),
              QStringLiteral("Prognose Nf"));
    // Ended positions show a dash as their forecast. Running ones show the text that ForecastText
    // makes of their forecast, including its 90 % interval.
    EXPECT_EQ(table->item(2, lifetime::kForecastColumn)->text(), QStringLiteral("–"));
    EXPECT_EQ(table->item(6, lifetime::kForecastColumn)->text(),
              lifetime::ForecastText(page_->Summary().forecasts[6]));
    EXPECT_TRUE(
        table->item(6, lifetime::kForecastColumn)->text().contains(QStringLiteral("(90 %: ")))
        << table->item(6, lifetime::kForecastColumn)->text().toStdString();
    EXPECT_EQ(table->item(0, lifetime::kForecastColumn + 1)->text(), QStringLiteral("10"));
    EXPECT_TRUE(page_->FitLabel()->text().contains(QStringLiteral("B50 = ")));

    // The legend keeps its texts and size however often the page evaluates again.
    QCustomPlot* weibull = page_->Plot();
    // Five more evaluations must leave the legend's item count and font size unchanged. A legend
    // that grew or shrank on every evaluation would fail here.
    const double legend_size = weibull->legend->font().pointSizeF();
    const int legend_items = weibull->legend->itemCount();
    for (int i = 0; i < 5; ++i)
        page_->Refresh();
    EXPECT_DOUBLE_EQ(weibull->legend->font().pointSizeF(), legend_size);
    EXPECT_EQ(weibull->legend->itemCount(), legend_items);
    EXPECT_GT(legend_items, 0);

    const QString fit = page_->FitLabel()->text();
    EXPECT_TRUE(fit.contains(QStringLiteral("β = "))) << fit.toStdString();
    EXPECT_TRUE(fit.contains(QStringLiteral("η = ")));
    EXPECT_TRUE(fit.contains(QStringLiteral("B10 = ")));
    // The five failures are positions 1 to 5. The three right-censored ones are positions 6 to 8,
    // which never wore.
    EXPECT_TRUE(fit.contains(QStringLiteral("5 Ausfälle, 3 rechtszensiert")));
    EXPECT_TRUE(fit.contains(QStringLiteral("90-%-Vertrauensbereich")));
    EXPECT_TRUE(fit.contains(QStringLiteral("Likelihood-Quotient")));
    // Each state counted apart, and what the forecast's brackets mean.
    EXPECT_EQ(page_->CountsLabel()->text(),
              QStringLiteral("Positionen: 5 mit Lebensdauerende, 3 laufend, 0 gestoppt, 0 "
                             "ausgebaut"));
    EXPECT_EQ(page_->ForecastLabel()->text(), lifetime::ForecastExplanation());
    EXPECT_TRUE(page_->ModelLabel()->text().startsWith(QStringLiteral("LESIT: Nf = ")));
    // CIPS 2008 cannot be computed without the order's bond wire data. A later test supplies that
    // data.
    EXPECT_TRUE(
        page_->ModelLabel()->text().contains(QStringLiteral("CIPS 2008: nicht berechenbar")));

    // Failures at their ranks, the fitted line and the LESIT line.
    QCustomPlot* plot = page_->Plot();
    ASSERT_GE(plot->graphCount(), 3);
    // Graph 0 holds one point per failure, five in all. Graph 1 is the fitted line and graph 2 the
    // LESIT line. The x axis is logarithmic.
    EXPECT_EQ(plot->graph(0)->dataCount(), 5);
    EXPECT_GT(plot->graph(1)->dataCount(), 2);
    EXPECT_TRUE(plot->graph(2)->name().startsWith(QStringLiteral("LESIT")));
    EXPECT_EQ(plot->xAxis->scaleType(), QCPAxis::stLogarithmic);

    // Without an order there is nothing to report.
    order_.auftragkey = 0;
    page_->Refresh();
    EXPECT_FALSE(page_->ReportButton()->isEnabled());
}

TEST_F(LifetimePageTest, ABurstOfRecordsCostsOneEvaluationAndAHiddenPageWaitsUntilShown) {
    page_->show();
    ASSERT_TRUE(test::WaitFor([&] { return page_->isVisible(); }));
    // Five hundred calls in a row must lead to exactly one evaluation. The second wait must run
    // out after kRefreshMs + 500 ms without a further refresh.
    const int before = page_->RefreshCount();
    for (int i = 0; i < 500; ++i)
        page_->RecordsChanged();
    ASSERT_TRUE(test::WaitFor([&] { return page_->RefreshCount() > before; }));
    // Nothing else is pending: the timer fired once for the whole burst.
    EXPECT_FALSE(test::WaitFor([&] { return page_->RefreshCount() > before + 1; },
                               std::chrono::milliseconds(LifetimePage::kRefreshMs + 500)));

    // While the page is hidden, neither new records nor a loaded order evaluate. Showing the page
    // evaluates once, before show() returns.
    page_->hide();
    const int hidden = page_->RefreshCount();
    page_->RecordsChanged();
    page_->OrderLoaded();
    EXPECT_EQ(page_->RefreshCount(), hidden);
    page_->show();
    EXPECT_EQ(page_->RefreshCount(), hidden + 1);
}

// Runs a tool, waits up to 60 s, and returns its standard output read as UTF-8. The exit code is
// handed back only when the caller asks for it.
QString RunTool(const QString& program, const QStringList& arguments, int* exit_code = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exit_code) *exit_code = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(LifetimePageTest, ReportOpensOnEveryPageAndHoldsOrderTableAndFit) {
    // Refresh runs before the skip check, so the button has an evaluation to report on.
    page_->Refresh();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing: run scripts/setup";
    page_->ReportButton()->click();
    const QString path = export_dir_.path() + QStringLiteral("/export/LW4711_Bericht.pdf");
    ASSERT_TRUE(QFile::exists(path)) << infos_.join(u'\n').toStdString();
    ASSERT_EQ(infos_.size(), 1);
    EXPECT_TRUE(infos_[0].startsWith(QStringLiteral("Bericht gespeichert: ")));

    // The page count comes from pdfinfo's "Pages:" line, and the report must have at least three
    // pages.
    const QString pdf_info = RunTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdf_info);
    ASSERT_TRUE(pages.hasMatch()) << pdf_info.toStdString();
    const int page_count = pages.captured(1).toInt();
    EXPECT_GE(page_count, 3);
    // Every page renders.
    int exit_code = -1;
    const QString prefix = export_dir_.path() + QStringLiteral("/page");
    // pdftoppm writes one PNG per page at 20 dpi, named after the prefix "page". There must be as
    // many images as pages, and each must exceed 100 bytes.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), path, prefix},
            &exit_code);
    EXPECT_EQ(exit_code, 0);
    const QStringList images =
        QDir(export_dir_.path()).entryList({QStringLiteral("page*.png")}, QDir::Files);
    EXPECT_EQ(images.size(), page_count);
    for (const QString& image : images)
        EXPECT_GT(QFileInfo(QDir(export_dir_.path()).filePath(image)).size(), 100)
            << image.toStdString();

    // With -layout the text keeps its columns, and "-" sends it to standard output.
    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // T05 with 100 000 is position 5's end at 20 000·5. The running and stopped counts match the
    // page's counts label.
    for (const QString& expected : {QStringLiteral("LW-4711 <Serie B>"),
                                    QStringLiteral("Lebensdauerende je Position"),
                                    QStringLiteral("T05"),
                                    QStringLiteral("100 000"),
                                    QStringLiteral("läuft"),
                                    QStringLiteral("VF-Anstieg"),
                                    QStringLiteral("β = "),
                                    QStringLiteral("η = "),
                                    QStringLiteral("B10 = "),
                                    QStringLiteral("B50 = "),
                                    QStringLiteral("Prognose"),
                                    QStringLiteral("…"),
                                    QStringLiteral("Abschaltung"),
                                    QStringLiteral("Bauteiltyp"),
                                    QStringLiteral("gleitenden Medians"),
                                    QStringLiteral("LESIT: Nf = "),
                                    QStringLiteral("CIPS 2008: nicht berechenbar"),
                                    QStringLiteral("Vorhersagebereich"),
                                    QStringLiteral("Rth B gestrichelt"),
                                    QStringLiteral("3 laufend, 0 gestoppt")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    // The fit the page shows is the fit the report prints.
    const QString beta_line = page_->FitLabel()->text().split(u'\n').first();
    EXPECT_TRUE(text.simplified().contains(beta_line.simplified())) << beta_line.toStdString();
}

// With the module's bond wire data in the order, CIPS 2008 is shown as LESIT is: its
// prediction on the page, its line in the Weibull plot, and both in the report with the
// measured η against it.
TEST_F(LifetimePageTest, BondWireDataOfTheOrderBringCips2008ToPagePlotAndReport) {
    // These values, 10 A per wire, 1200 V class and 300 µm wires, appear unchanged in the report
    // text below.
    order_.bonddraht.strom_je_draht = 10;
    order_.bonddraht.spannungsklasse = 1200;
    order_.bonddraht.drahtdurchmesser = 300;
    page_->Refresh();
    const QString models = page_->ModelLabel()->text();
    EXPECT_TRUE(models.contains(QStringLiteral("CIPS 2008: Nf = "))) << models.toStdString();
    EXPECT_FALSE(models.contains(QStringLiteral("nicht berechenbar"))) << models.toStdString();
    bool cips_line = false;
    for (int g = 0; g < page_->Plot()->graphCount(); ++g)
        cips_line |= page_->Plot()->graph(g)->name().startsWith(QStringLiteral("CIPS 2008: Nf"));
    EXPECT_TRUE(cips_line);

    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils missing: run scripts/setup";
    // WriteReport gives the path written, or an empty string when it fails.
    const QString path = page_->WriteReport();
    ASSERT_FALSE(path.isEmpty()) << infos_.join(u'\n').toStdString();
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
            .simplified();
    // Only the prediction text before its first '(' has to appear in the report.
    const QString cips = lifetime::PredictionText(page_->Summary().cips).simplified();
    EXPECT_TRUE(text.contains(cips.left(cips.indexOf(u'(')))) << cips.toStdString() << "\n"
                                                              << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("D = 300 µm"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bonddrahtdaten Strom je Bonddraht 10,0 A, "
                                             "Spannungsklasse 1200 V, Bonddrahtdurchmesser "
                                             "300 µm")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lebensdauer η / CIPS 2008: ")));
}

// The Rth chart of the report: A and B of every position against their references, and
// the end-of-life level the criterion judges them by.
TEST_F(LifetimePageTest, RthChartShowsBothChannelsAndTheLimit) {
    page_->Refresh();
    QCustomPlot plot;
    // There are two graphs per position, A and then a dashed B, with the limit last. That makes
    // 2·8 + 1 = 17 graphs. B starts at 100 and the limit lies at 120.
    lifetime::ui::DrawRiseChart(plot, data_, page_->Summary(), lifetime::ui::RiseChart::Rth);
    ASSERT_EQ(plot.graphCount(), 2 * 8 + 1);
    EXPECT_EQ(plot.graph(0)->name(), QStringLiteral("T01 A"));
    EXPECT_EQ(plot.graph(1)->name(), QStringLiteral("T01 B"));
    EXPECT_EQ(plot.graph(1)->pen().style(), Qt::DashLine);
    EXPECT_DOUBLE_EQ(plot.graph(1)->data()->begin()->value, 100);
    QCPGraph* limit = plot.graph(2 * 8);
    EXPECT_EQ(limit->name(), QStringLiteral("Lebensdauerende"));
    EXPECT_DOUBLE_EQ(limit->data()->begin()->value, 120);
}

TEST_F(LifetimePageTest, ReportThatCannotBeWrittenSaysWhyAndLeavesNoFile) {
    // The export folder's place is taken by a file.
    QFile blocker(export_dir_.path() + QStringLiteral("/export"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(page_->WriteReport().isEmpty());
    ASSERT_EQ(infos_.size(), 1);
    EXPECT_TRUE(infos_[0].startsWith(QStringLiteral("Der Bericht "))) << infos_[0].toStdString();
    EXPECT_FALSE(QFile::exists(export_dir_.path() + QStringLiteral("/export/LW4711_Bericht.pdf")));
}

} // namespace
} // namespace prx::app
