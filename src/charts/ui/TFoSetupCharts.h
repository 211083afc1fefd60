#pragma once
// "Auswahl Grafiken und Prüflinge": the operator chooses which strings, devices, charts
// and curves are shown, their colours, the colours of the three chart areas and the
// margins of the pre-run and trend charts, and watches the charts follow every edit.
// "OK" keeps the edits, "Abbrechen" puts back what the dialog started with. The window is
// created once, is not modal and has no close box; the main window closes it as "OK"
// when the operator goes back to it.

#include "charts/ChartSettings.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QEventLoop;
class QListWidget;
class QListWidgetItem;
class QSpinBox;

namespace prx::charts::ui {

class ColorPicker;

class TFoSetupCharts : public QDialog {
    Q_OBJECT
public:
    enum class Result { Ok, Cancel };

    explicit TFoSetupCharts(QWidget* parent = nullptr);
    ~TFoSetupCharts() override;

    // Shows the dialog and returns when it has been closed; `values` then hold the
    // operator's edits (OK) or their starting values (cancel). While it is open, each
    // edit is written into `values` and `preview` runs once for it.
    void ShowChartSetup(const std::function<void()>& preview, ChartSettings& values);
    bool Running() const { return values_ != nullptr; }
    // Closes a running dialog with `result`; nothing happens when none runs.
    void CloseWith(Result result);
    Result LastResult() const { return result_; }
    // True once the running dialog has been the active window: only then does the main
    // window becoming active mean the operator went back to it.
    bool HasBeenActive() const { return Running() && has_been_active_; }

protected:
    void reject() override;
    void accept() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void BuildControls();
    void FillControls(const ChartSettings& values);
    void TakeControls(ChartSettings& values);
    void ClearSelections();

    void OnStringItemChanged(QListWidgetItem* item);
    void OnDeviceItemChanged(QListWidgetItem* item);
    void OnAllToggled(bool on);
    void Changed();
    void RunPreview();

    QListWidget* strings_ = nullptr; // Strangauswahl
    QListWidget* devices_ = nullptr; // BTAuswahl
    QCheckBox* all_ = nullptr;       // BTAll
    std::array<ColorPicker*, 3> string_colours_{};
    std::array<ColorPicker*, 36> device_colours_{};
    ColorPicker* current_colour_ = nullptr;     // EdCol_ISUm
    ColorPicker* water_temp_colour_ = nullptr;  // EdCol_Tempex
    std::array<QListWidget*, 5> chart_lists_{}; // Chart1 ... Chart5
    // Back wall and panel of the pre-run, trend and calibration charts.
    ColorPicker* pre_run_wall_ = nullptr;
    ColorPicker* pre_run_panel_ = nullptr;
    ColorPicker* trend_wall_ = nullptr;
    ColorPicker* trend_panel_ = nullptr;
    ColorPicker* calibration_wall_ = nullptr;
    ColorPicker* calibration_panel_ = nullptr;
    std::array<QSpinBox*, 4> pre_run_margins_{}; // left, top, right, bottom
    std::array<QSpinBox*, 4> trend_margins_{};

    ChartSettings* values_ = nullptr;
    std::function<void()> preview_;
    QEventLoop* loop_ = nullptr;
    bool changed_ = false;
    bool preview_queued_ = false;
    bool has_been_active_ = false;
    Result result_ = Result::Cancel;
};

} // namespace prx::charts::ui
