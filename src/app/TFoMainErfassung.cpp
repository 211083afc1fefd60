/*
 * Builds the station's main window: a header, a status area, a tab widget with the pages and a
 * fixed-width column of command buttons. It owns the station core and turns the core's status
 * displays into widget changes. States the operator acts on are applied at once and only where
 * they changed, while the clock, the status grid's value row and the live values are paced by a
 * single-shot timer. After construction, AttachDataModule must run before AttachDialogs. The first
 * show posts FirstActivation, which starts the station, and closing runs Shutdown in a fixed
 * order. An application-wide event filter passes keys through DecideKey and clicks the matching
 * command button.
 */
#include "app/TFoMainErfassung.h"

#include "app/BenchValuesPage.h"
#include "app/CalibrationPage.h"
#include "app/ChartsWiring.h"
#include "app/LabViewWiring.h"
#include "app/LifetimePage.h"
#include "app/LoggingPage.h"
#include "app/MailPage.h"
#include "app/ParameterPanelBridge.h"
#include "app/ServicePage.h"
#include "app/StatusGridWidths.h"
#include "app/TablePage.h"
#include "app/WidgetActionDialogs.h"
#include "app/WidgetColours.h"
#include "app/WindowFit.h"
#include "app/WindowMessages.h"
#include "bench/OperatorActions.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "bench/StationSettings.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"
#include "orders/NewOrderFlow.h"
#include "orders/ui/ParameterPanel.h"
#include "orders/ui/WidgetOrderDialogs.h"
#include "store/DatabaseMaintenance.h"
#include "store/DatabaseSettings.h"
#include "store/StoreStatus.h"
#include "store/TDM412.h"
#include "veklib/LibraryValues.h"
#include "veklib/ui/HintDuration.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace prx::app {

namespace {

// The log replay of the test mode reads this file, relative to the working folder.
const QString kReplayFile = QStringLiteral("temp/Logfile.log");

// Text entries take the space bar as a character; everywhere else it would press the
// focused button or flip a box by accident, so it is swallowed there.
bool TakesTypedText(const QObject* widget) {
    // A combo box answers here and nowhere else: a non-editable one counts as not taking text, so
    // a space on it goes to HandleKey like a space on a button.
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The minimum width is in pixels and keeps the label from shrinking below it in the status row;
// the font is bold and two points larger than the label's default.
QLabel* MakeStatusLabel(const char* name, int minimum_width) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(minimum_width);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);
    SetBackground(*label, bench::kButtonFace);
    return label;
}

} // namespace

// The order of steps matters: BuildStatusArea runs before BuildPages, which hands status_grid_ to
// KeepStatusGridWidths, and BuildPages runs before the mail settings and the chart wiring, which
// use mail_, charts_ and logging_.
TFoMainErfassung::TFoMainErfassung(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TFoMainErfassung"));
    move(0, 0);
    // An empty program title from the library values falls back to the application name;
    // FirstActivation sets the title again in the same way.
    setWindowTitle(veklib::Library().program_title.isEmpty() ? QApplication::applicationName()
                                                             : veklib::Library().program_title);

    // Every setting is read now, once; a missing key is written back with its default.
    bench::StationSettings station_settings = bench::LoadStationSettings();
    settings_ = ReadMainWindowSettings();
    // station_settings is moved into the station, so it must not be used after this line.
    station_ = std::make_unique<bench::Station>(std::move(station_settings));
    station_->SetDeveloperMode(veklib::Library().developer_mode);
    messages_ = std::make_unique<WindowMessages>();
    // The station keeps only a raw pointer; the messages object stays owned by messages_.
    station_->SetOperatorMessages(messages_.get());

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildHeader());
    layout->addWidget(BuildStatusArea());
    auto* body = new QHBoxLayout;
    // BuildPages returns nothing; it leaves the tab widget in pages_, which the next line places
    // with stretch 1 so the pages take all width the button column does not.
    BuildPages();
    body->addWidget(pages_, 1);
    body->addWidget(BuildCommandButtons());
    layout->addLayout(body, 1);
    setCentralWidget(central);
    // The window opens on the bench values tab, not on the first tab (the parameter panel).
    pages_->setCurrentIndex(static_cast<int>(Page::BenchValues));

    // mail_ exists only once BuildPages has run above.
    mail_->ShowSettings(settings_.smtp);
    station_->Mailer().StartSendTimer();

    using bench::Station;
    // The timer restarts only on a timeout that had values waiting. Example: displays at 0, 100
    // and 300 ms; the 0 ms one is applied and the timer started, the 100 ms one is parked, the 300
    // ms one replaces it, and at 500 ms it is applied and the timer restarted; if nothing arrives
    // by 1000 ms the timer stays stopped and the next display is applied at once.
    live_values_timer_.setSingleShot(true);
    connect(&live_values_timer_, &QTimer::timeout, this, [this] {
        if (!values_waiting_) return;
        // The parked display is moved into a local and the optional emptied before applying, so a
        // display arriving later is parked afresh and never mixed with this one.
        const bench::StatusDisplay waiting = std::move(*values_waiting_);
        values_waiting_.reset();
        ApplyStatusValues(waiting);
        live_values_timer_.start(kLiveValuesMs);
    });
    connect(station_.get(), &Station::StatusDisplayChanged, this,
            &TFoMainErfassung::ApplyStatusDisplay);
    // A blink step or a button disabled at a click reaches the widget between two status
    // displays; what is on screen is remembered so the next display compares against it.
    connect(station_.get(), &Station::ErrorLabelChanged, this, [this](const bench::ErrorLabel& l) {
        ApplyErrorLabel(l);
        // Before the first status display shown_ is empty and nothing is remembered; the first
        // display is then applied whole.
        if (shown_) shown_->error_label = l;
    });
    connect(station_.get(), &Station::ButtonsChanged, this, [this](const bench::ButtonEnabling& b) {
        ApplyButtons(b);
        if (shown_) shown_->buttons = b;
    });
    connect(station_.get(), &Station::MailQueueChanged, mail_, &MailPage::ShowQueue);
    // ChartsWiring takes references to the charts, the station, the tab widget, the logging page
    // and the mail page, so all of them must exist by now.
    chart_wiring_ = std::make_unique<ChartsWiring>(*charts_, *station_, *pages_, *logging_, *mail_);

    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
    // Parented to the window, so it is deleted with it.
    new veklib::ui::HintDuration(veklib::Library().hint_duration_ms, this);
    // Without a screen the window keeps its default size until FirstActivation.
    if (const QScreen* screen = this->screen())
        resize(InitialWindowSize(screen->availableGeometry(), {}));
}

