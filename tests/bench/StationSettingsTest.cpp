/*
 * Checks how station settings come out of the INI file in a test home and go back into it. Each
 * fixture test writes the file, starts the home and only then calls LoadStationSettings. Keys that
 * are missing take their default values, and those defaults are written back into the file. The
 * last test builds a Station from the loaded settings and follows its traffic into the daily log
 * file.
 */
#include "bench/StationSettings.h"
#include "StationHome.h"
#include "bench/Station.h"
#include "veklib/Codepage.h"
#include "veklib/LibraryValues.h"
#include "veklib/Log.h"
#include "veklib/TVekLogFile.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace prx::bench {
namespace {

// The text "nein", in any case and with surrounding spaces, gives -1. Digits give their number.
// Everything else, including the empty text and "ja", gives 0.
TEST(PowerSupplyCountTest, FromSettingText) {
    const struct {
        const char* text;
        int count;
    } cases[] = {{"nein", -1}, {"NEIN", -1}, {" Nein ", -1}, {"3", 3}, {"4", 4},
                 {"0", 0},     {"abc", 0},   {"", 0},        {"ja", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PowerSupplyCountFromText(c.text), c.count) << c.text;
}

class StationSettingsTest : public testing::Test {
protected:
    test::StationHome home_;
};

// Keys present in the file win (host, port, a period of 300). Keys that are absent fall back to
// defaults, such as a reply timeout of 5000 and a standby_stopped text of "UD".
TEST_F(StationSettingsTest, ReadsTheFileAndWritesMissingKeysWithDefaults) {
    const QString status_path = home_.Root() + "/zrn/status.txt";
    home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.2\r\nPort=4711\r\n"
                                  "Frequenz_Z=300\r\nAnlagenname=LINE7\r\n"
                                  "Netzteile_Konfig_Anzahl=2\r\n\r\n"
                                  "[LINE7]\r\nZRN_Filename=") +
                   status_path +
                   QStringLiteral("\r\n\r\n[ZRNSTATUS_TEXTE]\r\nOffline=OFF\r\n\r\n"
                                  "[ERRORS_AND_EVENTS]\r\nMail_aktiv=nein\r\n"
                                  "Fehlertext_05=Lesefehler\r\nMail_on_Events=0,1\r\n"
                                  "EventHeader=Ereignis X\r\nBAchangedHeader=BA\r\n"));
    // Every check below reads through the started home, so a failed start ends the test here.
    ASSERT_TRUE(home_.Start());

    const StationSettings s = LoadStationSettings();
    EXPECT_EQ(s.link.host, "127.0.0.2");
    EXPECT_EQ(s.link.port, "4711");
    EXPECT_EQ(s.link.status_period_ms, 300);
    EXPECT_EQ(s.link.reply_timeout_ms, 5000);
    EXPECT_EQ(s.plant_name, "LINE7");
    EXPECT_EQ(s.status_file_path, status_path);
    EXPECT_EQ(s.status_texts.offline, "OFF");
    EXPECT_EQ(s.status_texts.standby_stopped, "UD");
    EXPECT_FALSE(s.mail_active);
    EXPECT_TRUE(s.mail_on_status_change);
    EXPECT_EQ(s.mode_changed_header, "BA");
    EXPECT_EQ(s.status_changed_header, QStringLiteral("Anlagenstatus geändert"));
    EXPECT_EQ(s.power_supply_count, 2);
    // Error texts are numbered from 100 plus their key's index: Fehlertext_05 gives Text(105), and
    // the default Fehlertext_24 gives Text(124).
    EXPECT_EQ(s.message_texts.Text(105), "Lesefehler");
    EXPECT_EQ(s.message_texts.Text(124), QStringLiteral("Fehler Kühlsystem"));
    // Mail_on_Events=0,1 is read position by position: event 1 gets 0 and is not marked, event 2
    // gets 1 and is marked. Error 122 is marked through the default Mail_on_Errors list of 22
    // ones.
    EXPECT_FALSE(s.message_texts.IsMailMarked(1));
    EXPECT_TRUE(s.message_texts.IsMailMarked(2));
    EXPECT_TRUE(s.message_texts.IsMailMarked(122));
    // Events take EventHeader from the file as their subject. Errors take the ErrorHeader default
    // because the file sets none.
    EXPECT_EQ(s.message_texts.MailSubject(2), "Ereignis X");
    EXPECT_EQ(s.message_texts.MailSubject(105), "Fehler an PRX412");

