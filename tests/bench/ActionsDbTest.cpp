// The operator actions and the order session on a real embedded database, with the link
// down: what the actions write (order, documentation, history, calibration data) and
// what loading an order brings back. Commands sent are checked against the simulator in
// ActionsSimTest.

#include "ActionsFixture.h"
#include "charts/CalibrationFile.h"
#include "common/TestSupport.h"
#include "veklib/Codepage.h"
#include "veklib/Settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace prx::bench {
namespace {

using store::test::DbProbe;

// Fixed time returned by the station's clock, so history lines and event timestamps can be
// compared exactly.
const QDateTime kNow(QDate(2024, 5, 6), QTime(14, 30, 15));

// Writes Windows-1252 bytes through ToWin1252, so characters such as Ä land as single bytes in the
// test files.
void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(veklib::ToWin1252(text));
}

// Each test builds a station with MakeStation first, then usually an order; the probes read the
// database file directly to see what the store worker committed.
class ActionsDb : public test::ActionsFixture<> {
protected:
    // Targets a free loopback port with no listener, so the link stays down while the actions run;
    // logged traffic lines are kept as "mark|text".
    void MakeStation(StationSettings settings = {}) {
        settings.link.host = QStringLiteral("127.0.0.1");
        settings.link.port = QString::number(test::FreeLoopbackPort()); // never started
        settings.import_path = store_.Path(QStringLiteral("Import"));
        WireStation(settings, [this](const QString& mark, const QString& text) {
            traffic_ << mark + u'|' + text;
        });
        station_->SetClock([] { return kNow; });
    }

    // A stored order with IGBTs at positions 1 and 2, made current.
    int32_t MakeOrder(const QString& test_number, bool limits_active = true) {
        // These fields set the baselines the tests check: load current 20, cycle count 1500 as the
        // event's cycle number, and history "angelegt". limits_active false makes StartRecording
        // ask for an unmonitored start.
        model::TVersuchskopfDaten order;
        order.versuchsnr = test_number;
        order.bauteilart = 2;
        order.regelung = u'A';
        order.grenzen_aktiv = limits_active;
        order.anzahlzyklenbisher = 1500;
        order.laststrom = {20, 20, 20};
        order.tempzuordnung = model::DefaultTemperatureChannels();
        order.belegung_aktuell[0] = order.belegung_aktuell[1] = true;
        order.kommentar = QStringLiteral("angelegt");
        // Saving with true must give the order its key, which MakeOrder returns; the list is
        // reloaded before the order is loaded and made current.
        EXPECT_TRUE(dm_->SaveOrderHeader(order, true));
        dm_->LoadOrderList();
        EXPECT_TRUE(prx::test::LoadOrderNow(*session_, order.auftragkey));
        EXPECT_EQ(station_->CurrentOrder().auftragkey, order.auftragkey);
        return order.auftragkey;
    }

    // Opens its own connection, separate from dm_, so only committed data is seen.
    DbProbe Probe() const { return DbProbe(store_.DatabasePath()); }
    // What the actions handed to the store worker is in the database.
    void WaitStored() {
        // A record of an order being read waits for it before it goes to the store.
        ASSERT_TRUE(prx::test::WaitFor([&] { return !session_ || !session_->IsHeaderLoading(); }));
        // On timeout the store's log is printed to show why nothing arrived.
        ASSERT_TRUE(store::test::WaitUntilStored(*dm_)) << store_.Log().join(u'\n').toStdString();
    }

    QStringList traffic_;
};

// ---- change documentation ----

enum class Action { Parameters, PreRun, Recording };

// switch_on turns on only the settings flag of the action under test; the other two flags stay
// off.
struct DocCase {
    const char* name;
    Action action;
    bool switch_on;              // the action's documentation switch
    std::optional<QString> memo; // nothing: the dialog is cancelled
    const char* event_text;      // stored event text; nullptr: no event
};

// Cutting to 80 characters keeps all 70 a's and 10 b's in the event, while the history line keeps
// the whole 100.
const QString kLong = QString(70, u'a') + QString(30, u'b'); // 100 characters

void PrintTo(const DocCase& c, std::ostream* os) {
    *os << c.name;
}

