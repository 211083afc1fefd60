#pragma once
// The station's main window: the header, the status area, the command buttons and the
// nine pages. It holds the station core (`Station`) and wires every widget to it: it
// applies what the display rules decided and hands the operator's clicks and keys back
// to the core's operations. It decides nothing itself.
//
// Creation follows the station's start-up order: the window first (it reads its
// settings), then the data module (AttachDataModule), then the dialogs (AttachDialogs).
// The poll cycle starts at the first activation; closing runs the shutdown order.

#include "app/MainPages.h"
#include "app/MainWindowSettings.h"
#include "bench/ActionRules.h"
#include "bench/StatusDisplay.h"

#include <QMainWindow>
#include <QStringList>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace prx::bench {
class OperatorActions;
class OrderSession;
class Station;
} // namespace prx::bench
namespace prx::store {
class DatabaseMaintenance;
class TDM412;
} // namespace prx::store
namespace prx::store::ui {
class ParameterPanel;
class TFoDoku;
class TFoNeuerVersuch;
class TFoVersuchsstart;
class WidgetOrderDialogs;
} // namespace prx::store::ui
namespace prx::charts::ui {
class StationCharts;
}

namespace prx::app {

class BenchValuesPage;
class CalibrationPage;
class ChartsWiring;
class LabViewWiring;
class LifetimePage;
class LoggingPage;
class MailPage;
class ParameterPanelBridge;
class ServicePage;
class TablePage;
class WidgetActionDialogs;
class WindowMessages;

inline constexpr const char* kHeaderText = "PRX 412   -  TESTSYSTEM FÜR LASTWECHSELFESTIGKEIT ";

class TFoMainErfassung : public QMainWindow {
    Q_OBJECT
public:
    explicit TFoMainErfassung(QWidget* parent = nullptr);
    ~TFoMainErfassung() override;

    // The data module exists: the order handling, the operator actions and the service
    // functions can be wired. `dm` must outlive the window's use of it.
    void AttachDataModule(store::TDM412& dm);
    // The dialogs exist (they live as long as the window).
    void AttachDialogs(store::ui::TFoDoku& documentation, store::ui::TFoNeuerVersuch& new_order,
                       store::ui::TFoVersuchsstart& start);

    bench::Station& Core() { return *station_; }
    bench::OperatorActions* Actions() const { return actions_.get(); }
    bench::OrderSession* Session() const { return session_.get(); }
    QTabWidget* Pages() const { return pages_; }
    QWidget* PageWidget(Page page) const;
    store::ui::ParameterPanel* Panel() const { return panel_; }
    BenchValuesPage* BenchValues() const { return bench_values_; }
    CalibrationPage* Calibration() const { return calibration_; }
    MailPage* Mail() const { return mail_; }
    ServicePage* Service() const { return service_; }
    TablePage* Table() const { return table_; }
    LoggingPage* Logging() const { return logging_; }
    LifetimePage* Lifetime() const { return lifetime_; }
    WidgetActionDialogs* Dialogs() const { return action_dialogs_.get(); }
    charts::ui::StationCharts& Charts() const { return *charts_; }
    ChartsWiring& ChartWiring() const { return *chart_wiring_; }

    // True once the first activation ran (the poll cycle is running).
    bool Activated() const { return activated_; }
    // True once the shutdown order has run.
    bool ShutDown() const { return shut_down_; }

    // The operations behind the command buttons.
    void NewTest();
    void StartCalibration();

signals:
    // The shutdown order has run; the program's event loop may end.
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* BuildHeader();
    QWidget* BuildStatusArea();
    QWidget* BuildCommandButtons();
    void BuildPages();
    QPushButton* MakeCommandButton(const QString& caption, const char* name);

    void FirstActivation();
    void Shutdown();

    void ApplyStatusDisplay(const bench::StatusDisplay& display);
    void ShowStoreStatus(int spool_count);
    void ApplyButtons(const bench::ButtonEnabling& buttons);
    void ApplyErrorLabel(const bench::ErrorLabel& label);
    void ApplyTestIdentification(const bench::TestIdentification& identification);

    // The keyboard as the window sees it before the focused control; true when the key
    // was taken here.
    bool HandleKey(QEvent* event);
    QPushButton* ActionButton(bench::OperatorAction action) const;
    bool IsInThisWindow(QObject* watched) const;

    void ChooseOrder(int index);
    void RefillOrderList();
    void ReplayLogFile();

    MainWindowSettings settings_;
    std::unique_ptr<bench::Station> station_;
    std::unique_ptr<WindowMessages> messages_;
    std::unique_ptr<ParameterPanelBridge> panel_bridge_;
    std::unique_ptr<bench::OrderSession> session_;
    std::unique_ptr<bench::OperatorActions> actions_;
    std::unique_ptr<store::DatabaseMaintenance> maintenance_;
    std::unique_ptr<WidgetActionDialogs> action_dialogs_;
    std::unique_ptr<store::ui::WidgetOrderDialogs> order_dialogs_;
    std::unique_ptr<charts::ui::StationCharts> charts_;
    std::unique_ptr<ChartsWiring> chart_wiring_;
    std::unique_ptr<LabViewWiring> lab_view_;
    store::TDM412* dm_ = nullptr;

    QTabWidget* pages_ = nullptr;
    std::array<QWidget*, kPageCount> page_widgets_{};
    store::ui::ParameterPanel* panel_ = nullptr;
    BenchValuesPage* bench_values_ = nullptr;
    // The values that move with every status reply (the clock, the status grid's row, the
    // string and device displays) follow the status at most every kLiveValuesMs: the first
    // change at once, the newest one at the end of the interval. States the operator acts on
    // (texts, colours, buttons) are shown at once, and only when they changed.
    static constexpr int kLiveValuesMs = 500;
    QTimer live_values_timer_;
    std::optional<bench::StatusDisplay> values_waiting_;
    std::optional<bench::StatusDisplay> shown_;
    void ApplyStatusValues(const bench::StatusDisplay& display);
    CalibrationPage* calibration_ = nullptr;
    LoggingPage* logging_ = nullptr;
    MailPage* mail_ = nullptr;
    ServicePage* service_ = nullptr;
    TablePage* table_ = nullptr;
    LifetimePage* lifetime_ = nullptr; // after the nine pages, without an F-key

    QLabel* status_label_ = nullptr;      // LabStatus
    QLabel* mode_label_ = nullptr;        // LabBetriebsart
    QLabel* clock_label_ = nullptr;       // Uhrzeit
    QLabel* error_label_ = nullptr;       // LABFehler
    QTableWidget* status_grid_ = nullptr; // StatusAnzeige
    QLabel* test_label_ = nullptr;        // LabTest
    QLabel* storage_label_ = nullptr;     // LabDatenbank
    bool records_waited_ = false;

    QPushButton* transfer_button_ = nullptr;     // BtnParamsenden
    QPushButton* prerun_button_ = nullptr;       // BtnVorlauf
    QPushButton* recording_button_ = nullptr;    // BtnAufzeichnen
    QPushButton* stop_button_ = nullptr;         // BtnVersuchstoppen
    QPushButton* log_off_button_ = nullptr;      // BtnVersuchabmelden
    QPushButton* new_test_button_ = nullptr;     // BtnNeuerVersuch
    QPushButton* hv_button_ = nullptr;           // BtnHVTest
    QPushButton* power_supply_button_ = nullptr; // NT_Konfig
    QPushButton* replay_button_ = nullptr;       // BtnTestLogfile

    bool activated_ = false;
    bool shut_down_ = false;
};

} // namespace prx::app