    // The file is split on CRLF so that each written default can be matched as a whole key=value
    // line.
    const QStringList lines = home_.ReadIni().split("\r\n");
    for (const char* line : {"Timeout=5000", "Offline=OFF", "standby_stopped=UD", "Fail=SB",
                             "Mail_on_Statuschange=ja", "Ereignistext_11=Anlage Neustart",
                             "Fehlertext_27=Wasseralarm", "ErrorHeader=Fehler an PRX412",
                             "Mail_on_Errors=1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line;
    // Checked on its own because the list above goes through fromLatin1, which would not rebuild
    // the ü from a UTF-8 source literal.
    EXPECT_TRUE(lines.contains(QStringLiteral("Fehlertext_24=Fehler Kühlsystem")));
}

TEST_F(StationSettingsTest, EmptyFileGivesTheShippedDefaults) {
    home_.WriteIni(QString());
    ASSERT_TRUE(home_.Start());
    const StationSettings s = LoadStationSettings();
    EXPECT_EQ(s.link.host, "127.0.0.1");
    EXPECT_EQ(s.link.port, "1209");
    EXPECT_EQ(s.link.status_period_ms, 200);
    EXPECT_EQ(s.plant_name, "PCT_");
    // With no plant name in the file, the default name "PCT_" also picks the status file path
    // under the data path.
    EXPECT_EQ(s.status_file_path, DefaultStatusFileName("PCT_"));
    EXPECT_TRUE(s.status_file_path.endsWith("/ZRN/ZRNSTAT_PCT_.txt"));
    EXPECT_TRUE(s.status_file_path.startsWith(veklib::Datapath()));
    EXPECT_EQ(s.power_supply_count, -1);
    EXPECT_TRUE(s.mail_active);
    EXPECT_TRUE(s.message_texts.IsMailMarked(122));
    EXPECT_FALSE(s.message_texts.IsMailMarked(123));
    // A section named after the default plant is created, holding the ZRN_Filename key.
    EXPECT_TRUE(home_.ReadIni().contains("[PCT_]\r\nZRN_Filename="));
}

TEST_F(StationSettingsTest, TrafficReachesTheDailyLogWithItsMarks) {
    home_.WriteIni(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=1209\r\n"));
    ASSERT_TRUE(home_.Start());
    Station station(LoadStationSettings()); // writes the two start-up notes
    station.Traffic().Write(link::TrafficMark::In, "Z20231204153012,1#");
    station.Traffic().Write(link::TrafficMark::Out, "Z;");
    station.Traffic().Write(link::TrafficMark::Storage, "Fehler beim Speichern von Zyklusdaten");
    // Flushes first so that the entries just written are in the file before it is read.
    veklib::FlushLog();
    ASSERT_NE(veklib::LogFile(), nullptr);

    QStringList entries;
    // The log is decoded as Windows-1252. The first 13 characters of each line are cut off, and
    // lines whose remainder starts with "LOG " are skipped, so only the mark column and the text
    // are compared.
    for (const QString& line :
         veklib::FromWin1252(test::ReadFileBytes(veklib::LogFile()->FileName())).split("\r\n"))
        if (line.size() > 13 && !line.mid(13).startsWith("LOG ")) entries.append(line.mid(13));
    // Each entry is a ten-character mark column, then ';', then the text. The Storage mark shows
    // blank, like the two start-up notes.
    const QStringList expected = {"          ;IPAdr 127.0.0.1", "          ;Port  1209",
                                  "I         ;Z20231204153012,1#", "O         ;Z;",
                                  "          ;Fehler beim Speichern von Zyklusdaten"};
    EXPECT_EQ(entries, expected);
}

} // namespace
} // namespace prx::bench
