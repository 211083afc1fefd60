/*
 * Tests the daily log: Log queues entries, and FlushLog, CloseLog or a timer write them to a file
 * per day, named from a base name and the clock's yymmdd, beside a settings copy with passwords
 * masked. LogFixture starts a station and replaces the log clock with now_, so each test fixes
 * time stamps and the day in file names with SetNow. Tests read files back line by line and
 * compare them with expected lines made of time, category padded or cut to ten characters, and
 * trimmed text.
 */
#include "StationFolder.h"
#include "common/TestSupport.h"
#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/Settings.h"
#include "veklib/TVekLogFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

using prx::test::S;

// A started station whose log clock the test sets.
class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures this and reads now_ on each call, so later SetNow calls move the
        // clock without registering it again; it is set before Start so the clock is in place
        // while the station starts.
        SetLogClock([this] { return now_; });
        ASSERT_TRUE(station_.Start(parameters_).proceed);
    }
    void SetNow(int yy, int month, int day, int h, int m, int s, int ms) {
        // The two-digit year is added to 2000, so SetNow(27, 1, 1, ...) gives a file day of
        // "270101".
        now_ = QDateTime(QDate(2000 + yy, month, day), QTime(h, m, s, ms));
    }
    QString LogPath(const char* day) const {
        // The day is the yymmdd part of the file name, e.g. "261211" for the default now_.
        return CommonAppPath() + S("/PRX412_") + QLatin1String(day) + S(".Log");
    }
    QString CopyPath(const char* day) const {
        return CommonAppPath() + S("/PRX412_Meridant_") + QLatin1String(day) + S(".ini");
    }
    // The entry lines of a log file, without the LOG lines.
    static QStringList Entries(const QString& path) {
        QStringList entries;
        // Create, Open and Closed lines all carry the LOG category, so dropping them leaves only
        // what the test logged.
        for (const QString& line : test::ReadLines(path)) {
            if (!line.contains(S(";LOG       ;"))) entries.append(line);
        }
        return entries;
    }

    // Time used by every test that does not call SetNow; its date gives the day "261211" most
    // tests expect.
    QDateTime now_{QDate(2026, 12, 11), QTime(8, 15, 30, 123)};
    // Empty unless a derived fixture fills it in its constructor, which runs before SetUp passes
    // it to Start.
    QStringList parameters_;
    test::StationFolder station_;
};

TEST_F(LogFixture, WritesTheLinesOfADayWithItsSettingsCopy) {
    // Shows the entry format: text is trimmed, CR, LF and tab each become one space, and a
    // category longer than ten characters is cut to ten.
    Log(S("ErrInfo"), S("  Kann Datenbank nicht öffnen  "));
    Log(S("S"), S("Z1,2\r\nnext\tfield"));
    Log(S("VeryLongCategory"), S("x"));
    // The two lines already present are Create and Open, written when the first entry opened the
    // day's file.
    EXPECT_EQ(test::ReadLines(LogPath("261211")).size(), 2); // queued, not yet written
    FlushLog();
    // Every line carries the same stamp because the clock stays at now_; CloseLog adds the Closed
    // line.
    CloseLog();
    const QString file = LogPath("261211");
    EXPECT_EQ(
        test::ReadLines(file),
        (QStringList{S("08:15:30:123;LOG       ;Create Logfile ") + file + u';',
                     S("08:15:30:123;LOG       ;Open Logfile ") + file + u';',
                     S("08:15:30:123;ErrInfo   ;Kann Datenbank nicht öffnen"),
                     S("08:15:30:123;S         ;Z1,2  next field"), S("08:15:30:123;VeryLongCa;x"),
                     S("08:15:30:123;LOG       ;Closed Logfile ") + file + u';'}));
    // The copy holds the settings file's sections, including the logging switch that is on for
    // this station.
    const QStringList copy = test::ReadLines(CopyPath("261211"));
    EXPECT_TRUE(copy.contains(S("[PROGRAMM]")));
    EXPECT_TRUE(copy.contains(S("COM_Logging=true")));
}

TEST_F(LogFixture, SettingsCopyKeepsNoPassword) {
    // Keys named Passwort or SMTP_Password are masked as five asterisks in any section, while
    // other keys such as Benutzer pass unchanged.
    WriteIniString(S("Datenbank"), S("Passwort"), S("geheim"));
    WriteIniString(S("SMTP_System"), S("SMTP_Password"), S("auch-geheim"));
    WriteIniString(S("SMTP_System"), S("Passwort"), S("mail-geheim"));
    WriteIniString(S("Datenbank"), S("Benutzer"), S("SYSDBA"));
    Log(S("I"), S("x"));
    CloseLog();
    const QStringList copy = test::ReadLines(CopyPath("261211"));
    EXPECT_TRUE(copy.contains(S("Passwort=*****")));
    EXPECT_TRUE(copy.contains(S("SMTP_Password=*****")));
    EXPECT_TRUE(copy.contains(S("Benutzer=SYSDBA")));
    // Each of the three stored values contains "geheim", so this checks that none of them reaches
    // the copy.
    for (const QString& line : copy)
        EXPECT_FALSE(line.contains(S("geheim"))) << line.toStdString();
    // The settings file itself keeps the password the database needs.
    EXPECT_EQ(ReadIniString(S("Datenbank"), S("Passwort"), S("")), S("geheim"));
}