// The scripted dialog trims the memo, so " Laststrom 33,5 A " is stored without its outer spaces.
// With the switch off a memo is scripted but never asked for, and std::nullopt makes the dialog
// answer cancel.
const DocCase kDocCases[] = {
    {"ParametersSwitchOff", Action::Parameters, false, QStringLiteral("nie gefragt"), nullptr},
    {"ParametersCancelled", Action::Parameters, true, std::nullopt, nullptr},
    {"ParametersDocumented", Action::Parameters, true, QStringLiteral(" Laststrom 33,5 A "),
     "Laststrom 33,5 A"},
    {"PreRunDocumented", Action::PreRun, true, QStringLiteral("Vorlauf neu"), "Vorlauf neu"},
    {"PreRunSwitchOff", Action::PreRun, false, QStringLiteral("nie gefragt"), nullptr},
    {"RecordingDocumented", Action::Recording, true, QStringLiteral("Start"), "Start"},
    {"RecordingCancelled", Action::Recording, true, std::nullopt, nullptr},
    // An empty note is still an event; the history gets no line.
    {"EmptyNoteStillAnEvent", Action::Parameters, true, QStringLiteral("   "), ""},
    {"LongNoteCutInTheEventOnly", Action::Parameters, true, kLong,
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbb"},
};

class DocumentationTest : public ActionsDb, public testing::WithParamInterface<DocCase> {};

TEST_P(DocumentationTest, WritesWhatTheOperatorConfirmed) {
    const DocCase& c = GetParam();
    StationSettings settings;
    settings.document_parameters = c.action == Action::Parameters && c.switch_on;
    settings.document_prerun = c.action == Action::PreRun && c.switch_on;
    settings.document_recording = c.action == Action::Recording && c.switch_on;
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("DOK-1"));
    // Strand 2 and element 14 are the values later expected in STRANG and BAUTEILNR.
    if (c.memo) dialogs_.documentation = test::ScriptedDialogs::Documentation{*c.memo, 2, 14};
    // The panel edit must be saved in every case, including cancel and switch off, which the
    // LASTSTROM1 check proves.
    panel_.edits = [](model::TVersuchskopfDaten& order) { order.laststrom[0] = 33.5; };
    const int shows_before = panel_.shows;

    switch (c.action) {
    case Action::Parameters:
        actions_->TransferParameters();
        break;
    case Action::PreRun:
        actions_->StartPreRun();
        break;
    case Action::Recording:
        actions_->StartRecording();
        break;
    }
    // The actions hand their writes to the store worker, so the database is read only after that
    // worker is idle.
    ASSERT_NO_FATAL_FAILURE(WaitStored());

    // Asked only with the switch on; saved and shown whatever the answer.
    EXPECT_EQ(dialogs_.asked,
              c.switch_on ? QStringList{QStringLiteral("Doku|%1").arg(key)} : QStringList{});
    DbProbe probe = Probe();
    const QString where = QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = %1").arg(key);
    const auto saved = probe.Rows("SELECT LASTSTROM1" + where, {db::FbType::Double});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_DOUBLE_EQ(saved[0][0].toDouble(), 33.5);
    EXPECT_GT(panel_.shows, shows_before);
    // Even with the link down, the action leaves a request on the link to poll at once.
    EXPECT_TRUE(station_->Link().Requests().poll_at_once);

    const auto events = probe.Rows(
        QStringLiteral("SELECT EREIGNISTEXT, STRANG, BAUTEILNR, ZYKLUSNR, ZEITPUNKT, EREIGNIS "
                       "FROM MESSDATEN WHERE AUFTRAGKEY = %1")
            .arg(key),
        {db::FbType::Text, db::FbType::Int32, db::FbType::Int32, db::FbType::Int32,
         db::FbType::Timestamp, db::FbType::Int32});
    QString history = probe.Text("SELECT KOMMENTAR" + where);
    // No event means the history must keep its original text unchanged.
    if (c.event_text == nullptr) {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(history, "angelegt");
        return;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][0].toString(), QString::fromUtf8(c.event_text));
    EXPECT_EQ(events[0][1].toInt(), 2);
    EXPECT_EQ(events[0][2].toInt(), 14);
    // The event's cycle number is the order's count of 1500 set in MakeOrder.
    EXPECT_EQ(events[0][3].toInt(), 1500);
    EXPECT_EQ(events[0][4].toDateTime(), kNow);
    EXPECT_EQ(events[0][5].toInt(), 0);
    // The history gains CR LF, the fixed time and the trimmed memo. An empty memo adds no line but
    // still stores an event with empty text.
    const QString memo = c.memo->trimmed();
    EXPECT_EQ(history, memo.isEmpty() ? QStringLiteral("angelegt")
                                      : QStringLiteral("angelegt\r\n06.05.2024 14:30:15 ") + memo);
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentationTest, testing::ValuesIn(kDocCases),
                         [](const testing::TestParamInfo<DocCase>& info) {
                             return std::string(info.param.name);
                         });

