/*
 * Checks how the bench chooses its status text from the link state, order key, plant status,
 * operating mode, finished flag and record count, and how StatusFileWriter puts that text on disk.
 * The parameterised cases run StatusFileTextFor over texts that are all different two-letter
 * codes, so the returned code names the branch taken. The writer tests show that the writer
 * compares each new text with the last text it was asked to write, not with the file. A failed
 * write still counts as written. The file is written in Windows-1252 with CR LF line ends. The
 * last test shows that a Station creates the status folder when it is built.
 */
#include "bench/StatusFile.h"
#include "StationHome.h"
#include "bench/Station.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::bench {
namespace {

using test::ReadFileBytes;

// Every text different, so the choice shows.
StatusFileTexts DistinctTexts() {
    StatusFileTexts t;
    t.offline = "NC";
    t.keine_versuch = "KV";
    t.standby_idle = "SI";
    t.standby_stopped = "SS";
    t.standby_beendet = "SE";
    t.working_aufzeichnung = "WA";
    t.working_vorlauf = "WV";
    t.working_kalibrierung = "WK";
    t.nachlauf = "NL";
    t.hvtest = "HV";
    t.fail = "FA";
    return t;
}

struct ChoiceCase {
    StatusFileInputs in;
    const char* expected;
};

// The arguments fill StatusFileInputs in declaration order: link up, key, plant status, mode,
// finished, records.
StatusFileInputs In(bool up, int key, int plant, int mode, bool finished, int records) {
    return {up, key, plant, mode, finished, records};
}

class StatusFileChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(StatusFileChoiceTest, FirstMatchWins) {
    EXPECT_EQ(StatusFileTextFor(DistinctTexts(), GetParam().in), GetParam().expected);
}

// Link down gives NC even with plant 1 and mode 3, which would otherwise give WA. Key 0 gives KV.
// Plant 0 gives SE when finished, SS when records exist, and SI otherwise. Plant 1 maps mode 1, 2
// and 3 to WK, WV and WA, while mode 0 gives SI. Plant 2 gives FA and plant 3 gives HV.
INSTANTIATE_TEST_SUITE_P(Cases, StatusFileChoiceTest,
                         testing::Values(ChoiceCase{In(false, 5, 1, 3, false, 0), "NC"},
                                         ChoiceCase{In(true, 0, 1, 3, false, 0), "KV"},
                                         ChoiceCase{In(true, 5, 0, 0, true, 10), "SE"},
                                         ChoiceCase{In(true, 5, 0, 3, false, 10), "SS"},
                                         ChoiceCase{In(true, 5, 0, 3, false, 0), "SI"},
                                         ChoiceCase{In(true, 5, 1, 0, true, 10), "SI"},
                                         ChoiceCase{In(true, 5, 1, 1, false, 0), "WK"},
                                         ChoiceCase{In(true, 5, 1, 2, false, 0), "WV"},
                                         ChoiceCase{In(true, 5, 1, 3, false, 0), "WA"},
                                         ChoiceCase{In(true, 5, 2, 3, false, 0), "FA"},
                                         ChoiceCase{In(true, 5, 3, 0, true, 0), "HV"}));

TEST(StatusFileWriterTest, RewritesOnlyWhenTheTextChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ZRN/ZRNSTAT_PCT_.txt");
    StatusFileWriter writer(path);
    writer.CreateFolder();
    EXPECT_TRUE(QDir(dir.filePath("ZRN")).exists());
    // Before any write LastWritten reads "xx", so the first real text always counts as a change.
    EXPECT_EQ(writer.LastWritten(), "xx");

    EXPECT_TRUE(writer.WriteIfChanged("NC"));
    EXPECT_EQ(ReadFileBytes(path), "NC\r\n");

    // Someone else touches the file: an unchanged text does not rewrite it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("other");
    file.close();
    // The writer's memory of "NC" decides this, so the foreign content "other" stays in the file.
    EXPECT_FALSE(writer.WriteIfChanged("NC"));
    EXPECT_EQ(ReadFileBytes(path), "other");

    EXPECT_TRUE(writer.WriteIfChanged(QStringLiteral("Störung")));
    // The ö becomes the single byte 0xF6, and CR LF ends the line.
    EXPECT_EQ(ReadFileBytes(path), "St\xF6rung\r\n"); // Windows-1252, as the plant reads it
}

// A write that fails still records its text as LastWritten. The same text is then skipped even
// after the folder exists, and only a different text reaches the disk.
TEST(StatusFileWriterTest, FailedWriteIsNotRetriedUntilTheTextChanges) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("ZRN"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    StatusFileWriter writer(dir.filePath("ZRN/status.txt"));
    writer.CreateFolder(); // fails, silently
    EXPECT_FALSE(writer.WriteIfChanged("NC"));
    EXPECT_EQ(writer.LastWritten(), "NC");

    ASSERT_TRUE(QFile::remove(dir.filePath("ZRN")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("ZRN"));
    EXPECT_FALSE(writer.WriteIfChanged("NC"));
    EXPECT_FALSE(QFile::exists(dir.filePath("ZRN/status.txt")));
    EXPECT_TRUE(writer.WriteIfChanged("SB"));
    EXPECT_EQ(ReadFileBytes(dir.filePath("ZRN/status.txt")), "SB\r\n");
}

TEST(StationStatusFileTest, StationWritesTheConfiguredTextForTheLinkDown) {
    QTemporaryDir dir;
    StationSettings settings;
    settings.status_file_path = dir.filePath("plant/ZRNSTAT_L7.txt");
    settings.status_texts.offline = "OFFLINE";
    Station station(settings);
    // The folder already exists before any status is written.
    EXPECT_TRUE(QDir(dir.filePath("plant")).exists()); // created at start-up
    // A freshly built station has no link, so it writes its configured offline text.
    station.WriteStatusFile();
    EXPECT_EQ(ReadFileBytes(settings.status_file_path), "OFFLINE\r\n");
    EXPECT_EQ(station.StatusFile().LastWritten(), "OFFLINE");
}

} // namespace
} // namespace prx::bench
