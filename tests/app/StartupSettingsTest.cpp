// Start-up and shutdown of the real station in a temporary folder: a first start writes
// every setting with its default, the mail fields come from the settings file and go back
// into it when the window closes, and SIGTERM closes the station the same way.

#include "StationFixture.h"
#include "app/MainWindowSettings.h"
#include "app/TFoMainErfassung.h"
#include "app/TerminationSignals.h"
#include "common/TestSupport.h"
#include "veklib/IniFile.h"
#include "veklib/OperatorDialogs.h"
#include "veklib/StationFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QComboBox>
#include <QLineEdit>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace prx::app {
namespace {

// One settings key expected after a first start; the file's section and key names are matched
// exactly as Latin-1 text.
struct KeyCase {
    const char* section;
    const char* key;
    // nullptr means the key only has to be present; its text is not compared.
    const char* value; // as written on a first start
};

// Every key the station's own settings name, with the text its default is written as.
// Texts whose default is empty (error texts 119, 128 to 199) are not written back by the
// settings accessors, so the table holds the last error text that has one.
const KeyCase kFirstStartKeys[] = {
    {"PRX412", "Netzteile_Konfig_Anzahl", "nein"},
    {"PRX412", "delta_Tempregeln", "2,5"},
    {"PRX412", "Eichwerte_Berechnung", "0"},
    {"PRX412", "Gatetest_Limit_IGBT", "10000"},
    {"PRX412", "Gatetest_Limit_Mosfet", "-200"},
    {"PRX412", "TAU_Eichkurvenbestimmung_s", "10"},
    {"PRX412", "Zyklusdauer_Eichkurvenbestimmung_s", "10"},
    {"PRX412", "Timeout", "5000"},
    {"PRX412", "Reconnect_after", "2000"},
    {"PRX412", "Frequenz_Z", "200"},
    {"PRX412", "Durchflusskontrolleaktivnach_s", "10"},
    {"PRX412", "UnterStrom_nach_s", "5"},
    {"PRX412", "Kuehlung_bypass_ab_s", "30"},
    {"PRX412", "Eichkurve_Start", "150"},
    {"PRX412", "Eichkurve_Inc", "20"},
    {"PRX412", "Eichkurve_Stop", "10"},
    {"PRX412", "Eichkurve_Tempdiff_max_Obenunten", "20"},
    {"PRX412", "Eichkurve_Single_Temp_Proz_offs", "2"},
    {"PRX412", "Lastpause_Min_s", "0,1"},
    {"PRX412", "Lastpause_Max_s", "2"},
    {"PRX412", "Lastdauer_Min_s", "0,5"},
    {"PRX412", "Lastdauer_Max_s", "300"},
    {"PRX412", "Dokumentieren_S", nullptr},
    {"PRX412", "Dokumentieren_V", nullptr},
    {"PRX412", "Dokumentieren_P", nullptr},
    {"PRX412", "Anlagenname", "PCT_"},
    {"PRX412", "IPAdresse", "127.0.0.1"},
    {"PRX412", "Port", "1209"},
    {"PCT_", "ZRN_Filename", nullptr},
    {"ZRNStatus_Texte", "Offline", "NC"},
    {"ZRNStatus_Texte", "keine_Versuch", "SB"},
    {"ZRNStatus_Texte", "standby_idle", "SB"},
    {"ZRNStatus_Texte", "standby_stopped", "UD"},
    {"ZRNStatus_Texte", "standby_beendet", "SB"},
    {"ZRNStatus_Texte", "Working_aufzeichnung", "PR"},
    {"ZRNStatus_Texte", "Working_Vorlauf", "PR"},
    {"ZRNStatus_Texte", "Working_Kalibrierung", "PR"},
    {"ZRNStatus_Texte", "Nachlauf", "UD"},
    {"ZRNStatus_Texte", "HVTEST", "PR"},
    {"ZRNStatus_Texte", "Fail", "SB"},
    {"Errors_and_Events", "Mail_aktiv", nullptr},
    {"Errors_and_Events", "Mail_on_Statuschange", nullptr},
    {"Errors_and_Events", "StatusChangedHeader", "Anlagenstatus geändert"},
    {"Errors_and_Events", "Mail_on_BAchange", nullptr},
    {"Errors_and_Events", "BAchangedHeader", "Betriebsart geändert"},
    {"Errors_and_Events", "ErrorHeader", "Fehler an PRX412"},
    {"Errors_and_Events", "Mail_on_Errors", "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"},
    {"Errors_and_Events", "Fehlertext_01", nullptr},
    {"Errors_and_Events", "Fehlertext_27", "Wasseralarm"},
    {"Errors_and_Events", "EventHeader", "Ereignis an PRX412"},
    {"Errors_and_Events", "Mail_on_Events", "1,1,1,1,1,1,1,1,1,1,1,"},
    {"Errors_and_Events", "Ereignistext_01", nullptr},
    {"Errors_and_Events", "Ereignistext_11", nullptr},
    {"Regulierungsmodus", "Modus_A", "Konstante Parameter"},
    {"Regulierungsmodus", "Modus_B", "tVM Regelung Vorlauf"},
    {"Regulierungsmodus", "Modus_C", "tVM Regelung immer"},
    {"Regulierungsmodus", "Modus_D", "Gatespannung je Prüfling"},
    {"Screen_pos", "Panel_Historie_width", "700"},
    {"Path", "ExportPath", nullptr},
    {"Path", "ImportPath", nullptr},
    {"SMTP_System", "HostName", "localhost"},
    {"SMTP_System", "Port", "smtp"},
    {"SMTP_System", "From", ""},
    {"SMTP_System", "To", ""},
    {"SMTP_System", "Cc", ""},
    {"SMTP_System", "Authentification", "0"},
    {"SMTP_System", "Passwort", ""},
    {"SMTP_System", "TLS_Modus", "1"},
    {"SMTP_System", "TLS_CAFile", ""},
    {"SMTP_System", "TLS_Zertifikat_pruefen", nullptr},
    {"Programm", "ShowMaximized", nullptr},
    {"Eingaben", "EdGesamtzykluszahl_Max", "2000000"},
    {"Eingaben", "EdOT_Tc_NkStellen", "1"},
    {"Eingaben", "EdOT_Tc_Einheit", "°C;"},
    {"Eingaben", "EDEKStart_Default", "150"},
    {"Eingaben", "ED_LoadtimeEichen_Default", "10"},
    // The common library's own program section.
    {"Programm", "DebugModus", nullptr},
    {"Programm", "Fehlermeldezeit", nullptr},
};

// Looks up the key in the loaded settings. The tests read an empty optional as a key that is
// missing from the file.
std::optional<QString> Value(const veklib::IniFile& ini, const char* section, const char* key) {
    return ini.Value(QString::fromLatin1(section), QString::fromLatin1(key));
}

// One start against a missing database file: how the settings and the folder are prepared, what
// the operator would answer, and whether a question and a successful start are expected.
struct MissingDatabaseCase {
    const char* name;
    bool key_written;    // the settings name the database file
    bool other_database; // the file's folder holds another database
    bool answer_yes;     // the operator's answer, if asked
    bool asked;
    bool started;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const MissingDatabaseCase& c, std::ostream* os) {
    *os << c.name;
}

class MissingDatabase : public testing::TestWithParam<MissingDatabaseCase> {};

// The rows show the rule. Without the key, or with the key and no other database in its folder,
// the file is created without a question. With another database beside it the operator is asked,
// and only a yes starts the station.
TEST_P(MissingDatabase, IsCreatedSilentlyOnlyOnAFirstInstallation) {
    const MissingDatabaseCase& c = GetParam();
    // nullptr leaves the settings file to be written by hand below, so each row controls whether
    // the database key exists.
    test::StationFixture station(nullptr);
    const QString folder = station.Home().Root() + QStringLiteral("/Datenbanken");
    const QString path = folder + QStringLiteral("/DB412PRX.FDB");
    // Port 9, as in the service tests: no controller answers, so the start does not depend on a
    // bench.
    QString ini = QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=9\r\n");
    // The key names a file that does not exist yet.
    if (c.key_written) ini += QStringLiteral("[Path]\r\nPRX412DB=%1\r\n").arg(path);
    station.Home().WriteIni(ini);
    // Opening for writing creates an empty ALT.FDB; only its presence in the folder matters to the
    // case.
    if (c.other_database) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile other(folder + QStringLiteral("/ALT.FDB"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    }
    veklib::test::ScriptedDialogs dialogs;
    dialogs.yes = c.answer_yes;
    // The dialogs object is local, so the global pointer is cleared right after Start, before it
    // could outlive it.
    veklib::SetDialogs(&dialogs);

    const bool started = station.Start();
    veklib::SetDialogs(nullptr);

    EXPECT_EQ(started, c.started);
    // ASSERT rather than EXPECT, because the first question is read below.
    ASSERT_EQ(dialogs.yes_no_questions.size(), c.asked ? 1 : 0);
    if (c.asked) {
        EXPECT_TRUE(
            dialogs.yes_no_questions[0].startsWith(QStringLiteral("Kann Datenbank nicht öffnen")));
        EXPECT_TRUE(dialogs.yes_no_questions[0].contains(path));
    }
    // Only a named path can be checked: the file exists exactly when the start succeeded, so
    // answering no leaves nothing created.
    if (c.key_written) {
        EXPECT_EQ(QFile::exists(path), c.started);
    }
    // A refused start reports exactly this one start-up error; a successful one reports none.
    EXPECT_EQ(dialogs.startup_errors,
              c.started ? QStringList{}
                        : QStringList{QStringLiteral("Kann Datenbank nicht öffnen")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingDatabase,
    testing::Values(
        MissingDatabaseCase{"FirstStartWithoutKey", false, false, false, false, true},
        MissingDatabaseCase{"KeyButNoDatabaseInItsFolder", true, false, false, false, true},
        MissingDatabaseCase{"OtherDatabaseBesideItOperatorSaysNo", true, true, false, true, false},
        MissingDatabaseCase{"OtherDatabaseBesideItOperatorSaysYes", true, true, true, true, true}),
    [](const testing::TestParamInfo<MissingDatabaseCase>& info) {
        return std::string(info.param.name);
    });

// A start on an empty Config folder has to write every key in kFirstStartKeys.
TEST(StationStartup, FirstStartWritesEveryKeyWithItsDefault) {
    // The variable is set only around Start and Stop and is removed afterwards, so later tests
    // start without it.
    qputenv("PRX_ABORT_IGNORE_ANSWER", "Ignore");
    test::StationFixture station(nullptr); // an empty Config folder
    ASSERT_TRUE(station.Start());
    // The file is read only after Stop.
    station.Stop();
    qunsetenv("PRX_ABORT_IGNORE_ANSWER");

    const std::optional<veklib::IniFile> ini = veklib::IniFile::LoadFile(station.Home().IniPath());
    ASSERT_TRUE(ini.has_value());
    // ASSERT stops at the first missing key and names it as section.key; a present key is then
    // compared only if the table gives a text.
    for (const KeyCase& c : kFirstStartKeys) {
        const std::optional<QString> value = Value(*ini, c.section, c.key);
        ASSERT_TRUE(value.has_value()) << c.section << "." << c.key;
        if (c.value != nullptr) {
            EXPECT_EQ(*value, QString::fromUtf8(c.value)) << c.section << "." << c.key;
        }
    }
}

// Both Eichkurve_Start=140 and EDEKStart_Default=90 are given; the field shows 90, so the
// [Eingaben] default takes precedence once it exists.
TEST(StationStartup, EingabenDefaultDecidesOnceItExists) {
    const QString ini = QStringLiteral("[PRX412]\r\nEichkurve_Start=140\r\n"
                                       "[Eingaben]\r\nEDEKStart_Default=90\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    auto* start = station.Window().findChild<QLineEdit*>(QStringLiteral("EDEKStart"));
    ASSERT_NE(start, nullptr);
    // startsWith leaves room for whatever the field appends to the number.
    EXPECT_TRUE(start->text().startsWith(QStringLiteral("90"))) << start->text().toStdString();
}

TEST(StationStartup, MailFieldsComeFromTheSettingsAndGoBackAtClose) {
    const QString ini = QStringLiteral(
        "[SMTP_System]\r\nHostName=127.0.0.1\r\nPort=2525\r\nFrom=pruefstand@example.org\r\n"
        "To=a@example.org; b@example.org\r\nCc=\r\nAuthentification=2\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    // The mail page's fields are looked up by object name; a renamed widget makes the lookup
    // return null.
    auto field = [&window](const char* name) {
        return window.findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    EXPECT_EQ(field("HostEdit")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(field("PortEdit")->text(), QStringLiteral("2525"));
    EXPECT_EQ(field("ToEdit")->text(), QStringLiteral("a@example.org; b@example.org"));
    auto* auth = window.findChild<QComboBox*>(QStringLiteral("AuthComboBox"));
    // The stored number 2 is shown as the combo entry smtpAuthLogin.
    EXPECT_EQ(auth->currentText(), QStringLiteral("smtpAuthLogin"));

    field("CcEdit")->setText(QStringLiteral("c@example.org"));
    auth->setCurrentIndex(3);
    window.close();
    // ShutDown must report success before the file is read back.
    EXPECT_TRUE(window.ShutDown());

    const std::optional<veklib::IniFile> file = veklib::IniFile::LoadFile(station.Home().IniPath());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(Value(*file, "SMTP_System", "Cc"), QStringLiteral("c@example.org"));
    EXPECT_EQ(Value(*file, "SMTP_System", "Authentification"), QStringLiteral("3"));
    // An unchanged field is still in the file after the close writes back.
    EXPECT_EQ(Value(*file, "SMTP_System", "HostName"), QStringLiteral("127.0.0.1"));
}

// A technician's update file with a new mail password and TLS mode, applied while the
// station runs: the close writes back only what the operator changed on the page, so the
// update survives it.
TEST(StationStartup, AnUpdateFileWithANewMailPasswordSurvivesAClose) {
    const QString ini = QStringLiteral(
        "[SMTP_System]\r\nHostName=127.0.0.1\r\nPort=2525\r\nFrom=pruefstand@example.org\r\n"
        "To=a@example.org\r\nCc=\r\nAuthentification=1\r\nPasswort=alt\r\nTLS_Modus=1\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    window.findChild<QLineEdit*>(QStringLiteral("CcEdit"))
        ->setText(QStringLiteral("c@example.org"));

    // The update file is placed beside the settings file after the start, while the window is
    // open.
    QFile update(QFileInfo(station.Home().IniPath()).absolutePath() +
                 QStringLiteral("/UPDATE.INI"));
    ASSERT_TRUE(update.open(QIODevice::WriteOnly));
    update.write("[SMTP_System]\r\nPasswort=neu-2025\r\nTLS_Modus=2\r\nHostName=mail.werk\r\n");
    update.close();
    window.close();
    EXPECT_TRUE(window.ShutDown());

    const std::optional<veklib::IniFile> file = veklib::IniFile::LoadFile(station.Home().IniPath());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(Value(*file, "SMTP_System", "Passwort"), QStringLiteral("neu-2025"));
    EXPECT_EQ(Value(*file, "SMTP_System", "TLS_Modus"), QStringLiteral("2"));
    EXPECT_EQ(Value(*file, "SMTP_System", "HostName"), QStringLiteral("mail.werk"));
    // What the operator did change is kept too.
    EXPECT_EQ(Value(*file, "SMTP_System", "Cc"), QStringLiteral("c@example.org"));
    // The close has consumed the update file; it is no longer on disk.
    EXPECT_FALSE(update.exists());
}

// The parameter is the signal number sent to the process.
class TerminationSignal : public testing::TestWithParam<int> {};

TEST_P(TerminationSignal, ClosesTheStationLikeItsWindow) {
    const QString ini = QStringLiteral("[SMTP_System]\r\nTo=a@example.org\r\n");
    test::StationFixture station(&ini);
    ASSERT_TRUE(station.Start());
    TFoMainErfassung& window = station.Window();
    // The window is shown and activated first, so the signal closes a running window rather than
    // one still being set up.
    window.show();
    ASSERT_TRUE(prx::test::WaitFor([&window] { return window.Activated(); }));
    // A change made only on the page must reach the file through the signal's close.
    window.findChild<QLineEdit*>(QStringLiteral("ToEdit"))
        ->setText(QStringLiteral("x@example.org"));

    // The trailing underscore avoids Qt's signals keyword macro.
    TerminationSignals signals_;
    ASSERT_TRUE(signals_.IsActive());
    // The request goes to the same close path as a user closing the window.
    QObject::connect(&signals_, &TerminationSignals::TerminationRequested, &window,
                     &QWidget::close);
    // As a session or service manager sends it: to the process, not to one thread.
    ::kill(::getpid(), GetParam());
    // The signal is handled asynchronously, so the test waits for the shutdown instead of checking
    // at once.
    ASSERT_TRUE(prx::test::WaitFor([&window] { return window.ShutDown(); }));
    EXPECT_FALSE(window.isVisible());
    const std::optional<veklib::IniFile> file = veklib::IniFile::LoadFile(station.Home().IniPath());
    ASSERT_TRUE(file.has_value());
    // The address typed before the signal is written back, just as at a normal close.
    EXPECT_EQ(Value(*file, "SMTP_System", "To"), QStringLiteral("x@example.org"));
}

// SIGTERM and SIGINT must behave alike.
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal, testing::Values(SIGTERM, SIGINT));

} // namespace
} // namespace prx::app