// With limits off, StartRecording first asks ConfirmUnmonitoredStart; a no returns before the
// panel is read, so the stored current stays 20. A yes reads the panel once and saves 44.
TEST_F(ActionsDb, RecordingWithoutMonitoringNeedsTheOperatorsYes) {
    StationSettings settings;
    settings.document_recording = false;
    MakeStation(settings);
    const int32_t key = MakeOrder(QStringLiteral("OHNE-1"), false);
    panel_.edits = [](model::TVersuchskopfDaten& order) { order.laststrom[0] = 44; };
    const QString query =
        QStringLiteral("SELECT LASTSTROM1 FROM AUFTRAEGE WHERE AUFTRAGKEY = %1").arg(key);

    dialogs_.confirm_unmonitored = false;
    actions_->StartRecording();
    ASSERT_NO_FATAL_FAILURE(WaitStored());
    // document_recording is off, so the start question is the only dialog.
    EXPECT_EQ(dialogs_.asked, QStringList{"Start|Versuch     OHNE-1"});
    EXPECT_EQ(panel_.reads, 0); // "Nein": nothing further happens
    EXPECT_DOUBLE_EQ(Probe().Rows(query, {db::FbType::Double})[0][0].toDouble(), 20);

    dialogs_.confirm_unmonitored = true;
    actions_->StartRecording();
    ASSERT_NO_FATAL_FAILURE(WaitStored());
    EXPECT_EQ(panel_.reads, 1);
    EXPECT_DOUBLE_EQ(Probe().Rows(query, {db::FbType::Double})[0][0].toDouble(), 44);
}

// ---- error clearing and button disabling ----

struct ButtonCase {
    // run performs one action; disabled points to the ButtonEnabling member that action switches
    // off, or is nullptr when no button changes.
    const char* name;
    std::function<void(OperatorActions&)> run;
    bool clears_error;
    // The button the action takes away; nullptr: none.
    bool ButtonEnabling::*disabled;
};

void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << c.name;
}

// Parameters and HvMode keep the error and emit no ButtonsChanged; every other action clears both
// error numbers and turns off its own button only. Calibration runs with fixed arguments.
const ButtonCase kButtonCases[] = {
    {"Parameters", [](OperatorActions& a) { a.TransferParameters(); }, false, nullptr},
    {"PreRun", [](OperatorActions& a) { a.StartPreRun(); }, true, &ButtonEnabling::start_prerun},
    {"Recording", [](OperatorActions& a) { a.StartRecording(); }, true,
     &ButtonEnabling::start_recording},
    {"Stop", [](OperatorActions& a) { a.StopTest(); }, true, &ButtonEnabling::stop_test},
    {"LogOff", [](OperatorActions& a) { a.LogOff(); }, true, &ButtonEnabling::log_off},
    {"Calibration",
     [](OperatorActions& a) {
         a.StartCalibration({20, 10, 40, 1, 1, false});
     },
     true, &ButtonEnabling::start_calibration},
    {"HvMode", [](OperatorActions& a) { a.ToggleHvMode(); }, false, nullptr},
};

class ButtonTest : public ActionsDb, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, ClearsTheErrorAndTakesItsOwnButtonOnly) {
    const ButtonCase& c = GetParam();
    StationSettings settings;
    settings.document_recording = false;
    MakeStation(settings);
    MakeOrder(QStringLiteral("KNOPF-1"));
    // After the refresh all buttons are on; the error numbers are set afterwards so any clearing
    // can only come from the action.
    station_->SetDeveloperMode(true); // every button enabled
    station_->RefreshStatusDisplay();
    station_->EditLive().error_number = 113;
    station_->EditLive().error_sub_number = 205;
    // The spy starts after the refresh, so it counts only what the action emits.
    QSignalSpy buttons(station_.get(), &Station::ButtonsChanged);

    c.run(*actions_);

