/*
 * Keeps the lifetime evaluation current while running AnalyseLifetime as seldom as it can.
 * SetReference, OrderLoaded and RecordsChanged each do one of three things: refresh at once, start
 * the single-shot timer, or only set stale_ while the page is hidden. showEvent then runs the
 * missed refresh. Refresh stores the result in summary_, and Show rebuilds every label, the table
 * and the plot from that summary alone. WriteReport refreshes before writing, so the PDF and the
 * page describe the same summary.
 */
#include "app/LifetimePage.h"

#include "lifetime/ui/LifetimeCharts.h"
#include "lifetime/ui/LifetimeReport.h"
#include "model/TChartDaten.h"
#include "model/TVersuchskopfDaten.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace prx::app {

LifetimePage::LifetimePage(const model::TChartDaten& data, const model::TVersuchskopfDaten& order,
                           QString export_path, std::function<void(const QString&)> show_info,
                           QWidget* parent)
    : QWidget(parent), data_(data), order_(order), export_path_(std::move(export_path)),
      show_info_(std::move(show_info)) {
    // Single-shot, and RecordsChanged starts it only when it is not already running: ten records
    // arriving within 2000 ms give one Refresh, 2000 ms after the first.
    refresh_timer_.setSingleShot(true);
    refresh_timer_.setInterval(kRefreshMs);
    connect(&refresh_timer_, &QTimer::timeout, this, &LifetimePage::Refresh);

    auto* layout = new QVBoxLayout(this);
    rule_label_ = new QLabel;
    rule_label_->setObjectName(QStringLiteral("LabKriterium"));
    rule_label_->setWordWrap(true);
    layout->addWidget(rule_label_);

    const QStringList titles = lifetime::LifetimeColumnTitles();
    table_ = new QTableWidget(0, static_cast<int>(titles.size()));
    table_->setObjectName(QStringLiteral("GridLebensdauer"));
    table_->setHorizontalHeaderLabels(titles);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->setMinimumHeight(180);
    layout->addWidget(table_, 1);
    counts_label_ = new QLabel;
    counts_label_->setObjectName(QStringLiteral("LabPositionen"));
    layout->addWidget(counts_label_);
    // What the forecast column's numbers and brackets mean.
    forecast_label_ = new QLabel(lifetime::ForecastExplanation());
    forecast_label_->setObjectName(QStringLiteral("LabPrognose"));
    forecast_label_->setWordWrap(true);
    layout->addWidget(forecast_label_);

    auto* lower = new QHBoxLayout;
    plot_ = new QCustomPlot;
    plot_->setObjectName(QStringLiteral("ChartWeibull"));
    plot_->setMinimumSize(420, 300);
    lower->addWidget(plot_, 2);
    auto* side = new QVBoxLayout;
    fit_label_ = new QLabel;
    fit_label_->setObjectName(QStringLiteral("LabWeibull"));
    fit_label_->setWordWrap(true);
    fit_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    model_label_ = new QLabel;
    model_label_->setObjectName(QStringLiteral("LabModelle"));
    model_label_->setWordWrap(true);
    model_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    report_button_ = new QPushButton(QStringLiteral("Bericht (PDF)"));
    report_button_->setObjectName(QStringLiteral("BtnBericht"));
    // A report needs an order; the first evaluation offers it.
    report_button_->setEnabled(false);
    // The path WriteReport returns is dropped here; the operator learns the outcome through
    // show_info_.
    connect(report_button_, &QPushButton::clicked, this, [this] { WriteReport(); });
    side->addWidget(fit_label_);
    side->addSpacing(12);
    side->addWidget(model_label_);
    side->addStretch(1);
    side->addWidget(report_button_);
    lower->addLayout(side, 1);
    layout->addLayout(lower, 2);
}

void LifetimePage::SetReference(const lifetime::ReferenceSettings& reference) {
    reference_ = reference;
    // Set even when visible, since Refresh clears it again at once; a hidden page evaluates with
    // the new reference in showEvent.
    stale_ = true;
    if (isVisible()) Refresh();
}

void LifetimePage::OrderLoaded() {
    // A timer started while the page was visible would otherwise run Refresh later even on a now
    // hidden page; stopping it leaves the hidden case to stale_.
    refresh_timer_.stop();
    if (isVisible())
        Refresh();
    else
        stale_ = true;
}

void LifetimePage::RecordsChanged() {
    // A hidden page starts no timer, so records arriving in the background cost no evaluation
    // until it is shown.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void LifetimePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) Refresh();
}

void LifetimePage::Refresh() {
    // Stopping a pending timer keeps it from repeating the evaluation that is about to run.
    refresh_timer_.stop();
    summary_ = lifetime::AnalyseLifetime(data_, order_, reference_);
    stale_ = false;
    ++refreshes_;
    Show();
}

void LifetimePage::Show() {
    rule_label_->setText(lifetime::RuleText(summary_.rule));
    report_button_->setEnabled(order_.auftragkey != 0);
    // summary_.forecasts is read with the same index as positions, one forecast per table row.
    table_->setRowCount(static_cast<int>(summary_.positions.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const auto i = static_cast<size_t>(row);
        const QStringList cells =
            lifetime::LifetimeRowTexts(summary_.positions[i], order_, summary_.forecasts[i]);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Columns 2 to 8 and every column from kForecastColumn on are right-aligned; the
            // others keep the default alignment. setItem replaces the previous item of the cell,
            // so rebuilding on each refresh does not pile up items.
            if ((column >= 2 && column <= 8) || column >= lifetime::kForecastColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
    }
    counts_label_->setText(lifetime::CountsText(summary_));
    fit_label_->setText(lifetime::FitTexts(summary_.fit).join(u'\n'));
    QStringList models;
    // The lesit prediction first, then cips, separated by an empty line.
    for (const lifetime::ModelPrediction* m : {&summary_.lesit, &summary_.cips})
        models << lifetime::PredictionText(*m);
    model_label_->setText(models.join(QStringLiteral("\n\n")));
    lifetime::ui::DrawWeibullPlot(*plot_, summary_);
    // A queued replot defers the redraw to the event loop, so several refreshes in one pass draw
    // the plot once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

QString LifetimePage::WriteReport() {
    // Evaluates first, so the report uses the data as they are at the click, not as of the last
    // timer run.
    Refresh();
    const QString path = lifetime::ProposedReportFile(export_path_, order_.versuchsnr);
    const lifetime::ui::ReportResult result =
        lifetime::ui::WriteLifetimeReport(path, order_, data_, summary_);
    if (show_info_)
        show_info_(result.written ? lifetime::ui::ReportWrittenText(path) : result.error);
    return result.written ? path : QString();
}

} // namespace prx::app