// A text is dropped only when, after trimming, it equals the entry queued right before it; a
// different category still counts as the same text, and a flush in between lets the repeat be
// written.
TEST_F(LogFixture, SameTextInDirectSuccessionIsWrittenOnce) {
    struct Step {
        const char* category; // nullptr: flush
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {"DifferentCategories", {{"I", "Z;"}, {"O", "Z;"}}, {S("08:15:30:123;I         ;Z;")}},
        {"SurroundingBlanks", {{"I", "Z;"}, {"I", " Z; "}}, {S("08:15:30:123;I         ;Z;")}},
        {"AgainAfterAFlush",
         {{"I", "Z;"}, {nullptr, nullptr}, {"I", "Z;"}},
         {S("08:15:30:123;I         ;Z;"), S("08:15:30:123;I         ;Z;")}},
        {"NotInDirectSuccession",
         {{"I", "Z;"}, {"I", "D;"}, {"I", "Z;"}},
         {S("08:15:30:123;I         ;Z;"), S("08:15:30:123;I         ;D;"),
          S("08:15:30:123;I         ;Z;")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a closed log and a removed file, so lines of the previous case
        // cannot show.
        CloseLog();
        QFile::remove(LogPath("261211"));
        for (const Step& step : c.steps) {
            if (step.category == nullptr)
                FlushLog();
            else
                Log(QLatin1String(step.category), QLatin1String(step.text));
        }
        // The final flush writes whatever the last step queued.
        FlushLog();
        EXPECT_EQ(Entries(LogPath("261211")), c.entries);
    }
}

TEST_F(LogFixture, EntryOfTheNewDayClosesTheOldFileAndOpensTheNewOne) {
    // The entry is stamped when logged, so its day decides the file even if the flush comes later.
    SetNow(26, 12, 11, 23, 59, 59, 900);
    Log(S("I"), S("late"));
    SetNow(27, 1, 1, 0, 0, 0, 100); // flushed after midnight: still the old day's entry
    FlushLog();
    EXPECT_EQ(Entries(LogPath("261211")), QStringList{S("23:59:59:900;I         ;late")});
    // The new day's file appears only when an entry of the new day arrives.
    EXPECT_FALSE(QFileInfo::exists(LogPath("270101")));

    // The first entry stamped with the new day closes the old file with a Closed line at the new
    // time, then creates the new day's file and its settings copy.
    Log(S("I"), S("early"));
    FlushLog();
    const QStringList old_day = test::ReadLines(LogPath("261211"));
    EXPECT_EQ(old_day.last(),
              S("00:00:00:100;LOG       ;Closed Logfile ") + LogPath("261211") + u';');
    const QString new_file = LogPath("270101");
    EXPECT_EQ(test::ReadLines(new_file),
              (QStringList{S("00:00:00:100;LOG       ;Create Logfile ") + new_file + u';',
                           S("00:00:00:100;LOG       ;Open Logfile ") + new_file + u';',
                           S("00:00:00:100;I         ;early")}));
    EXPECT_TRUE(QFileInfo::exists(CopyPath("270101")));
    EXPECT_EQ(LogFile()->CurrentDay(), S("270101"));
}

// While the program is closing, the new day's entry only closes the old file: the entry is
// dropped, no file for that day is made, and the Closed line is written once despite CloseLog.
TEST_F(LogFixture, NewDayMetWhileClosingOnlyClosesTheOldFile) {
    SetNow(26, 12, 11, 23, 59, 59, 0);
    Log(S("I"), S("late"));
    SetNow(26, 12, 12, 0, 0, 1, 0);
    Log(S("I"), S("after midnight"));
    SetClosing(true);
    CloseLog();
    const QStringList old_day = test::ReadLines(LogPath("261211"));
    EXPECT_EQ(Entries(LogPath("261211")), QStringList{S("23:59:59:000;I         ;late")});
    EXPECT_EQ(
        old_day.count(S("00:00:01:000;LOG       ;Closed Logfile ") + LogPath("261211") + u';'), 1);
    EXPECT_FALSE(QFileInfo::exists(LogPath("261212")));
}

// Reopening a day file appends without a second Create line: the six lines are Create, Open, entry
// and Closed from the first run, then Open and the entry of the second.
TEST_F(LogFixture, ReopeningAnExistingDayFileAppendsAnOpenLine) {
    Log(S("I"), S("first run"));
    CloseLog();
    SetNow(26, 12, 11, 9, 0, 0, 0);
    Log(S("I"), S("second run"));
    FlushLog();
    const QStringList lines = test::ReadLines(LogPath("261211"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].contains(S(";Create Logfile ")));
    EXPECT_TRUE(lines[3].contains(S(";Closed Logfile ")));
    EXPECT_EQ(lines[4], S("09:00:00:000;LOG       ;Open Logfile ") + LogPath("261211") + u';');
    EXPECT_EQ(lines[5], S("09:00:00:000;I         ;second run"));
}

TEST_F(LogFixture, NothingIsLoggedWhileLoggingIsOffOrTheProgramIsClosing) {
    // With com_logging off, Log creates no log object; with closing set, the object exists but
    // never opens a file.
    EditLibrary().com_logging = false;
    Log(S("I"), S("off"));
    EXPECT_EQ(LogFile(), nullptr);
    EditLibrary().com_logging = true;
    SetClosing(true);
    Log(S("I"), S("closing"));
    FlushLog();
    ASSERT_NE(LogFile(), nullptr);
    EXPECT_FALSE(LogFile()->IsOpen());
    EXPECT_FALSE(QFileInfo::exists(LogPath("261211")));
}

// The window layer's message boxes write to the log themselves.
class LoggingDialogs : public test::ScriptedDialogs {
public:
    void ShowInfoBox(const QString& text) override {
        // Logging the box text makes a message shown during log creation call Log again from
        // inside it.
        ScriptedDialogs::ShowInfoBox(text);
        Log(S("Info"), text);
    }
};

// A folder at the settings path makes the settings copy fail and show an error box, whose text Log
// receives while the file is being created; one box and only the two test entries show that the
// nested call neither repeats the error nor reaches the file.
TEST_F(LogFixture, SettingsErrorShownWhileTheLogIsCreatedDoesNotLoop) {
    LoggingDialogs dialogs;
    SetDialogs(&dialogs);
    QFile::remove(station_.IniPath());
    QDir().mkpath(station_.IniPath()); // the settings copy cannot read the settings
    Log(S("I"), S("first"));
    Log(S("I"), S("second"));
    FlushLog();
    // Restored before the local dialogs object goes out of scope, since its address was handed to
    // SetDialogs.
    SetDialogs(&station_.dialogs);
    EXPECT_EQ(dialogs.info_boxes, QStringList{S("Fehler beim Öffnen von ") + station_.IniPath()});
    EXPECT_EQ(Entries(LogPath("261211")), (QStringList{S("08:15:30:123;I         ;first"),
                                                       S("08:15:30:123;I         ;second")}));
}

class LogWithParameter : public LogFixture {
protected:
    // The blanks around 2 are dropped from the file name, giving PRX412_2_261211.Log.
    LogWithParameter() { parameters_ = {S(" 2 ")}; }
};

TEST_F(LogWithParameter, BaseNameCarriesTheFirstParameter) {
    Log(S("I"), S("x"));
    FlushLog();
    EXPECT_TRUE(QFileInfo::exists(CommonAppPath() + S("/PRX412_2_261211.Log")));
    EXPECT_TRUE(QFileInfo::exists(CommonAppPath() + S("/PRX412_2_Meridant_261211.ini")));
}

// Only the first parameter is appended after an underscore; it is trimmed, and from the cases
// letters including umlauts, digits, minus and full stop are kept while blanks, slashes and colons
// are dropped, e.g. "../../etc/x" becomes "....etcx".
TEST(TVekLogFile, BaseNameKeepsOnlyFileNameCharacters) {
    struct Case {
        QStringList parameters;
        QString base;
    };
    const Case cases[] = {
        {{}, S("PRX412")},
        {{S("2"), S("3")}, S("PRX412_2")},
        {{S("  Prüfstand-B.1  ")}, S("PRX412_Prüfstand-B.1")},
        {{S("../../etc/x")}, S("PRX412_....etcx")},
        {{S("a b:c")}, S("PRX412_abc")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TVekLogFile::BaseName(S("PRX412"), c.parameters), c.base);
}

// Builds a log straight from a Setup with a fixed clock and a 20 ms flush interval; WaitFor polls
// until the timer has written the entry, and QueuedCount then shows the queue emptied.
TEST(TVekLogFile, FlushTimerWritesWithoutBeingAsked) {
    QTemporaryDir dir;
    TVekLogFile::Setup setup;
    setup.folder = dir.path();
    setup.base_name = S("PRX412");
    setup.clock = [] { return QDateTime(QDate(2026, 12, 11), QTime(10, 0)); };
    setup.flush_interval_ms = 20;
    // The constructor opens the file at once, before any entry is added.
    TVekLogFile log(setup);
    ASSERT_TRUE(log.IsOpen());
    log.Add(S("I"), S("from the timer"));
    EXPECT_TRUE(prx::test::WaitFor([&] {
        return test::ReadLines(log.FileName())
            .contains(S("10:00:00:000;I         ;from the timer"));
    }));
    EXPECT_EQ(log.QueuedCount(), 0);
}

} // namespace
} // namespace prx::veklib