    EXPECT_EQ(station_->Live().error_number, c.clears_error ? 0 : 113);
    EXPECT_EQ(station_->Live().error_sub_number, c.clears_error ? 0 : 205);
    ButtonEnabling expected = station_->LastDisplay().buttons;
    if (c.disabled == nullptr) {
        EXPECT_EQ(buttons.count(), 0);
        return;
    }
    // One ButtonsChanged must come, carrying all eight buttons on except the action's own; the
    // signal argument is read back with value<ButtonEnabling>().
    ASSERT_EQ(buttons.count(), 1);
    ButtonEnabling all;
    all.transfer_parameters = all.start_prerun = all.start_recording = all.stop_test = true;
    all.new_test = all.start_calibration = all.log_off = all.hv_mode = true;
    all.*(c.disabled) = false;
    EXPECT_EQ(buttons.first().first().value<ButtonEnabling>(), all);
    EXPECT_EQ(expected, all);
    // The next refresh decides afresh.
    station_->RefreshStatusDisplay();
    EXPECT_TRUE(station_->LastDisplay().buttons.*(c.disabled));
}

INSTANTIATE_TEST_SUITE_P(Cases, ButtonTest, testing::ValuesIn(kButtonCases),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(info.param.name);
                         });

// Calibration and pre-run set the gate-values mark, log off clears it, and a freshly loaded order
// starts without it.
TEST_F(ActionsDb, TheGateValuesMarkFollowsGateCommandsAndLogOff) {
    MakeStation();
    MakeOrder(QStringLiteral("MARKE-1"));
    EXPECT_FALSE(station_->Live().gate_values_mark);
    actions_->StartCalibration({20, 10, 40, 1, 1, false});
    EXPECT_TRUE(station_->Live().gate_values_mark);
    actions_->LogOff();
    EXPECT_FALSE(station_->Live().gate_values_mark);
    actions_->StartPreRun();
    EXPECT_TRUE(station_->Live().gate_values_mark);
}

// ---- a new test ----

// The new-order dialog as the operator fills it: a test number, the rest inherited.
struct NewOrderDialog : store::OrderDialogs {
    // The test number the dialog answers with; empty makes ExecuteNewOrder report cancel.
    QString test_number;
    // Receives the existing test numbers the action passes in.
    QStringList existing;
    // Resets the key to 0 and clears the history, leaving every other header field as passed in;
    // the inheritance check below relies on that.
    bool ExecuteNewOrder(model::TVersuchskopfDaten& header, const QStringList& numbers) override {
        existing = numbers;
        header.auftragkey = 0;
        header.versuchsnr = test_number;
        header.kommentar.clear();
        return !test_number.isEmpty();
    }
    // Never confirms, so nothing in these tests relies on this dialog's documentation or start
    // questions.
    bool AskChangeDocumentation(store::ChangeDocumentationAnswer&, int32_t) override {
        return false;
    }
    bool ConfirmUnmonitoredStart(const QString&) override { return false; }
};

TEST_F(ActionsDb, ANewTestBecomesCurrentUnlessTheBenchRunsOne) {
    MakeStation();
    MakeOrder(QStringLiteral("ALT-1"));
    panel_.edits = [](model::TVersuchskopfDaten& order) { order.laststrom[2] = 55; };
    NewOrderDialog dialog;
    dialog.test_number = QStringLiteral("Neu-1");
    // Panel reads made while loading ALT-1, used to prove the flush comes before any read for the
    // new order.
    const int reads_before = panel_.reads;

    const store::NewOrderResult created = actions_->NewTest(dialog);
    // The new order is read beside the window.
    ASSERT_TRUE(prx::test::WaitFor([&] { return !session_->IsHeaderLoading(); }));

    // A waiting edit of the order on display is written before the panel is read for the
    // new one.
    EXPECT_EQ(panel_.reads_at_first_flush, reads_before);

    EXPECT_TRUE(created.saved);
    // Only ALT-1 exists at this point, so the dialog must get exactly that list.
    EXPECT_EQ(dialog.existing, QStringList{"ALT-1"});
    const model::TVersuchskopfDaten& order = station_->CurrentOrder();
    EXPECT_EQ(order.versuchsnr, "Neu-1");
    EXPECT_NE(order.auftragkey, 0);
    // The panel edit of 55 and the slot occupancy of ALT-1 carry over into the new order.
    EXPECT_DOUBLE_EQ(order.laststrom[2], 55); // the panel's values are inherited
    EXPECT_TRUE(order.belegung_aktuell[1]);
    EXPECT_EQ(panel_.last_shown.versuchsnr, "Neu-1");

    // With a test registered at the bench, its order stays on display.
    const int32_t shown = order.auftragkey;
    // Once a test is registered at the bench for the shown order, the next new order is saved but
    // gets no key to load, and the display stays on the registered order.
    station_->SetControllerOrderKey(shown);
    dialog.test_number = QStringLiteral("Neu-2");
    const store::NewOrderResult second = actions_->NewTest(dialog);
    EXPECT_TRUE(second.saved);
    EXPECT_FALSE(second.key_to_load.has_value());
    EXPECT_EQ(station_->CurrentOrder().auftragkey, shown);
}