TFoMainErfassung::~TFoMainErfassung() {
    // The filter was installed on the application object; removing it keeps the application from
    // calling into a destroyed window.
    qApp->removeEventFilter(this);
}

// The title label takes the spare width (stretch 1) and pushes the logo label to the right edge;
// both share the enlarged bold font.
QWidget* TFoMainErfassung::BuildHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("PanelHeader"));
    SetColours(*header, 0x003366, bench::kWhite);
    auto* row = new QHBoxLayout(header);
    auto* title = new QLabel(QString::fromUtf8(kHeaderText));
    title->setObjectName(QStringLiteral("LabHeader"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    row->addWidget(title, 1);
    auto* logo = new QLabel(QStringLiteral("meridant"));
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setFont(font);
    row->addWidget(logo);
    return header;
}

// Row 0 holds the four labels, row 1 the status grid across all four columns, row 2 the storage
// label across all four; column 3, the error label, takes the extra width.
QWidget* TFoMainErfassung::BuildStatusArea() {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("PanelStatus"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    status_label_ = MakeStatusLabel("LabStatus", 160);
    mode_label_ = MakeStatusLabel("LabBetriebsart", 160);
    clock_label_ = MakeStatusLabel("Uhrzeit", 100);
    clock_label_->setText(QStringLiteral("--:--"));
    // The clock stays greyed until a status display enables it through ApplyStatusValues.
    clock_label_->setEnabled(false);
    error_label_ = MakeStatusLabel("LABFehler", 300);
    SetColours(*error_label_, bench::kButtonFace, bench::kRed);
    grid->addWidget(status_label_, 0, 0);
    grid->addWidget(mode_label_, 0, 1);
    grid->addWidget(clock_label_, 0, 2);
    grid->addWidget(error_label_, 0, 3);

    // Row 0 carries the column titles, row 1 the values that ApplyStatusValues writes; the column
    // count comes from the size of kStatusGridTitles.
    status_grid_ = new QTableWidget(2, static_cast<int>(bench::kStatusGridTitles.size()));
    status_grid_->setObjectName(QStringLiteral("StatusAnzeige"));
    status_grid_->horizontalHeader()->hide();
    status_grid_->verticalHeader()->hide();
    status_grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No focus and no selection: the grid only shows values, so keys never land in it.
    status_grid_->setFocusPolicy(Qt::NoFocus);
    status_grid_->setSelectionMode(QAbstractItemView::NoSelection);
    status_grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (int column = 0; column < status_grid_->columnCount(); ++column) {
        status_grid_->setItem(0, column,
                              new QTableWidgetItem(QString::fromUtf16(
                                  bench::kStatusGridTitles[static_cast<size_t>(column)])));
        // An empty item exists in every value cell, so ApplyStatusValues can use item(1, column)
        // without checking for null.
        status_grid_->setItem(1, column, new QTableWidgetItem);
    }
    // The height is fixed to two rows of the first row's height plus 4 pixels, so the grid never
    // scrolls or grows.
    status_grid_->setFixedHeight(status_grid_->rowHeight(0) * 2 + 4);
    SetBackground(*status_grid_, bench::kButtonFace);
    grid->addWidget(status_grid_, 1, 0, 1, 4);
    // Records waiting for the database, and that they are all stored again.
    storage_label_ = new QLabel;
    storage_label_->setObjectName(QStringLiteral("LabDatenbank"));
    grid->addWidget(storage_label_, 2, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    return area;
}

// Every command button starts disabled; ApplyButtons enables them once the first status display
// decides it.
QPushButton* TFoMainErfassung::MakeCommandButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    button->setEnabled(false);
    button->setMinimumHeight(36);
    return button;
}

QWidget* TFoMainErfassung::BuildCommandButtons() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("PanelBefehle"));
    auto* layout = new QVBoxLayout(column);
    transfer_button_ =
        MakeCommandButton(QStringLiteral("Versuchsparameter (P) senden"), "BtnParamsenden");
    prerun_button_ = MakeCommandButton(QStringLiteral("Vorlauf Starten (V)"), "BtnVorlauf");
    recording_button_ =
        MakeCommandButton(QStringLiteral("Aufzeichnung starten (S)"), "BtnAufzeichnen");
    stop_button_ = MakeCommandButton(QStringLiteral("Versuch stoppen  (A)"), "BtnVersuchstoppen");
    log_off_button_ =
        MakeCommandButton(QStringLiteral("Versuch abmelden (B)"), "BtnVersuchabmelden");
    new_test_button_ = MakeCommandButton(QStringLiteral("Neuer Versuch (N)"), "BtnNeuerVersuch");
    hv_button_ = MakeCommandButton(QStringLiteral("HV Modus (Q)"), "BtnHVTest");
    power_supply_button_ = MakeCommandButton(QStringLiteral("NT = "), "NT_Konfig");
    // The power-supply button is enabled for good and governed only by its visibility, which
    // ApplyStatusDisplay sets; ApplyButtons never touches it.
    power_supply_button_->setEnabled(true);
    power_supply_button_->hide();
    // The buttons appear top to bottom in this order, with the spare height below them.
    for (QPushButton* b : {transfer_button_, prerun_button_, recording_button_, stop_button_,
                           log_off_button_, new_test_button_, hv_button_, power_supply_button_})
        layout->addWidget(b);
    layout->addStretch(1);

    replay_button_ = new QPushButton(QStringLiteral("Test Logfile"));
    replay_button_->setObjectName(QStringLiteral("BtnTestLogfile"));
    test_label_ = new QLabel;
    test_label_->setObjectName(QStringLiteral("LabTest"));
    // The replay button and its progress label are shown only in test mode.
    const bool test_mode = veklib::Library().test_mode;
    replay_button_->setVisible(test_mode);
    test_label_->setVisible(test_mode);
    layout->addWidget(replay_button_);
    layout->addWidget(test_label_);
    // As narrow as the longest caption allows: the pages need every pixel on small screens.
    layout->setContentsMargins(4, 0, 0, 0);
    // The width comes from the widest size hint of the nine buttons plus 16 pixels; a widest
    // caption of 180 px gives a 196 px column. The test label is left out, so its progress text
    // never widens the column.
    int widest = 0;
    for (const QPushButton* b :
         {transfer_button_, prerun_button_, recording_button_, stop_button_, log_off_button_,
          new_test_button_, hv_button_, power_supply_button_, replay_button_})
        widest = std::max(widest, b->sizeHint().width());
    column->setFixedWidth(widest + 16);
    return column;
}

