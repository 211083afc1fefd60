/*
 * Tests IniFile, which holds a settings file as a list of lines. Loading trims, filters and merges
 * lines, lookups ignore case, and writes replace a line in place or append one. Files are saved as
 * Windows-1252 with CRLF line ends. A parameterized suite compares the written-back lines for
 * small inputs. Later tests cover files saved as UTF-8, with or without a byte-order mark, and
 * tell a missing file from an unreadable one.
 */
#include "veklib/IniFile.h"
#include "StationFolder.h"
#include "veklib/Codepage.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

// One loading case: the raw file text and the exact lines Lines() must return, where each section
// ends with an empty line.
struct LoadCase {
    const char* name;
    QString file_text;
    QStringList lines; // as the file is written back
};

// Lets gtest print a failing case by its name instead of dumping the whole struct.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(IniFileLoad, KeepsWhatTheStationNeeds) {
    EXPECT_EQ(IniFile::FromText(GetParam().file_text).Lines(), GetParam().lines);
}

// The name generator turns each case's name into the test name, so names must stay unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rules, IniFileLoad,
    ::testing::Values(
        LoadCase{"TrimsLinesAndBothSidesOfTheEqualsSign",
                 QStringLiteral("  [ PRX412 ]  \r\n  Timeout  =  6000  \r\n"),
                 {QStringLiteral("[PRX412]"), QStringLiteral("Timeout=6000"), QString()}},
        LoadCase{"DropsLinesBeforeTheFirstSection",
                 QStringLiteral("Timeout=1\r\nloose\r\n[A]\r\nk=v\r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("k=v"), QString()}},
        LoadCase{"SkipsEmptyAndCommentLines",
                 QStringLiteral("[A]\r\n\r\n;k=hidden\r\n   ; also hidden\r\nk=v\r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("k=v"), QString()}},
        LoadCase{"KeepsALineWithoutEqualsSign",
                 QStringLiteral("[A]\r\n  just text  \r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("just text"), QString()}},
        LoadCase{"ValueKeepsLaterEqualsSigns",
                 QStringLiteral("[A]\r\nk = a=b \r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("k=a=b"), QString()}},
        LoadCase{"ReadsLfOnlyFiles",
                 QStringLiteral("[A]\nx=1\n[B]\ny=2\n"),
                 {QStringLiteral("[A]"), QStringLiteral("x=1"), QString(), QStringLiteral("[B]"),
                  QStringLiteral("y=2"), QString()}},
        LoadCase{"MergesARepeatedSectionIntoItsFirstPlace",
                 QStringLiteral("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("x=1"), QStringLiteral("z=3"), QString(),
                  QStringLiteral("[B]"), QStringLiteral("y=2"), QString()}},
        LoadCase{"BracketWithoutClosingIsNoHeader",
                 QStringLiteral("[A]\r\n[B\r\n"),
                 {QStringLiteral("[A]"), QStringLiteral("[B"), QString()}}),
    [](const auto& info) { return std::string(info.param.name); });

// Section and key names differ in case between the file and the lookup. Value gives an empty
// string for a key that is present but empty, and nullopt for a missing key or section. ReadString
// returns its default for the missing key.
TEST(IniFile, LooksUpSectionsAndKeysIgnoringCase) {
    const IniFile ini = IniFile::FromText(QStringLiteral("[Prx412]\r\nTimeOut=6000\r\nEmpty=\r\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("PRX412"), QStringLiteral("timeout")),
              QStringLiteral("6000"));
    EXPECT_EQ(ini.Value(QStringLiteral("prx412"), QStringLiteral("EMPTY")), QString());
    EXPECT_FALSE(ini.Value(QStringLiteral("PRX412"), QStringLiteral("Port")).has_value());
    EXPECT_FALSE(ini.Value(QStringLiteral("Other"), QStringLiteral("Timeout")).has_value());
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("PRX412"), QStringLiteral("Port"), QStringLiteral("1209")),
        QStringLiteral("1209"));
}

// The first write uses a and X to show that the x=1 line in [A] is found and replaced where it
// stands. The second appends w after y inside [A], and the third adds a new section at the end.
TEST(IniFile, WriteReplacesInPlaceAppendsKeysAndSections) {
    IniFile ini = IniFile::FromText(QStringLiteral("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("X"), QStringLiteral("10"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("4"));
    ini.WriteString(QStringLiteral("NEW"), QStringLiteral("n"), QStringLiteral("5"));
    // The replaced line takes the writer's spelling of the key.
    EXPECT_EQ(
        ini.Lines(),
        (QStringList{QStringLiteral("[A]"), QStringLiteral("X=10"), QStringLiteral("y=2"),
                     QStringLiteral("w=4"), QString(), QStringLiteral("[B]"), QStringLiteral("z=3"),
                     QString(), QStringLiteral("[NEW]"), QStringLiteral("n=5"), QString()}));
}

// Deleting from a section that does not exist must leave the rest unchanged. Erasing [B] removes
// its header, its key and its trailing empty line.
TEST(IniFile, DeletesKeysAndSections) {
    IniFile ini = IniFile::FromText(QStringLiteral("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"));
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    ini.EraseSection(QStringLiteral("b"));
    ini.DeleteKey(QStringLiteral("missing"), QStringLiteral("x"));
    EXPECT_EQ(ini.Lines(), (QStringList{QStringLiteral("[A]"), QStringLiteral("y=2"), QString()}));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
}

// Starts from an empty IniFile, so WriteString creates both sections. The expected bytes hold each
// non-ASCII character as a single byte, end lines with CRLF and put an empty line after each
// section.
TEST(IniFile, SavesWindows1252WithCrLfAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MERIDANT.INI"));
    IniFile ini;
    ini.WriteString(QStringLiteral("PRX412"), QStringLiteral("Kühlung"), QStringLiteral("20 °C"));
    // An empty value still writes the key with a bare equals sign.
    ini.WriteString(QStringLiteral("B"), QStringLiteral("k"), QString());
    ASSERT_TRUE(ini.SaveFile(path));
    EXPECT_EQ(test::ReadBytes(path), QByteArray("[PRX412]\r\nK\xFChlung=20 \xB0"
                                                "C\r\n\r\n[B]\r\nk=\r\n\r\n"));
    const std::optional<IniFile> back = IniFile::LoadFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Lines(), ini.Lines());
}

// The same settings, stored in each encoding, must load to the same lines as the Windows-1252 twin
// and save to identical bytes. So loading must tell UTF-8 from Windows-1252 and drop the
// byte-order mark.
TEST(IniFile, ReadsAFileSavedAsUtf8LikeItsWindows1252Twin) {
    const QString text = QStringLiteral("[PRX412]\r\nAnlagenname=Prüfstand Süd\r\n"
                                        "Kühlung=20 °C\r\n[Mail]\r\nAbsender=Grüße €\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"Windows-1252", ToWin1252(text)},
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with byte-order mark", QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8()},
        // Plain ASCII is the same in both.
        {"ASCII only", QByteArrayLiteral("[PRX412]\r\nPort=4001\r\n")},
    };
    QTemporaryDir dir;
    // The twin is written as Windows-1252 and loaded first. Its saved bytes become the reference
    // that every case is compared against.
    const std::optional<IniFile> twin = IniFile::LoadFile([&] {
        const QString path = dir.filePath(QStringLiteral("twin.ini"));
        test::WriteBytes(path, ToWin1252(text));
        return path;
    }());
    ASSERT_TRUE(twin.has_value());
    const QString twin_saved = dir.filePath(QStringLiteral("twin-saved.ini"));
    ASSERT_TRUE(twin->SaveFile(twin_saved));
    const QByteArray expected = test::ReadBytes(twin_saved);
    // The reference must not begin with the first byte of a UTF-8 byte-order mark.
    EXPECT_FALSE(expected.startsWith("\xEF"));
    for (const Case& c : cases) {
        // Every case reuses the same path and overwrites the file before each load.
        const QString path = dir.filePath(QStringLiteral("MERIDANT.INI"));
        test::WriteBytes(path, c.bytes);
        const std::optional<IniFile> ini = IniFile::LoadFile(path);
        ASSERT_TRUE(ini.has_value()) << c.name;
        // The ASCII case holds different content from the twin, so only one key is checked and the
        // line and byte comparisons are skipped.
        if (QByteArray(c.name) == "ASCII only") {
            EXPECT_EQ(ini->ReadString(QStringLiteral("PRX412"), QStringLiteral("Port"), {}),
                      QStringLiteral("4001"));
            continue;
        }
        // The first section survives the mark; umlauts and symbols read as written.
        EXPECT_EQ(ini->Lines(), twin->Lines()) << c.name;
        EXPECT_EQ(ini->ReadString(QStringLiteral("PRX412"), QStringLiteral("Anlagenname"), {}),
                  QStringLiteral("Prüfstand Süd"))
            << c.name;
        EXPECT_EQ(ini->ReadString(QStringLiteral("Mail"), QStringLiteral("Absender"), {}),
                  QStringLiteral("Grüße €"))
            << c.name;
        // Written back the station's way: Windows-1252, no mark.
        ASSERT_TRUE(ini->SaveFile(path));
        EXPECT_EQ(test::ReadBytes(path), expected) << c.name;
    }
}

// LoadFile gives an empty IniFile for a path that does not exist but nullopt for one that cannot
// be read. SaveFile also fails when the path is a folder.
TEST(IniFile, MissingFileIsEmptyUnreadableFileIsAnError) {
    QTemporaryDir dir;
    const std::optional<IniFile> missing =
        IniFile::LoadFile(dir.filePath(QStringLiteral("none.ini")));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->Lines().isEmpty());
    // A folder where the file should be cannot be read, even by an administrator.
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    EXPECT_FALSE(IniFile::LoadFile(dir.filePath(QStringLiteral("folder.ini"))).has_value());
    EXPECT_FALSE(IniFile().SaveFile(dir.filePath(QStringLiteral("folder.ini"))));
}

} // namespace
} // namespace prx::veklib