// ---- loading an order ----

TEST_F(ActionsDb, AHistoryTooLongLosesItsOldestLinesAndSaysSoOnce) {
    MakeStation();
    const int32_t key = MakeOrder(QStringLiteral("HIST-1"));
    // A writable reference to the station's current order, which SaveOrder then stores.
    model::TVersuchskopfDaten& order = station_->EditCurrentOrder();
    // 100 lines of 48 characters: 4800 bytes, more than the column's 4000.
    order.kommentar.clear();
    // Each line is CR LF, a zero-padded three-digit number and a 40-character text, 45 bytes in
    // Windows-1252; 100 lines give 4500 bytes.
    for (int line = 1; line <= 100; ++line)
        order.kommentar += QStringLiteral("\r\n%1 Änderung dokumentiert, Strang 1 geprüft")
                               .arg(line, 3, 10, QLatin1Char('0'));
    // A second save of the same long history checks that the notice comes only once.
    ASSERT_TRUE(session_->SaveOrder());
    ASSERT_TRUE(session_->SaveOrder());
    ASSERT_NO_FATAL_FAILURE(WaitStored());

    const QString stored = Probe().Text(
        QStringLiteral("SELECT KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = %1").arg(key));
    // The limit is measured in Windows-1252 bytes, where Ä and ü take one byte each.
    EXPECT_LE(veklib::ToWin1252(stored).size(), 4000);
    EXPECT_TRUE(stored.endsWith(QStringLiteral("100 Änderung dokumentiert, Strang 1 geprüft")));
    // Whole lines are gone from the front, the CR LF line ends stay.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{3} Änderung")).match(stored).hasMatch())
        << stored.left(60).toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("001 Änderung")));
    // Every \n in the text still belongs to a CR LF pair.
    EXPECT_EQ(stored.count(QStringLiteral("\r\n")), stored.count(u'\n'));
    EXPECT_EQ(messages_.infos,
              QStringList{QStringLiteral("Die Historie von Versuch HIST-1 ist zu lang: "
                                         "die ältesten Zeilen wurden entfernt.")});
}