// The nine tabs are added in the order of kPageNames and page_widgets_, and this order must match
// the Page values that PageWidget and HandleKey use as indexes. The service tab starts as a plain
// placeholder that AttachDataModule replaces.
void TFoMainErfassung::BuildPages() {
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl"));
    static const char* const kPageNames[kPageCount] = {
        "TabParameter", "TabPruefstandwerte", "TabKalibrierdaten", "TabVorlauf", "TabWerteverlauf",
        "TabTabelle",   "TabLogging",         "TabMailSystem",     "TabService"};

    panel_ = new store::ui::ParameterPanel;
    // The panel edits the station's current order in place through this pointer.
    panel_->SetCurrentOrder(&station_->EditCurrentOrder());
    bench_values_ = new BenchValuesPage;
    calibration_ = new CalibrationPage(station_->Settings().calibration_run);
    // The calibration page must exist before the panel takes its start and end fields.
    panel_->SetCalibrationFields(calibration_->StartField(), calibration_->EndField());
    logging_ = new LoggingPage(station_->Traffic());
    mail_ = new MailPage(station_->Mail(), station_->Mailer());
    // The two lambdas are called when the table needs them, so they read the test number of
    // whatever order is current then.
    table_ = new TablePage(
        settings_.export_path, [this] { return station_->CurrentOrder().versuchsnr; },
        [this](const QString& text) { station_->ShowInfo(text); });
    connect(station_.get(), &bench::Station::CycleReplyReceived, table_, &TablePage::RecordArrived);
    // The chart settings are read before the series are created.
    charts_ =
        std::make_unique<charts::ui::StationCharts>(station_->Charts(), station_->CurrentOrder());
    calibration_->ChartArea()->addWidget(charts_->Calibration());
    // Needs the status grid built by BuildStatusArea and the charts created just above.
    KeepStatusGridWidths(*status_grid_, *charts_);

    page_widgets_ = {
        panel_,   bench_values_, calibration_, charts_->PreRunPage(), charts_->TrendPage(), table_,
        logging_, mail_,         new QWidget};
    for (int i = 0; i < kPageCount; ++i) {
        QWidget* page = page_widgets_[static_cast<size_t>(i)];
        page->setObjectName(QString::fromLatin1(kPageNames[i]));
        // A page too large for a small screen scrolls; the window stays within the screen.
        const bool placeholder = page->metaObject() == &QWidget::staticMetaObject;
        pages_->addTab(placeholder ? page : static_cast<QWidget*>(ScrollablePage(page)),
                       kPageTitles[i]);
    }
    // The traffic is for the service technician and the developer.
    const veklib::LibraryValues& lib = veklib::Library();
    // The Logging tab keeps its index when hidden, so the Page values still match the tab
    // positions.
    pages_->setTabVisible(static_cast<int>(Page::Logging), lib.debug_mode || lib.developer_mode);

    // The lifetime page becomes the tenth tab but is not in page_widgets_, so PageWidget cannot
    // return it.
    lifetime_ =
        new LifetimePage(station_->Charts(), station_->CurrentOrder(), settings_.export_path,
                         [this](const QString& text) { station_->ShowInfo(text); });
    lifetime_->setObjectName(QStringLiteral("TabLebensdauer"));
    lifetime_->SetReference(settings_.lifetime_reference);
    pages_->addTab(ScrollablePage(lifetime_), kLifetimePageTitle);
}

