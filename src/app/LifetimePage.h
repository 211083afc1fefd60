#pragma once
// The page "Lebensdauer": the end of life of every position of the current test, the
// Weibull plot of the failures with β, η and B10 beside it, the published lifetime models
// for comparison, and the button "Bericht (PDF)" that writes the test report into the
// export folder.
//
// The evaluation reads the whole chart data of the test, so it runs when an order is
// loaded and at most every kRefreshMs while records arrive — and only while the page is
// shown; a hidden page catches up when it is shown again.

#include "lifetime/LifetimeAnalysis.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QCustomPlot;
class QLabel;
class QPushButton;
class QTableWidget;

namespace prx::model {
struct TChartDaten;
struct TVersuchskopfDaten;
} // namespace prx::model

namespace prx::app {

inline const QString kLifetimePageTitle = QStringLiteral("Lebensdauer");

class LifetimePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 2000;

    // `data` and `order` are the station's current chart data and order; both outlive the
    // page. `show_info` tells the operator where the report went or why it failed.
    LifetimePage(const model::TChartDaten& data, const model::TVersuchskopfDaten& order,
                 QString export_path, std::function<void(const QString&)> show_info,
                 QWidget* parent = nullptr);

    // The reference of the rises (settings Lebensdauer, the same for every order).
    void SetReference(const lifetime::ReferenceSettings& reference);
    // Another order is current: evaluated now.
    void OrderLoaded();
    // The operator edited the order, whose data feed the lifetime models: evaluated now,
    // or when the page is shown next.
    void OrderEdited() { OrderLoaded(); }
    // A record arrived: evaluated within kRefreshMs (once however many arrive).
    void RecordsChanged();
    // Evaluates and shows now.
    void Refresh();

    // "Bericht (PDF)": writes the report; the path written, empty when it failed.
    QString WriteReport();

    const lifetime::LifetimeSummary& Summary() const { return summary_; }
    int RefreshCount() const { return refreshes_; }
    QTableWidget* Table() const { return table_; }
    QCustomPlot* Plot() const { return plot_; }
    QLabel* FitLabel() const { return fit_label_; }
    QLabel* CountsLabel() const { return counts_label_; }
    QLabel* ForecastLabel() const { return forecast_label_; }
    QLabel* ModelLabel() const { return model_label_; }
    QPushButton* ReportButton() const { return report_button_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show();

    const model::TChartDaten& data_;
    const model::TVersuchskopfDaten& order_;
    QString export_path_;
    std::function<void(const QString&)> show_info_;
    lifetime::ReferenceSettings reference_;
    lifetime::LifetimeSummary summary_;
    bool stale_ = true;
    int refreshes_ = 0;
    QTimer refresh_timer_;

    QLabel* rule_label_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* counts_label_ = nullptr;
    QLabel* forecast_label_ = nullptr;
    QCustomPlot* plot_ = nullptr;
    QLabel* fit_label_ = nullptr;
    QLabel* model_label_ = nullptr;
    QPushButton* report_button_ = nullptr;
};

} // namespace prx::app