TEST_F(ActionsDb, LoadingAnOrderBringsItsCurvesAndChartData) {
    MakeStation();
    model::TVersuchskopfDaten stored;
    stored.versuchsnr = QStringLiteral("Prüfung 7");
    stored.bauteilart = 2;
    // Index 4 is position 5; the calibration and chart checks use that index.
    stored.belegung_aktuell[4] = true; // position 5
    ASSERT_TRUE(dm_->SaveOrderHeader(stored, true));
    // Three sample records at cycles 100, 200 and 300 give channel 4 its three chart points.
    for (int cycle = 100; cycle <= 300; cycle += 100)
        ASSERT_EQ(dm_->InsertMeasurement(store::test::SampleRecord(stored.auftragkey, cycle, 5)),
                  store::InsertResult::Stored);
    // The file is named after the test number as an identifier; one line is unreadable.
    WriteText(CalibrationFolder() + "/PRUEFUNG7_Eichdaten.csv",
              "5;20,0;650\r\n5;80,0;560\r\n5;50,0;600\r\n5;x;1\r\n");
    QSignalSpy loaded(session_.get(), &OrderSession::OrderLoaded);
    QSignalSpy pre_run(session_.get(), &OrderSession::PreRunCleared);

    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, stored.auftragkey));
    // The chart data come from a worker.
    ASSERT_TRUE(
        test::WaitFor([&] { return !session_->IsChartLoading(); }, std::chrono::seconds(30)));

    const model::TVersuchskopfDaten& order = station_->CurrentOrder();
    EXPECT_EQ(order.versuchsnr, QStringLiteral("Prüfung 7"));
    const model::TEichkurve& curve = order.eichkurven[4];
    ASSERT_EQ(curve.count, 3);
    // The curve is sorted by voltage: 560 at 80, 600 at 50 and 650 at 20, so index 2 holds the
    // temperature 20.
    EXPECT_EQ(curve.voltages[0], 560); // ascending voltage
    EXPECT_EQ(curve.temperatures[2], 20);
    EXPECT_TRUE(order.eichdaten_vorhanden);
    EXPECT_EQ(station_->Charts().kanaele[4].Count(), 3);
    EXPECT_EQ(panel_.last_shown.versuchsnr, QStringLiteral("Prüfung 7"));
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(pre_run.count(), 1);
    // The only notice is the one about the skipped line.
    EXPECT_EQ(messages_.infos.size(), 1); // the skipped line
    station_->RefreshStatusDisplay();
    // With the bench registered for the loaded order, the refreshed display offers the pre-run
    // button.
    station_->SetControllerOrderKey(stored.auftragkey);
    station_->RefreshStatusDisplay();
    EXPECT_TRUE(station_->LastDisplay().buttons.start_prerun);

    // An order that cannot be read leaves no order current, whether the database is away
    // or does not have it: records of that test must not count into the one shown before.
    store::test::ShutDownDatabase(store_.DatabasePath());
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, stored.auftragkey + 100));
    EXPECT_EQ(station_->CurrentOrder().auftragkey, 0);
    EXPECT_TRUE(station_->CurrentOrder().versuchsnr.isEmpty());
    store::test::BringDatabaseOnline(store_.DatabasePath());
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, stored.auftragkey));
    ASSERT_EQ(station_->CurrentOrder().versuchsnr, QStringLiteral("Prüfung 7"));
    // With the database online, an unknown key also clears the order, its calibration curves and
    // the chart channels.
    EXPECT_TRUE(prx::test::LoadOrderNow(*session_, stored.auftragkey + 100));
    EXPECT_EQ(station_->CurrentOrder().auftragkey, 0);
    EXPECT_TRUE(station_->CurrentOrder().versuchsnr.isEmpty());
    EXPECT_EQ(station_->CurrentOrder().eichkurven[4].count, 0);
    EXPECT_EQ(station_->Charts().kanaele[4].Count(), 0);
}

// ---- calibration import ----

TEST_F(ActionsDb, ImportNeedsAnOrderAndAsksBeforeReplacingData) {
    MakeStation();
    const QString import_folder = store_.Path(QStringLiteral("Fremd"));
    QDir().mkpath(import_folder);
    // A folder outside the configured import path and a name with a space and Ä; this file uses
    // decimal points.
    const QString import_file = import_folder + "/Messung Ä.csv";
    WriteText(import_file, "1;25.5;700\n1;60;650\n1;90.25;610\n2;30;690\n");
    dialogs_.file_to_open = import_file;

    // With no order loaded, only a warning appears and no file is chosen.
    actions_->ImportCalibration();
    EXPECT_EQ(dialogs_.asked, QStringList{"Warnung|Achtung|Zuerst einen Versuch laden"});

    MakeOrder(QStringLiteral("IMP-1"));
    dialogs_.asked.clear();
    actions_->ImportCalibration();
    // The first file dialog opens in the import path set in MakeStation.
    EXPECT_EQ(dialogs_.asked, QStringList{"Datei|Eichdaten importieren|CSV-Dateien (*.csv)|" +
                                          store_.Path(QStringLiteral("Import"))});
    const model::TVersuchskopfDaten& order = station_->CurrentOrder();
    // Three lines for position 1 and one for position 2; the whole file is copied into the
    // calibration folder under the order's name.
    EXPECT_EQ(order.eichkurven[0].count, 3);
    EXPECT_EQ(order.eichkurven[1].count, 1);
    EXPECT_TRUE(order.eichdaten_vorhanden);
    EXPECT_EQ(charts::ReadCalibrationLines(CalibrationFolder() + "/IMP1_Eichdaten.csv")->size(), 4);
    // The chosen folder is remembered in the actions and written to the settings, so the next
    // dialog opens there.
    EXPECT_EQ(actions_->ImportPath(), import_folder);
    EXPECT_EQ(veklib::ReadIniString("Path", "ImportPath", QString()), import_folder);

    // Data present: the operator declines, nothing is chosen or changed.
    WriteText(import_file, "3;25;700\n");
    dialogs_.asked.clear();
    // With data present, a no ends the import before the file dialog, so the curves stay as they
    // were.
    actions_->ImportCalibration();
    EXPECT_EQ(dialogs_.asked,
              QStringList{"Frage|Achtung|Eichdaten existieren bereits,\ntrotzdem importieren?"});
    EXPECT_EQ(station_->CurrentOrder().eichkurven[0].count, 3);

    dialogs_.confirm_warning = true;
    actions_->ImportCalibration();
    // The confirmed import replaces all curves: position 1 is now empty and position 3 has one
    // point, and with that single point eichdaten_vorhanden is false.
    EXPECT_EQ(station_->CurrentOrder().eichkurven[0].count, 0);
    EXPECT_EQ(station_->CurrentOrder().eichkurven[2].count, 1);
    EXPECT_FALSE(station_->CurrentOrder().eichdaten_vorhanden);
}

