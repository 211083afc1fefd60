#pragma once
// The station's windows and data module in their start-up order: the main window (which
// reads every setting), the data module (which opens the database), then the dialogs.
// They live until the program ends; the main window goes first, the data module last.

#include <QString>
#include <memory>

namespace prx::store {
class TDM412;
}
namespace prx::store::ui {
class TFoDoku;
class TFoNeuerVersuch;
class TFoVersuchsstart;
} // namespace prx::store::ui
namespace prx::charts::ui {
class TFoSetupAx;
class TFoSetupCharts;
} // namespace prx::charts::ui

namespace prx::app {

class TFoMainErfassung;

class StationProgram {
public:
    StationProgram();
    ~StationProgram();
    StationProgram(const StationProgram&) = delete;
    StationProgram& operator=(const StationProgram&) = delete;

    // Creates everything in order (after the common library's start-up). False when the
    // database cannot be opened; the operator has then been told and the program ends.
    bool Create();

    bool HasWindow() const { return window_ != nullptr; }
    TFoMainErfassung& Window() { return *window_; }
    store::TDM412& Data() { return *dm_; }
    store::ui::TFoNeuerVersuch& NewOrderDialog() { return *new_order_; }
    store::ui::TFoDoku& DocumentationDialog() { return *documentation_; }
    store::ui::TFoVersuchsstart& StartDialog() { return *start_; }
    charts::ui::TFoSetupCharts& ChartSetupDialog() { return *setup_charts_; }
    charts::ui::TFoSetupAx& AxisDialog() { return *setup_ax_; }

private:
    std::unique_ptr<TFoMainErfassung> window_;
    std::unique_ptr<store::TDM412> dm_;
    // Owned by the main window (their parent).
    charts::ui::TFoSetupCharts* setup_charts_ = nullptr;
    store::ui::TFoDoku* documentation_ = nullptr;
    store::ui::TFoNeuerVersuch* new_order_ = nullptr;
    charts::ui::TFoSetupAx* setup_ax_ = nullptr;
    store::ui::TFoVersuchsstart* start_ = nullptr;
};

} // namespace prx::app