// Precondition: page is one of the kPageCount Page values; the index is not checked.
QWidget* TFoMainErfassung::PageWidget(Page page) const {
    return page_widgets_[static_cast<size_t>(page)];
}

// The objects depend on one another in this order: the session needs the station and dm, the
// bridge the panel, the actions the session, and the maintenance dm.
void TFoMainErfassung::AttachDataModule(store::TDM412& dm) {
    dm_ = &dm;
    dm.SetClosingCheck([] { return veklib::IsClosing(); });
    session_ = std::make_unique<bench::OrderSession>(*station_, dm, veklib::Datapath());
    panel_bridge_ = std::make_unique<ParameterPanelBridge>(*panel_);
    session_->SetOrderPanel(panel_bridge_.get());
    actions_ = std::make_unique<bench::OperatorActions>(*station_, *session_);
    maintenance_ = std::make_unique<store::DatabaseMaintenance>(dm);
    connect(maintenance_.get(), &store::DatabaseMaintenance::DatabaseSwitched, this,
            [](const QString& database) { store::WriteDatabaseName(database); });
    // The current spool count is shown at once; later changes come through the signal below.
    ShowStoreStatus(dm.SpoolCount());
    connect(&dm.Store(), &store::StoreWorker::SpoolCountChanged, this,
            &TFoMainErfassung::ShowStoreStatus);
    connect(station_.get(), &bench::Station::RecordsHeldBackChanged, this,
            [this, &dm] { ShowStoreStatus(dm.SpoolCount()); });
    // A non-empty damaged-spool text from the data module is shown to the operator as info.
    if (!dm.DamagedSpoolText().isEmpty()) station_->ShowInfo(dm.DamagedSpoolText());

    // The service page takes the place the window kept for it.
    auto* service = new ServicePage(*maintenance_, dm, station_->CurrentOrder());
    // The service page takes over the placeholder's object name.
    service->setObjectName(PageWidget(Page::Service)->objectName());
    const int index = static_cast<int>(Page::Service);
    QWidget* placeholder = page_widgets_[static_cast<size_t>(index)];
    // The tab is removed and inserted again at the same index, so the tab order and the Page
    // values stay aligned; page_widgets_ then points at the real page, so
    // PageWidget(Page::Service) returns it.
    pages_->removeTab(index);
    pages_->insertTab(index, ScrollablePage(service), kPageTitles[index]);
    placeholder->deleteLater();
    page_widgets_[static_cast<size_t>(index)] = service;
    service_ = service;
    // The order key is read from the live values each time the page asks.
    service->SetBenchOrderKey([this] { return station_->Live().controller_order_key; });

    using bench::OperatorActions;
    using store::ui::ParameterPanel;
    connect(transfer_button_, &QPushButton::clicked, actions_.get(),
            &OperatorActions::TransferParameters);
    connect(prerun_button_, &QPushButton::clicked, actions_.get(), &OperatorActions::StartPreRun);
    connect(recording_button_, &QPushButton::clicked, actions_.get(),
            &OperatorActions::StartRecording);
    connect(stop_button_, &QPushButton::clicked, actions_.get(), &OperatorActions::StopTest);
    connect(log_off_button_, &QPushButton::clicked, actions_.get(), &OperatorActions::LogOff);
    connect(hv_button_, &QPushButton::clicked, actions_.get(), &OperatorActions::ToggleHvMode);
    // The status display is refreshed right after configuring, so the button's caption and
    // visibility follow at once.
    connect(power_supply_button_, &QPushButton::clicked, this, [this] {
        actions_->ConfigurePowerSupplies();
        station_->RefreshStatusDisplay();
    });
    // New test and calibration go through the window, since they need the order dialogs and the
    // calibration page's values.
    connect(new_test_button_, &QPushButton::clicked, this, &TFoMainErfassung::NewTest);
    connect(calibration_->StartButton(), &QPushButton::clicked, this,
            &TFoMainErfassung::StartCalibration);
    connect(calibration_->ImportButton(), &QPushButton::clicked, actions_.get(),
            &OperatorActions::ImportCalibration);
    connect(replay_button_, &QPushButton::clicked, this, &TFoMainErfassung::ReplayLogFile);
    connect(actions_.get(), &OperatorActions::ReplayProgress, test_label_, &QLabel::setText);

    connect(panel_, &ParameterPanel::SaveDue, session_.get(),
            [this] { session_->SavePanelEdits(); });
    // The pending flag goes into the station, and the refresh lets the status display reflect
    // unsaved edits right away.
    connect(panel_, &ParameterPanel::SavePendingChanged, this, [this](bool pending) {
        station_->SetOrderSavePending(pending);
        station_->RefreshStatusDisplay();
    });
    connect(panel_, &ParameterPanel::OrderChosen, this, &TFoMainErfassung::ChooseOrder);
    connect(station_.get(), &bench::Station::GateVoltageReported, panel_,
            &ParameterPanel::ShowGateVoltage);
    connect(panel_, &ParameterPanel::OrderListWanted, this, &TFoMainErfassung::RefillOrderList);
    // After the service page changes orders, the choice list is refilled from the list dm_ holds
    // and the order area is hidden.
    connect(service, &ServicePage::OrderListChanged, this, [this] {
        panel_->FillOrderLookup(dm_->OrderList());
        panel_->OrderArea()->hide();
    });
    connect(service, &ServicePage::TestDeleted, this,
            [this] { panel_->Lookup()->setCurrentIndex(-1); });

    // The chart wiring can reach the session and the panel only now that both exist.
    chart_wiring_->AttachSession(*session_);
    chart_wiring_->AttachPanel(*panel_);

    panel_->FillOrderLookup(dm.OrderList());
    // Index -1 leaves the choice list with no entry selected.
    panel_->Lookup()->setCurrentIndex(-1);

    // Reading an order's chart data runs beside the poll: the busy cursor says the
    // station works, the panel how far.
    connect(session_.get(), &bench::OrderSession::ChartLoadingChanged, this, [this](bool loading) {
        panel_->ShowChartLoad(loading, 0);
        // Qt stacks override cursors, so this relies on every true being followed by exactly one
        // false.
        if (loading)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    // The row count read so far goes to the panel's chart-load display while loading.
    connect(session_.get(), &bench::OrderSession::ChartLoadProgress, panel_,
            [this](qint64 rows) { panel_->ShowChartLoad(true, rows); });

    table_->AttachDatabase(dm.MakeAttachmentFactory());
    connect(session_.get(), &bench::OrderSession::OrderLoaded, table_, &TablePage::OrderLoaded);
    connect(session_.get(), &bench::OrderSession::OrderLoaded, lifetime_,
            &LifetimePage::OrderLoaded);
    connect(session_.get(), &bench::OrderSession::ChartDataChanged, lifetime_,
            &LifetimePage::RecordsChanged);
    connect(panel_->Form(), &store::ui::OrderForm::Edited, lifetime_, &LifetimePage::OrderEdited);
    // The lab view wiring is created last, from the station, dm and the lifetime reference read at
    // start-up.
    lab_view_ = std::make_unique<LabViewWiring>(*station_, dm, settings_.lifetime_reference);
}

void TFoMainErfassung::AttachDialogs(store::ui::TFoDoku& documentation,
                                     store::ui::TFoNeuerVersuch& new_order,
                                     store::ui::TFoVersuchsstart& start) {
    // Call after AttachDataModule: actions_ and service_ exist only then, and AttachDataModule
    // does not hand the dialogs over by itself.
    action_dialogs_ = std::make_unique<WidgetActionDialogs>(documentation, start, this);
    order_dialogs_ =
        std::make_unique<store::ui::WidgetOrderDialogs>(new_order, documentation, start);
    if (actions_) actions_->SetDialogs(action_dialogs_.get());
    if (service_) service_->SetQuestions(action_dialogs_.get());
}

// ---- first activation and shutdown ----

void TFoMainErfassung::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Posting with zero delay runs FirstActivation after the show has been handled and the frame
    // geometry exists; the checks in FirstActivation make repeated shows harmless.
    if (!activated_) QTimer::singleShot(0, this, &TFoMainErfassung::FirstActivation);
}

void TFoMainErfassung::FirstActivation() {
    // A window closed before the posted call runs never starts the station.
    if (activated_ || shut_down_) return;
    activated_ = true;
    if (const QScreen* screen = this->screen()) {
        const QRect frame = frameGeometry();
        const QRect client = geometry();
        // The frame margins come from the outer frame against the client area; a client at (8, 31)
        // inside a frame at (0, 0) gives left 8 and top 31, and right and bottom in the same way.
        const QMargins frame_margins(client.left() - frame.left(), client.top() - frame.top(),
                                     frame.right() - client.right(),
                                     frame.bottom() - client.bottom());
        setGeometry(
            FirstActivationGeometry(screen->availableGeometry(), frame_margins, client.size()));
    }
    setWindowTitle(veklib::Library().program_title.isEmpty() ? QApplication::applicationName()
                                                             : veklib::Library().program_title);
    error_label_->clear();
    panel_->Lookup()->setCurrentIndex(-1);
    // Maximizing, when the settings ask for it, comes after the fitted geometry, so the fitted
    // geometry is the one the window restores to.
    if (settings_.show_maximized) showMaximized();
    // The station starts first, and the refresh then produces the first status display that
    // enables the buttons.
    station_->Start();
    station_->RefreshStatusDisplay();
}

void TFoMainErfassung::closeEvent(QCloseEvent* event) {
    // Closing is always allowed.
    Shutdown();
    event->accept();
}

// Runs once; a second call from closeEvent or elsewhere returns at once.
void TFoMainErfassung::Shutdown() {
    if (shut_down_) return;
    shut_down_ = true;
    // Nothing is sent, parsed or polled from here on.
    station_->BeginClosing();
    // The lab view wiring exists only once AttachDataModule has run.
    if (lab_view_) lab_view_->Shutdown();
    // An edit still waiting for its delayed save is written before the database goes.
    panel_->FlushPendingSave();
    // The table and the session are shut down before the link and the database close.
    table_->Shutdown();
    if (session_) session_->Shutdown();
    // The reply to the command on the wire is still taken in: a record goes to the store
    // worker, which then stores or spools everything it holds (within its close deadline)
    // before the database closes.
    station_->CloseLink();
    if (dm_ != nullptr) dm_->Close();
    // The chart settings are saved only after the database has closed.
    charts_->SaveSettings();
    charts_->ClearPreRun(false);
    WriteSmtpSettings(mail_->Settings(), settings_.smtp);
    // Emitted last, after everything above has finished.
    emit Closed();
}

// ---- display ----

void TFoMainErfassung::ShowStoreStatus(int spool_count) {
    // records_waited_ stays true once any record waited, in the spool or held back by the station;
    // StoreStatusFor is then told that records waited even after the spool count falls back to 0.
    records_waited_ = records_waited_ || spool_count > 0 || station_->RecordsHeldBack();
    const store::StoreStatus status =
        store::StoreStatusFor(spool_count, records_waited_, station_->RecordsHeldBack());
    storage_label_->setText(status.text);
    // The label is yellow while records wait and button-face otherwise, always with black text.
    SetColours(*storage_label_, status.waiting ? bench::kYellow : bench::kButtonFace,
               bench::kBlack);
}

void TFoMainErfassung::ApplyStatusDisplay(const bench::StatusDisplay& d) {
    // Every status reply asks for a refresh; a widget is touched only when its part changed,
    // so a standby station does not relayout and repaint what stays the same.
    const bench::StatusDisplay* was = shown_ ? &*shown_ : nullptr;
    // part is a pointer to a member of StatusDisplay; every part compared this way needs an
    // operator==.
    const auto changed = [was, &d](auto part) {
        return was == nullptr || !(was->*part == d.*part);
    };
    const bench::StatusLabels& labels = d.labels;
    // The labels are compared field by field rather than as a whole, which leaves out the clock
    // fields that change with every reply and are applied by ApplyStatusValues.
    if (was == nullptr || was->labels.status_text != labels.status_text ||
        was->labels.status_colour != labels.status_colour) {
        status_label_->setText(labels.status_text);
        SetBackground(*status_label_, labels.status_colour);
    }
    if (was == nullptr || was->labels.mode_text != labels.mode_text)
        mode_label_->setText(labels.mode_text);
    if (changed(&bench::StatusDisplay::status_grid_colour))
        SetBackground(*status_grid_, d.status_grid_colour);
    if (changed(&bench::StatusDisplay::test_identification))
        ApplyTestIdentification(d.test_identification);
    if (changed(&bench::StatusDisplay::buttons)) ApplyButtons(d.buttons);
    if (changed(&bench::StatusDisplay::power_supply_button)) {
        power_supply_button_->setVisible(d.power_supply_button.visible);
        power_supply_button_->setText(d.power_supply_button.caption);
    }
    if (changed(&bench::StatusDisplay::error_label)) ApplyErrorLabel(d.error_label);
    if (changed(&bench::StatusDisplay::test_panel)) {
        QWidget* order_area = panel_->OrderArea();
        order_area->setVisible(d.test_panel.visible);
        SetBackground(*order_area, d.test_panel.state_colour);
    }
    if (changed(&bench::StatusDisplay::can_status)) logging_->ApplyCanStatus(d.can_status);
    // The clock and the live values arrive with every reply; a display between two turns of
    // the pace keeps the live values of the one before it unless it brings newer ones.
    std::optional<bench::LiveValuesDisplay> live = d.live_values;
    // When the new display brings no live values, those of the parked display are kept, so the
    // next paced update does not drop them.
    if (!live && values_waiting_) live = std::move(values_waiting_->live_values);
    // shown_ keeps no live values, since they are never compared against.
    shown_ = d;
    shown_->live_values.reset();
    bench::StatusDisplay values = *shown_;
    values.live_values = std::move(live);
    // While the pacing interval runs, this display replaces any parked one and waits for the
    // timeout.
    if (live_values_timer_.isActive()) {
        values_waiting_ = std::move(values);
        return;
    }
    ApplyStatusValues(values);
    live_values_timer_.start(kLiveValuesMs);
}

// status_grid_values must hold at least one entry per grid column; a cell is rewritten only when
// its text changed.
void TFoMainErfassung::ApplyStatusValues(const bench::StatusDisplay& d) {
    clock_label_->setEnabled(d.labels.clock_enabled);
    clock_label_->setText(d.labels.clock_text);
    for (int column = 0; column < status_grid_->columnCount(); ++column) {
        QTableWidgetItem* item = status_grid_->item(1, column);
        const QString& text = d.status_grid_values[static_cast<size_t>(column)];
        if (item->text() != text) item->setText(text);
    }
    // Without live values the bench values page keeps what it showed.
    if (d.live_values) bench_values_->ApplyLiveValues(*d.live_values);
}

void TFoMainErfassung::ApplyTestIdentification(const bench::TestIdentification& t) {
    // The test number of the station's current order is read at this moment.
    panel_->ShowOrderChoice(t.test_number_visible, station_->CurrentOrder().versuchsnr);
    panel_->TestNumberLabel()->setText(t.test_number_text);
    panel_->TestNumberLabel()->setVisible(t.test_number_visible);
    panel_->Lookup()->setVisible(t.selector_visible);
    panel_->Lookup()->setEnabled(t.selector_enabled);
}

// Neither the power-supply button nor the replay button is set here.
void TFoMainErfassung::ApplyButtons(const bench::ButtonEnabling& b) {
    transfer_button_->setEnabled(b.transfer_parameters);
    prerun_button_->setEnabled(b.start_prerun);
    recording_button_->setEnabled(b.start_recording);
    stop_button_->setEnabled(b.stop_test);
    new_test_button_->setEnabled(b.new_test);
    calibration_->StartButton()->setEnabled(b.start_calibration);
    log_off_button_->setEnabled(b.log_off);
    hv_button_->setEnabled(b.hv_mode);
}

void TFoMainErfassung::ApplyErrorLabel(const bench::ErrorLabel& label) {
    error_label_->setText(label.text);
    SetColours(*error_label_, label.background, label.font);
}

// ---- operator ----

void TFoMainErfassung::NewTest() {
    // Does nothing until both AttachDataModule and AttachDialogs have run.
    if (!actions_ || !order_dialogs_) return;
    const store::NewOrderResult result = actions_->NewTest(*order_dialogs_);
    if (!result.saved) return;
    // The choice list offers the new order and shows it as the one on display.
    panel_->FillOrderLookup(dm_->OrderList());
    // With no order key to load, the refreshed list keeps its current choice.
    if (result.key_to_load) panel_->SelectTestNumber(result.test_number);
}

void TFoMainErfassung::StartCalibration() {
    if (!actions_) return;
    // The calibration page is told whether the start was sent, from what StartCalibration returns.
    calibration_->ShowSent(actions_->StartCalibration(calibration_->Values()));
}

void TFoMainErfassung::ChooseOrder(int index) {
    // session_ is set only together with dm_, so dm_ is non-null past this check; an index outside
    // the order list is ignored.
    if (!session_ || index < 0 || index >= static_cast<int>(dm_->OrderList().size())) return;
    // An edit of the order on display is written before another order replaces it.
    panel_->FlushPendingSave();
    session_->LoadOrder(dm_->OrderList()[static_cast<size_t>(index)].auftragkey);
    // The refresh lets buttons and labels follow the newly loaded order.
    station_->RefreshStatusDisplay();
}

void TFoMainErfassung::RefillOrderList() {
    if (dm_ == nullptr) return;
    // The list is read again from the database before the panel is refilled.
    dm_->LoadOrderList();
    panel_->FillOrderLookup(dm_->OrderList());
}

void TFoMainErfassung::ReplayLogFile() {
    if (actions_) actions_->ReplayLog(kReplayFile);
}

// ---- keyboard ----

bool TFoMainErfassung::IsInThisWindow(QObject* watched) const {
    // Only widgets whose top-level window is this one count, so keys in a separate dialog window
    // pass untouched.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == this;
}

bool TFoMainErfassung::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // ShortcutOverride is handled too, so a button's mnemonic does not take a key before HandleKey
    // decides on it.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease ||
         type == QEvent::ShortcutOverride) &&
        IsInThisWindow(watched)) {
        // A space in a text entry goes on to that control untouched.
        if (TakesTypedText(watched) && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            return QMainWindow::eventFilter(watched, event);
        if (HandleKey(event)) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFoMainErfassung::HandleKey(QEvent* event) {
    auto* key_event = static_cast<QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    const bool override = event->type() == QEvent::ShortcutOverride;

    // The buttons as they are enabled now: a shortcut never does what its button cannot.
    bench::ButtonEnabling buttons;
    buttons.transfer_parameters = transfer_button_->isEnabled();
    buttons.start_prerun = prerun_button_->isEnabled();
    buttons.start_recording = recording_button_->isEnabled();
    buttons.stop_test = stop_button_->isEnabled();
    buttons.log_off = log_off_button_->isEnabled();
    buttons.start_calibration = calibration_->StartButton()->isEnabled();
    buttons.new_test = new_test_button_->isEnabled();
    const bench::KeyDecision decision =
        bench::DecideKey(key_event->key(), key_event->modifiers(), buttons);

    using Kind = bench::KeyDecision::Kind;
    // A key DecideKey passes on goes on to the focused control.
    if (decision.kind == Kind::PassOn) return false;
    // Accepting the ShortcutOverride keeps Qt's shortcut matching from taking the key, so it comes
    // back as a key press that this filter handles; a space is not accepted.
    if (override) {
        // Taken here, not by a button's own mnemonic.
        if (key_event->key() != Qt::Key_Space) event->accept();
        return true;
    }
    // The release of a handled key is swallowed as well, so the control never sees a release
    // without its press.
    if (!press) return true;
    if (decision.kind == Kind::SelectPage) pages_->setCurrentIndex(decision.page);
    // An auto-repeated press is ignored, so holding a key clicks once; Qt's click() does nothing
    // on a disabled button.
    if (decision.kind == Kind::RunAction && !key_event->isAutoRepeat())
        ActionButton(decision.action)->click();
    return true;
}

QPushButton* TFoMainErfassung::ActionButton(bench::OperatorAction action) const {
    switch (action) {
    case bench::OperatorAction::TransferParameters:
        return transfer_button_;
    case bench::OperatorAction::StartPreRun:
        return prerun_button_;
    case bench::OperatorAction::StartRecording:
        return recording_button_;
    case bench::OperatorAction::StopTest:
        return stop_button_;
    case bench::OperatorAction::LogOff:
        return log_off_button_;
    case bench::OperatorAction::StartCalibration:
        return calibration_->StartButton();
    case bench::OperatorAction::NewTest:
        return new_test_button_;
    }
    // Reached only with a value outside the listed actions; the transfer button is returned then.
    return transfer_button_;
}

} // namespace prx::app