// ---- log replay ----

TEST_F(ActionsDb, LogReplayStoresTheCycleRecordsOfTheLog) {
    MakeStation();
    model::TVersuchskopfDaten stored;
    stored.versuchsnr = QStringLiteral("LOG-1");
    ASSERT_TRUE(dm_->SaveOrderHeader(stored, true));
    const QString key = QString::number(stored.auftragkey);
    // A cycle record for the stored order with event 7, followed by 27 further fields valued 80 to
    // 340.
    QString measurement = "D" + key + ",240310081522,7,900,4,3,1";
    for (int n = 8; n <= 34; ++n)
        measurement += QStringLiteral(",%1").arg(10 * n);
    // Five lines: two sent commands, one Z reply and two received D records; only the two D
    // records are replayed.
    const QString log = "08:15:21:001;O         ;D;\r\n"
                        "08:15:22:002;I         ;" +
                        measurement +
                        "#\r\n"
                        "08:15:22:050;O         ;Z;\r\n"
                        "08:15:22:090;I         ;Z240310081522,0,0,0," +
                        key +
                        ",0#\r\n"
                        "08:15:23:003;I         ;D" +
                        key + ",240310081523,8,950,7,0,0#\r\n";
    const QString path = store_.Path(QStringLiteral("Logfile.log"));
    WriteText(path, log);
    QSignalSpy progress(actions_.get(), &OperatorActions::ReplayProgress);
    QSignalSpy finished(actions_.get(), &OperatorActions::ReplayFinished);

    // The file is scanned first and the number of records found comes back at once, before any is
    // stored.
    EXPECT_EQ(actions_->ReplayLog(path), 2);
    // A second replay does not start while one runs.
    EXPECT_EQ(actions_->ReplayLog(path), 0);
    // One line per pass of the event loop.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.first().first().toInt(), 2);
    ASSERT_NO_FATAL_FAILURE(WaitStored());

    // Progress comes once for each of the five lines, including those not replayed, counted before
    // each line.
    ASSERT_EQ(progress.count(), 5);
    EXPECT_EQ(progress.first().first().toString(), "0/5");
    EXPECT_EQ(progress.last().first().toString(), "4/5");
    // The first record made the logged test current and counted into it.
    EXPECT_EQ(station_->CurrentOrder().versuchsnr, "LOG-1");
    EXPECT_EQ(station_->CurrentOrder().anzahldatensaetze, 8);
    EXPECT_EQ(station_->CurrentOrder().anzahlzyklenbisher, 950);
    DbProbe probe = Probe();
    EXPECT_EQ(probe.Int("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = " + key), 2);
    EXPECT_EQ(probe.Text("SELECT EREIGNISTEXT FROM MESSDATEN WHERE EREIGNIS = 7"), "User Reset");
    EXPECT_EQ(probe.Int("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE AUFTRAGKEY = " + key), 8);
    // The link's own state is untouched by the replay.
    EXPECT_FALSE(station_->Link().State().pending_letter.has_value());
    EXPECT_TRUE(station_->Link().State().receive_buffer.isEmpty());

    // A missing file replays nothing and reports one error.
    EXPECT_EQ(actions_->ReplayLog(store_.Path(QStringLiteral("fehlt.log"))), 0);
    EXPECT_EQ(messages_.errors.size(), 1);
}

} // namespace
} // namespace prx::bench
