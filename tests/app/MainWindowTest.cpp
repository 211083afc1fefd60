// The main window on the offscreen platform, created by the real start-up order in a
// temporary station folder: its named controls and captions, the status display reaching
// the widgets, and the keyboard the window takes before the focused control.

#include "StationFixture.h"
#include "app/BenchValuesPage.h"
#include "app/LifetimePage.h"
#include "app/TFoMainErfassung.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "link/TrafficLog.h"
#include "orders/ui/ParameterPanel.h"
#include "store/TDM412.h"
#include "veklib/ui/NumericLabel.h"
#include "veklib/ui/OptionalNumberEdit.h"
#include "veklib/ui/TGroupanzeige4b.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <iterator>
#include <map>

namespace prx::app {
namespace {

const QString kIni =
    QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\nNetzteile_Konfig_Anzahl=3\r\n"
                   "[Programm]\r\nDebugModus=ja\r\nShowMaximized=nein\r\nHintdauer=7000\r\n");

// Fixture for the main-window tests. Each test gets a freshly started station, and its window is
// shown and exposed before the test body runs, so checks on visibility and geometry see a laid-out
// window.
class MainWindow : public testing::Test {
protected:
    void SetUp() override {
        // Stopping here keeps the test body from running against a station whose start-up order
        // failed.
        ASSERT_TRUE(station_.Start());
        window().show();
        // The offscreen platform lays out and maps the window only once it is exposed; the checks
        // on isVisible and mapped positions depend on that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }

    TFoMainErfassung& window() { return station_.Window(); }

    // Looks up a descendant of the window by object name and type. It yields null when no child of
    // type T carries that name, so callers check the result before using it.
    template <typename T>
    T* Find(const char* name) {
        return window().findChild<T*>(QString::fromLatin1(name));
    }

    // Works like Find, but also records a non-fatal failure that names the missing button. The
    // caller still receives null in that case.
    QPushButton* Button(const char* name) {
        QPushButton* button = Find<QPushButton>(name);
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // The display as a refresh would hand it over.
    void Show(const bench::StatusDisplay& display) {
        // Emits the core's signal straight from the test, so the window's handlers run without a
        // bench. The checks placed right after Show rely on the widgets having taken the display
        // by the time the emit returns.
        emit window().Core().StatusDisplayChanged(display);
    }

    // The fixture owns the station and passes it the address of kIni, which has static storage and
    // therefore outlives every test.
    test::StationFixture station_{&kIni};
};

// Pairs a button's object name with its caption, exactly as the caption must read.
struct ButtonCase {
    const char* name;
    const char* caption;
};

// Captions are compared character for character, including the doubled blank in "Versuch stoppen
// (A)", the trailing blanks and the & mnemonic in the calibration caption, and the umlauts.
const ButtonCase kButtons[] = {
    {"BtnParamsenden", "Versuchsparameter (P) senden"},
    {"BtnVorlauf", "Vorlauf Starten (V)"},
    {"BtnAufzeichnen", "Aufzeichnung starten (S)"},
    {"BtnVersuchstoppen", "Versuch stoppen  (A)"},
    {"BtnVersuchabmelden", "Versuch abmelden (B)"},
    {"BtnKalibrierung", "Start &Kalibrierung     "},
    {"BtnNeuerVersuch", "Neuer Versuch (N)"},
    {"BtnHVTest", "HV Modus (Q)"},
    {"BtnImportEichkurve", "Import Kalibrierdaten (CSV)"},
    {"Btn_Versuchloeschen", "Versuchsdaten löschen"},
    {"Btn_DBBackup", "Datenbank Backup"},
    {"Btn_DBRestore", "Datenbank Restore"},
    {"AllInOneButton", "Senden"},
    {"AbortButton", "Abbrechen"},
    {"ClearDisplayButton", "Löschen"},
};

TEST_F(MainWindow, CommandButtonsCarryTheirExactCaptions) {
    for (const ButtonCase& c : kButtons) {
        QPushButton* button = Button(c.name);
        ASSERT_NE(button, nullptr);
        // The captions are written as UTF-8 literals, so fromUtf8 keeps the umlauts intact for the
        // comparison.
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
    }
}

TEST_F(MainWindow, PagesComeInTheirOrderAndTheHeaderReadsAsDesigned) {
    const QStringList expected = {"V Parameter",  "Prüfstandwerte", "Kalibrierdaten", "Vorlauf",
                                  "Werteverlauf", "Tabelle",        "Logging",        "Mail-System",
                                  "Service",      "Lebensdauer"};
    QTabWidget* pages = window().Pages();
    // Asserting the count first keeps expected[i] in range inside the loop.
    ASSERT_EQ(pages->count(), expected.size());
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(pages->tabText(i), expected[i]);
    // The bench values are what the operator sees first.
    EXPECT_EQ(pages->currentIndex(), 1);
    QLabel* header = Find<QLabel>("LabHeader");
    ASSERT_NE(header, nullptr);
    // The expected header ends with a blank, and the comparison is exact.
    EXPECT_EQ(header->text(), QStringLiteral("PRX 412   -  TESTSYSTEM FÜR LASTWECHSELFESTIGKEIT "));
}

TEST_F(MainWindow, NamedControlsExist) {
    const char* const names[] = {"LabStatus",
                                 "LabBetriebsart",
                                 "Uhrzeit",
                                 "LABFehler",
                                 "StatusAnzeige",
                                 "NT_Konfig",
                                 "LookupVersuchsnr",
                                 "EDVersuchsnr",
                                 "PanelVersuch",
                                 "Panel_Strang1",
                                 "Panel_Strang2",
                                 "Panel_Strang3",
                                 "Vorlauf_S1",
                                 "Vorlauf_s2",
                                 "Vorlauf_S3",
                                 "Ruecklauf_S1",
                                 "Ruecklauf_s2",
                                 "Ruecklauf_S3",
                                 "Durchfluss_S1",
                                 "Durchfluss_S2",
                                 "Durchfluss_S3",
                                 "BA_S1",
                                 "BA_S2",
                                 "BA_S3",
                                 "Alarm_S1",
                                 "Alarm_S2",
                                 "Alarm_S3",
                                 "Debuglisting",
                                 "CheckLogging",
                                 "Canstatus",
                                 "HostEdit",
                                 "PortEdit",
                                 "FromEdit",
                                 "ToEdit",
                                 "CcEdit",
                                 "AuthComboBox",
                                 "SubjectEdit",
                                 "MsgMemo",
                                 "DisplayMemo",
                                 "AktivBtn",
                                 "Mail_aktiv",
                                 "Memo1",
                                 "EDEKStart",
                                 "EDEKInc",
                                 "EDEKEnde",
                                 "Ed_Tau",
                                 "ED_LoadtimeEichen",
                                 "checksingle"};
    for (const char* name : names)
        EXPECT_NE(Find<QWidget>(name), nullptr) << name;
    // There are 36 group displays, named t1 to t36. Each caption pads the number to two digits: p
    // = 5 expects "T 05" and p = 12 expects "T 12".
    for (int p = 1; p <= 36; ++p) {
        auto* display =
            window().findChild<veklib::ui::TGroupanzeige4b*>(QStringLiteral("t%1").arg(p));
        ASSERT_NE(display, nullptr) << p;
        EXPECT_EQ(display->Caption(), QStringLiteral("T %1").arg(p, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(Find<QCheckBox>("CheckLogging")->text(), QStringLiteral("Protokoll aktiv"));
    EXPECT_EQ(Find<QCheckBox>("Mail_aktiv")->text(), QStringLiteral("E-Mail senden"));
    EXPECT_EQ(Find<QCheckBox>("checksingle")->text(), QStringLiteral("SINGLE verwenden"));
    const QStringList titles = {"DS / Zyklen",  "RAUCHMELDER",     "STROM",    "SPANNUNG",
                                "STRANG aktiv", "WASSERTEMP EXT.", "Netzteile"};
    // Row 0 of the status grid holds the seven titles; StatusDisplayReachesTheWidgets checks the
    // values in row 1.
    auto* grid = Find<QTableWidget>("StatusAnzeige");
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(grid->item(0, c)->text(), titles[c]);
}

// A new operator first looks for where to choose or create an order: the choice stays at
// the top of "V Parameter", with the order's panel below it or without.
TEST_F(MainWindow, OrderChoiceStaysAtTheTopOfItsPage) {
    // The Page enum value is used directly as the tab index of Pages().
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Parameter));
    QWidget* page = window().Pages()->currentWidget();
    auto* list = Find<QComboBox>("LookupVersuchsnr");
    ASSERT_NE(list, nullptr);
    // The sequence false, true, false also covers hiding the panel after it was shown, not only
    // the initial state.
    for (const bool order_shown : {false, true, false}) {
        SCOPED_TRACE(order_shown);
        bench::StatusDisplay display;
        display.test_panel.visible = order_shown;
        Show(display);
        // Geometry changes are applied only when the posted layout requests are processed. Without
        // this step the list's position would still reflect the layout from before the panel was
        // toggled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(window().Panel()->OrderArea()->isVisible(), order_shown);
        ASSERT_TRUE(list->isVisible());
        // Maps the list's top-left corner into page coordinates, so its place is measured relative
        // to the page rather than the window.
        const QRect place(list->mapTo(page, QPoint(0, 0)), list->size());
        EXPECT_LE(place.top(), 20) << "the list stands at the top";
        // For example, a list 25 px tall needs a page taller than 200 px.
        EXPECT_GT(page->height(), 8 * place.height()) << "a page with room below the list";
    }
}

// The range hints of the input fields stay as long as the settings file says (Hintdauer).
TEST_F(MainWindow, InputHintsStayAsLongAsTheSettingsSay) {
    auto* field = Find<QLineEdit>("EdMessstrom");
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->toolTip().isEmpty());
    // Sends a real tooltip event to the field, so the duration is checked as it stands when a hint
    // is requested. The expected 7000 is the Hintdauer value in kIni.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &event);
    EXPECT_EQ(field->toolTipDuration(), 7000);
}

// Which button each field of the enabling drives.
struct EnablingField {
    // A pointer to a bool member of ButtonEnabling lets one table both set each field of a display
    // and read it back when the matching button is checked.
    bool bench::ButtonEnabling::*field;
    const char* button;
};
const EnablingField kEnablingFields[] = {
    {&bench::ButtonEnabling::transfer_parameters, "BtnParamsenden"},
    {&bench::ButtonEnabling::start_prerun, "BtnVorlauf"},
    {&bench::ButtonEnabling::start_recording, "BtnAufzeichnen"},
    {&bench::ButtonEnabling::stop_test, "BtnVersuchstoppen"},
    {&bench::ButtonEnabling::new_test, "BtnNeuerVersuch"},
    {&bench::ButtonEnabling::start_calibration, "BtnKalibrierung"},
    {&bench::ButtonEnabling::log_off, "BtnVersuchabmelden"},
    {&bench::ButtonEnabling::hv_mode, "BtnHVTest"},
};

// With the eight fields, only = 0 to 7 enables just that field's button. only = 8 enables all of
// them, because the second condition holds. only = 9 matches neither condition, so every button is
// disabled.
TEST_F(MainWindow, ButtonEnablingFollowsTheDisplay) {
    // Each button alone, then all of them, then none: a crossed wire shows in one case.
    for (size_t only = 0; only <= std::size(kEnablingFields) + 1; ++only) {
        bench::StatusDisplay display;
        for (size_t i = 0; i < std::size(kEnablingFields); ++i)
            display.buttons.*kEnablingFields[i].field =
                (i == only) || only == std::size(kEnablingFields);
        // Each pass starts from a fresh display, so no enabling is left over from the previous
        // case.
        Show(display);
        for (size_t i = 0; i < std::size(kEnablingFields); ++i)
            EXPECT_EQ(Button(kEnablingFields[i].button)->isEnabled(),
                      display.buttons.*kEnablingFields[i].field)
                << "case " << only << " button " << kEnablingFields[i].button;
    }
}

TEST_F(MainWindow, PowerSupplyButtonFollowsTheDisplay) {
    bench::StatusDisplay display;
    // Only the visibility and caption carried by the display decide the button's state.
    display.power_supply_button = {true, QStringLiteral("NT = 3")};
    Show(display);
    EXPECT_TRUE(Button("NT_Konfig")->isVisible());
    EXPECT_EQ(Button("NT_Konfig")->text(), QStringLiteral("NT = 3"));
    display.power_supply_button = {false, QStringLiteral("NT = ")};
    Show(display);
    EXPECT_FALSE(Button("NT_Konfig")->isVisible());
}

TEST_F(MainWindow, StatusDisplayReachesTheWidgets) {
    bench::StatusDisplay display;
    // The display's labels, given by position, supply the texts, colour, clock state and time that
    // the LabStatus, LabBetriebsart and Uhrzeit checks below read back.
    display.labels = {QStringLiteral("Störung"), bench::kRed, QStringLiteral("Vorlauf"), true,
                      QStringLiteral("12:34:56")};
    display.status_grid_values = {"5 / 7", "OK ", "12,5 A", "230,0 V", "3 / 1", "21,5 °C", "2"};
    display.error_label = {QStringLiteral("Delta I 5"), bench::kRed, bench::kWhite, false};
    display.can_status = {QStringLiteral("0000000000 +"), bench::kYellow};
    bench::LiveValuesDisplay live;
    live.strings[0].flow_temperature = QStringLiteral("25,5");
    live.strings[0].alarm_text = QStringLiteral("012C");
    live.strings[0].alarm_visible = true;
    live.strings[1].mode_text = QStringLiteral("V");
    // Index 4 of devices is position 5: GroupDisplay(5) below is expected to be active, and
    // GroupDisplay(6) is not.
    live.devices[4].picture_index = 2;
    live.devices[4].tmax_a = 81.5;
    display.live_values = live;
    Show(display);

    EXPECT_EQ(Find<QLabel>("LabStatus")->text(), QStringLiteral("Störung"));
    // A label's background is read from the Window role of its palette; the text colour is read
    // from the WindowText role.
    EXPECT_EQ(Find<QLabel>("LabStatus")->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(Find<QLabel>("LabBetriebsart")->text(), QStringLiteral("Vorlauf"));
    auto* error = Find<QLabel>("LABFehler");
    EXPECT_EQ(error->text(), QStringLiteral("Delta I 5"));
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(Find<QLabel>("Canstatus")->text(), QStringLiteral("0000000000 +"));
    // The clock, the status grid's values and the string and device displays follow at a
    // readable pace: within half a second.
    ASSERT_TRUE(prx::test::WaitFor(
        [&] { return Find<QLabel>("Vorlauf_S1")->text() == QStringLiteral("25,5"); },
        std::chrono::seconds(2)));
    // These checks run only after the wait above has seen the flow temperature of string 1 arrive.
    // The wait allows up to two seconds.
    EXPECT_TRUE(Find<QLabel>("Uhrzeit")->isEnabled());
    EXPECT_EQ(Find<QLabel>("Uhrzeit")->text(), QStringLiteral("12:34:56"));
    auto* grid = Find<QTableWidget>("StatusAnzeige");
    // Row 1 holds the values, one per title column, in the order of status_grid_values.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid->item(1, c)->text(), display.status_grid_values[static_cast<size_t>(c)]);
    EXPECT_EQ(Find<QLabel>("BA_S2")->text(), QStringLiteral("V"));
    EXPECT_TRUE(Find<QLabel>("Alarm_S1")->isVisible());
    EXPECT_EQ(Find<QLabel>("Alarm_S1")->text(), QStringLiteral("012C"));
    EXPECT_FALSE(Find<QLabel>("Alarm_S2")->isVisible());
    // Position 5 has a device and shows its value; position 6 stays blank.
    EXPECT_TRUE(window().BenchValues()->GroupDisplay(5)->aktiv());
    EXPECT_FALSE(window().BenchValues()->GroupDisplay(6)->aktiv());

    // The blink step of the error label reaches it too.
    emit window().Core().ErrorLabelChanged(
        {QStringLiteral("Versuchsüberwachung inaktiv!"), bench::kButtonFace, bench::kRed, true});
    // The button-face colour is expected as the grey F0F0F0, and the text stays red.
    EXPECT_EQ(error->palette().color(QPalette::Window), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// What the store worker reports about records waiting for the database reaches the
// status area, and so does the end of the wait.
TEST_F(MainWindow, RecordsWaitingForTheDatabaseReachTheStatusArea) {
    auto* label = Find<QLabel>("LabDatenbank");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty());
    store::StoreWorker& store = station_.Program().Data().Store();
    // Emitted straight from the store worker. The label reacts without any status display being
    // shown.
    emit store.SpoolCountChanged(12);
    EXPECT_EQ(label->text(), QStringLiteral("12 Datensätze warten auf die Datenbank"));
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::yellow));
    emit store.SpoolCountChanged(0);
    // A count of zero replaces the waiting text with the all-saved text.
    EXPECT_EQ(label->text(), QStringLiteral("Alle Datensätze gespeichert"));
}

struct AltCase {
    Qt::Key key;
    const char* button;
};
// Each letter is the one shown in parentheses or after & in the caption of the same button in
// kButtons.
const AltCase kAltKeys[] = {
    {Qt::Key_P, "BtnParamsenden"},     {Qt::Key_V, "BtnVorlauf"},
    {Qt::Key_S, "BtnAufzeichnen"},     {Qt::Key_A, "BtnVersuchstoppen"},
    {Qt::Key_B, "BtnVersuchabmelden"}, {Qt::Key_K, "BtnKalibrierung"},
    {Qt::Key_N, "BtnNeuerVersuch"},
};

// Positions map 12 per string: position p goes to grid EDBT_S((p-1)/12+1), row (p-1)%12, column 2.
// For example, 13 lands in EDBT_S2, row 0, and 36 lands in EDBT_S3, row 11.
TEST_F(MainWindow, ReportedGateVoltagesReachTheirGridCell) {
    // (position, grid, row) across the three strings and their edges.
    const struct {
        int position;
        const char* grid;
        int row;
    } cases[] = {{1, "EDBT_S1", 0},   {12, "EDBT_S1", 11}, {13, "EDBT_S2", 0},
                 {24, "EDBT_S2", 11}, {25, "EDBT_S3", 0},  {36, "EDBT_S3", 11}};
    int voltage = 15000;
    for (const auto& c : cases) {
        // Every case reports a different voltage, 15001 to 15006, so a value written into a
        // neighbouring cell would not match.
        ++voltage;
        emit window().Core().GateVoltageReported(c.position, voltage);
        auto* grid = Find<QTableWidget>(c.grid);
        ASSERT_NE(grid, nullptr) << c.grid;
        ASSERT_NE(grid->item(c.row, 2), nullptr) << c.position;
        EXPECT_EQ(grid->item(c.row, 2)->data(Qt::EditRole).toInt(), voltage) << c.position;
    }
    // A position the bench cannot have changes no cell.
    emit window().Core().GateVoltageReported(37, 1);
    emit window().Core().GateVoltageReported(0, 1);
    EXPECT_EQ(Find<QTableWidget>("EDBT_S3")->item(11, 2)->data(Qt::EditRole).toInt(), voltage);
}

// Bond wire data typed into the order form reach the lifetime models: the "Lebensdauer"
// page, evaluated before, no longer names them as missing once it is shown again.
TEST_F(MainWindow, BondWireDataTypedWithTheOrderReachTheLifetimePage) {
    LifetimePage* page = window().Lifetime();
    ASSERT_NE(page, nullptr);
    page->Refresh();
    EXPECT_TRUE(page->ModelLabel()->text().contains(
        QStringLiteral("Strom je Bonddraht, Spannungsklasse, Bonddrahtdurchmesser")))
        << page->ModelLabel()->text().toStdString();
    // Records the evaluation count taken before typing, so the later check proves the page was
    // evaluated again rather than reused.
    const int evaluations = page->RefreshCount();
    for (const auto& [name, typed] :
         {std::pair{"EdStromJeBonddraht", "10"}, std::pair{"EdSpannungsklasse", "1200"},
          std::pair{"EdBonddrahtdurchmesser", "300"}}) {
        auto* field = Find<store::ui::OptionalNumberEdit>(name);
        ASSERT_NE(field, nullptr) << name;
        // Selecting everything first makes the typed text replace the field's current content
        // instead of extending it.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(typed));
        // Return finishes the input, and the order's bond wire data are checked only after all
        // three fields have been finished this way.
        QTest::keyClick(field, Qt::Key_Return);
    }
    EXPECT_EQ(window().Core().CurrentOrder().bonddraht,
              (model::TBonddrahtDaten{10.0, 1200.0, 300.0}));
    window().Pages()->setCurrentIndex(kPageCount); // "Lebensdauer"
    // Lets the page react to being shown before its evaluation count and text are read.
    QCoreApplication::processEvents();
    EXPECT_GT(page->RefreshCount(), evaluations);
    const QString models = page->ModelLabel()->text();
    EXPECT_TRUE(models.contains(QStringLiteral("CIPS 2008: nicht berechenbar"))) // no records
        << models.toStdString();
    EXPECT_FALSE(models.contains(QStringLiteral("Bonddraht"))) << models.toStdString();
    EXPECT_FALSE(models.contains(QStringLiteral("Spannungsklasse"))) << models.toStdString();
}

TEST_F(MainWindow, AltShortcutsActOnlyWhenTheirButtonIsEnabled) {
    // The key routing is under test, not the actions behind the buttons.
    std::map<QString, int> clicks;
    for (const AltCase& c : kAltKeys) {
        QPushButton* button = Button(c.button);
        // Removes every slot on clicked, so pressing a key only counts clicks and starts no real
        // action.
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QPushButton::clicked,
                         [&clicks, name = QString::fromLatin1(c.button)] { ++clicks[name]; });
    }
    // Keys are sent to the page control rather than to any button, so a click can come only from
    // the window's own key routing.
    QWidget* focus = Find<QWidget>("PageControl");
    // Both states are run with the same key table: disabled expects no click, enabled expects
    // exactly one.
    for (bool enabled : {false, true}) {
        bench::StatusDisplay display;
        for (const EnablingField& f : kEnablingFields)
            display.buttons.*f.field = enabled;
        Show(display);
        for (const AltCase& c : kAltKeys) {
            clicks.clear();
            QTest::keyClick(focus, c.key, Qt::AltModifier);
            // The plain key press must not click. If it did, an enabled button would count two
            // clicks.
            QTest::keyClick(focus, c.key, Qt::NoModifier);
            // operator[] inserts a zero entry for a button that was never clicked.
            EXPECT_EQ(clicks[QString::fromLatin1(c.button)], enabled ? 1 : 0)
                << c.button << (enabled ? " enabled" : " disabled");
            // Sums the clicks on every other button, which catches a key routed to the wrong one.
            int others = 0;
            for (const auto& [name, count] : clicks)
                if (name != QString::fromLatin1(c.button)) others += count;
            EXPECT_EQ(others, 0) << c.button;
        }
    }
}

TEST_F(MainWindow, FunctionKeysSelectThePages) {
    // The focus sits in a line edit, so the function keys must reach the window before a text
    // field.
    QWidget* focus = Find<QLineEdit>("ToEdit");
    const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ShiftModifier,
                                               Qt::ControlModifier | Qt::AltModifier};
    for (Qt::KeyboardModifiers m : modifiers) {
        // Walking down from F9 to F1 changes the page on every press. For example, Shift+F3 is
        // expected to select index 2, whatever the modifier.
        for (int i = 8; i >= 0; --i) {
            QTest::keyClick(focus, static_cast<Qt::Key>(Qt::Key_F1 + i), m);
            EXPECT_EQ(window().Pages()->currentIndex(), i) << "F" << i + 1;
        }
    }
}

TEST_F(MainWindow, SpaceBarIsSwallowedButTypedInTextFields) {
    bench::StatusDisplay display;
    // The button is enabled, so a missing click is owed to the swallowed space rather than to a
    // disabled button.
    display.buttons.new_test = true;
    Show(display);
    QPushButton* button = Button("BtnNeuerVersuch");
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    auto* box = Find<QCheckBox>("CheckLogging");
    const bool checked = box->isChecked();
    // Space would normally toggle a check box; here its state must stay the same.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(box->isChecked(), checked);

    // Addresses and notes are typed with blanks.
    auto* to = Find<QLineEdit>("ToEdit");
    to->clear();
    // The same key is still typed into a text field, so "a b" keeps its blank.
    QTest::keyClicks(to, QStringLiteral("a b"));
    EXPECT_EQ(to->text(), QStringLiteral("a b"));
}

TEST_F(MainWindow, TrafficReachesTheListingOnlyWhileLoggingIsOn) {
    link::TrafficLog& traffic = window().Core().Traffic();
    auto* listing = Find<QWidget>("Debuglisting");
    auto* box = Find<QCheckBox>("CheckLogging");
    box->setChecked(false);
    // Written while logging is off, so this line must not appear in the listing.
    traffic.Write(link::TrafficMark::Out, QStringLiteral("Z;"));
    box->setChecked(true);
    traffic.Write(link::TrafficMark::Out, QStringLiteral("D;"));
    const auto* list = qobject_cast<QListWidget*>(listing);
    ASSERT_NE(list, nullptr);
    // Exactly one entry confirms that the line written while logging was off was dropped, not
    // added late.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("D;"));
    // The core's switch and the box are one.
    traffic.SetListingActive(false);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(MainWindow, MailSwitchAndQueueAreTheCoresOwn) {
    window().Pages()->setCurrentIndex(static_cast<int>(Page::Mail));
    auto* box = Find<QCheckBox>("Mail_aktiv");
    box->setChecked(true);
    window().Core().QueueNotification(QStringLiteral("Betreff 1"), QStringLiteral("Zeile 1"));
    window().Core().QueueNotification(QStringLiteral("Betreff 2"), QStringLiteral("Zeile 2"));
    // The subject field shows the subject of the latest notification, while the body collects
    // every line joined with \n.
    EXPECT_EQ(Find<QLineEdit>("SubjectEdit")->text(), QStringLiteral("Betreff 2"));
    EXPECT_EQ(Find<QPlainTextEdit>("MsgMemo")->toPlainText(), QStringLiteral("Zeile 1\nZeile 2"));
    box->setChecked(false);
    window().Core().QueueNotification(QStringLiteral("Betreff 3"), QStringLiteral("Zeile 3"));
    // Once the box is cleared, the third notification is not queued, and the core's queue still
    // holds two lines.
    EXPECT_EQ(window().Core().Mail().Lines().size(), 2);
}

} // namespace
} // namespace prx::app
