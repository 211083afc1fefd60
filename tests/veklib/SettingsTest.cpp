/*
 * Tests the settings functions: each ReadIni call loads the settings file on first access, returns
 * the stored value or the default, may write the default back and enters the result in the
 * variable table under SECTION.Key. Reads keep the file in memory until CloseSettings writes and
 * releases it, so the next access reads the file afresh. SettingsFixture points the library at a
 * new station folder, and RunReadCases builds one per case, writes the key, reads it and compares
 * both the result and what the file then holds.
 */
#include "veklib/Settings.h"
#include "StationFolder.h"
#include "common/TestSupport.h"
#include "veklib/IniFile.h"
#include "veklib/LibraryValues.h"
#include "veklib/VariableTable.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace prx::veklib {
namespace {

// A station whose program folder is known, without the rest of the start-up.
class SettingsFixture {
public:
    SettingsFixture() {
        // These paths let the settings functions find this station's file.
        EditLibrary().app_path = station.AppFolder();
        EditLibrary().config_path = station.ConfigFolder();
    }
    // Settings file with one key in section PRX412 (or none when `value` is empty).
    void WriteKey(const std::optional<QString>& value) {
        station.WriteIni(value
                             ? QStringLiteral("[PRX412]\r\nKey=") + *value + QStringLiteral("\r\n")
                             : QStringLiteral("[PRX412]\r\nOther=1\r\n"));
    }
    // The key as it stands on disk now.
    std::optional<QString> KeyOnDisk() const {
        const std::optional<IniFile> ini = IniFile::LoadFile(station.IniPath());
        // A file that cannot be loaded counts as a missing key.
        return ini ? ini->Value(QStringLiteral("PRX412"), QStringLiteral("Key")) : std::nullopt;
    }
    test::StationFolder station;
};

template <typename T>
struct ReadCase {
    const char* name;
    std::optional<QString> stored; // nullopt: key missing
    T default_value;
    T expected;
    std::optional<QString> on_disk; // the key in the file after the read
    bool localized = false;         // boolean form "ja"/"nein" in force
};

// Keys are read with section "prx412" while the file holds [PRX412], so every case also checks
// that section names ignore case.
template <typename T>
void RunReadCases(const std::vector<ReadCase<T>>& cases,
                  const std::function<T(const QString&, const QString&, T)>& read) {
    for (const ReadCase<T>& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        // Chooses whether booleans are written as ja/nein or true/false.
        EditLibrary().localized_boolean = c.localized;
        f.WriteKey(c.stored);
        EXPECT_EQ(read(QStringLiteral("prx412"), QStringLiteral("Key"), c.default_value),
                  c.expected);
        EXPECT_EQ(f.KeyOnDisk(), c.on_disk);
    }
}

const std::optional<QString> kMissing;
using prx::test::S;

// A text that is not a whole int, e.g. a trailing letter, a decimal, the empty text or one beyond
// int range, yields the default and is overwritten by it; a plus sign is accepted and kept.
TEST(ReadIniInteger, ReplacesMalformedTextsByTheDefault) {
    RunReadCases<int>({{"Missing", kMissing, 5, 5, S("5")},
                       {"TrailingLetter", S("12a"), 5, 5, S("5")},
                       {"Plain", S("7"), 5, 7, S("7")},
                       {"Negative", S("-3"), 5, -3, S("-3")},
                       {"PlusSign", S("+4"), 5, 4, S("+4")},
                       {"Empty", S(""), 5, 5, S("5")},
                       {"Decimal", S("1.5"), 0, 0, S("0")},
                       {"Overflow", S("99999999999"), 5, 5, S("5")}},
                      ReadIniInteger);
}

// "Ja", "1", "-1" and "I.O." read as true, any other word reads false and stays; a missing key is
// written in the current form, and "true" is still understood in a localized file.
TEST(ReadIniBool, AcceptsTheTrueWordsAndWritesTheCurrentForm) {
    RunReadCases<bool>({{"MissingPlainForm", kMissing, true, true, S("true")},
                        {"MissingPlainFormFalse", kMissing, false, false, S("false")},
                        {"MissingLocalized", kMissing, false, false, S("nein"), true},
                        {"MissingLocalizedTrue", kMissing, true, true, S("ja"), true},
                        {"OtherWordIsFalse", S("maybe"), true, false, S("maybe")},
                        {"Ja", S("Ja"), false, true, S("Ja")},
                        {"One", S("1"), false, true, S("1")},
                        {"MinusOne", S("-1"), false, true, S("-1")},
                        {"IO", S("I.O."), false, true, S("I.O.")},
                        {"PlainTextInLocalizedFile", S("true"), false, true, S("true"), true}},
                       ReadIniBool);
}

// A full stop or comma is accepted and a trailing unit ignored, but malformed text is left on
// disk; a missing default is written with a comma and without exponent, e.g. 1e-7 as 0,0000001.
TEST(ReadIniFloat, ReadsBothSeparatorsAndLeavesMalformedTexts) {
    RunReadCases<double>({{"FullStop", S("2.5"), 1.0, 2.5, S("2.5")},
                          {"Comma", S("-0,25"), 1.0, -0.25, S("-0,25")},
                          {"Unit", S("12 s"), 1.0, 12.0, S("12 s")},
                          {"MissingHalf", kMissing, 2.5, 2.5, S("2,5")},
                          {"MissingWhole", kMissing, 10.0, 10.0, S("10")},
                          {"MissingTenth", kMissing, 0.1, 0.1, S("0,1")},
                          {"MissingHuge", kMissing, 1e20, 1e20, S("100000000000000000000")},
                          {"MissingTiny", kMissing, 1e-7, 1e-7, S("0,0000001")},
                          {"Letters", S("abc"), 3.0, 3.0, S("abc")},
                          {"TwoSeparators", S("1,000,5"), 3.0, 3.0, S("1,000,5")}},
                         ReadIniFloat);
}

TEST(ReadIniFloat, DefaultTextReadsBackAsTheSameNumber) {
    for (const double value : {0.0, 2.5, -17.125, 1e20, 1e-7, 123456.789, 0.1 + 0.2}) {
        SettingsFixture f;
        f.WriteKey(kMissing);
        ReadIniFloat(QStringLiteral("PRX412"), QStringLiteral("Key"), value);
        // Forces the second read to parse the text on disk instead of the value held in memory.
        CloseSettings();
        EXPECT_DOUBLE_EQ(ReadIniFloat(QStringLiteral("PRX412"), QStringLiteral("Key"), 99.0), value)
            << f.KeyOnDisk()->toStdString();
    }
}

// Colours are read as names in any case, $ hex or decimal numbers; a number equal to the default
// is rewritten as the default's name, and garbage or a non-integer is replaced by it. Hex stores
// the bytes as 00BBGGRR, so RgbColor(1, 2, 3) gives $00030201.
TEST(ReadIniColor, ReadsNamesHexAndNumbers) {
    const ColorValue red = RgbColor(255, 0, 0);
    const ColorValue blue = RgbColor(0, 0, 255);
    RunReadCases<ColorValue>(
        {{"NumberEqualToDefaultBecomesName", S("255"), red, red, S("clRed")},
         {"NumberStaysWhenDefaultDiffers", S("255"), blue, red, S("255")},
         {"Hex", S("$00FF0000"), red, blue, S("$00FF0000")},
         {"NameAnyCase", S("cllime"), red, RgbColor(0, 255, 0), S("cllime")},
         {"SystemColour", S("clBtnFace"), red, static_cast<ColorValue>(0xFF00000F), S("clBtnFace")},
         {"Garbage", S("reddish"), blue, blue, S("clBlue")},
         {"NumericButNoInteger", S("1,5"), blue, blue, S("clBlue")},
         {"MissingNamed", kMissing, red, red, S("clRed")},
         {"MissingUnnamed", kMissing, RgbColor(1, 2, 3), RgbColor(1, 2, 3), S("$00030201")}},
        ReadIniColor);
}

// Only a missing key with a non-empty default is written; a stored text differing only in case is
// returned as stored.
TEST(ReadIniString, WritesBackOnlyATextEqualToItsNonEmptyDefault) {
    RunReadCases<QString>({{"Missing", kMissing, S("abc"), S("abc"), S("abc")},
                           {"SameIgnoringCase", S("ABC"), S("abc"), S("ABC"), S("ABC")},
                           {"MissingEmptyDefault", kMissing, S(""), S(""), kMissing},
                           {"Different", S("x"), S("abc"), S("x"), S("x")}},
                          ReadIniString);
}

// $appPath is replaced through PATH.AppPath with its name compared regardless of case; when the
// result equals the default, the expanded text is stored, otherwise the placeholder text stays.
TEST(ReadIniExpanded, ExpandsPlaceholdersAndStoresTheExpandedDefault) {
    SettingsFixture f;
    const QString app = f.station.AppFolder();
    SetVariable(QStringLiteral("PATH.AppPath"), app);
    f.WriteKey(S("$appPath/Data"));
    EXPECT_EQ(ReadIniExpanded(QStringLiteral("PRX412"), QStringLiteral("Key"), app + S("/Data")),
              app + S("/Data"));
    EXPECT_EQ(f.KeyOnDisk(), app + S("/Data"));

    // Makes the next read load the rewritten file instead of the copy in memory.
    CloseSettings();
    f.WriteKey(S("$APPPATH/Other"));
    EXPECT_EQ(ReadIniExpanded(QStringLiteral("PRX412"), QStringLiteral("Key"), app + S("/Data")),
              app + S("/Other"));
    EXPECT_EQ(f.KeyOnDisk(), S("$APPPATH/Other"));
}

// A missing key gives the all-zero rectangle and stores 0,0,0,0 even with default 5,5,5,5; a
// malformed or absent field reads as 0 while the text stays.
TEST(ReadIniRect, ReadsFourFieldsAndStoresTheEmptyRectangle) {
    const IniRect empty;
    RunReadCases<IniRect>(
        {{"Missing", kMissing, IniRect{5, 5, 5, 5}, empty, S("0,0,0,0")},
         {"Full", S("10,20,300,400"), empty, IniRect{10, 20, 300, 400}, S("10,20,300,400")},
         {"Malformed", S("1,x,3"), empty, IniRect{1, 0, 3, 0}, S("1,x,3")}},
        ReadIniRect);
}

// Bounds live in section Forms under the upper-cased form name plus ".bounds"; the first read
// writes the empty rectangle there.
TEST(ReadFormBounds, UsesSectionFormsAndTheIdentifierOfTheForm) {
    SettingsFixture f;
    EXPECT_EQ(ReadFormBounds(QStringLiteral("TFoMainErfassung")), IniRect{});
    EXPECT_TRUE(f.station.ReadIni().contains(S("[FORMS]\r\nTFOMAINERFASSUNG.bounds=0,0,0,0\r\n")))
        << f.station.ReadIni().toStdString();
    WriteIniRect(QStringLiteral("Forms"), QStringLiteral("TFOMAINERFASSUNG.bounds"), 1, 2, 3, 4);
    EXPECT_EQ(ReadFormBounds(QStringLiteral("TFoMainErfassung")), (IniRect{1, 2, 3, 4}));
}

// Each read enters its value typed as int, bool, double or text under the upper-cased section and
// the key as given; a PATH entry also serves as a $ placeholder in ExpandVariables, whose name
// ignores case.
TEST(SettingsReads, EnterTheirResultsInTheVariableTable) {
    SettingsFixture f;
    f.station.WriteIni(S("[PRX412]\r\nTimeout=6000\r\nFlag=ja\r\nDelta=2,5\r\n"));
    ReadIniInteger(QStringLiteral("Prx412"), QStringLiteral("Timeout"), 5000);
    ReadIniBool(QStringLiteral("prx412"), QStringLiteral("Flag"), false);
    ReadIniFloat(QStringLiteral("PRX412"), QStringLiteral("Delta"), 1.0);
    ReadIniString(QStringLiteral("Path"), QStringLiteral("Datapath"), S("/x"));
    const auto value = [](const char* name) {
        const TVarObject* v = Variables().Find(QString::fromLatin1(name));
        return v != nullptr ? v->value : QVariant();
    };
    EXPECT_EQ(value("PRX412.Timeout"), QVariant(6000));
    EXPECT_EQ(value("PRX412.Flag"), QVariant(true));
    EXPECT_EQ(value("PRX412.Delta"), QVariant(2.5));
    EXPECT_EQ(value("PATH.Datapath"), QVariant(S("/x")));
    EXPECT_EQ(ExpandVariables(S("$DATAPATH/y")), S("/x/y"));
}

TEST(SettingsWrites, StoreTheirTextAtOnceInAnUpperCaseSection) {
    struct WriteCase {
        const char* name;
        std::function<void()> write;
        QString line;
    };
    const std::vector<WriteCase> cases = {
        {"Float", [] { WriteIniFloat(S("abc"), S("K"), 2, 3.14159); }, S("K=3,14")},
        {"FloatNoDecimals", [] { WriteIniFloat(S("abc"), S("K"), 0, 2.6); }, S("K=3")},
        {"Integer", [] { WriteIniInteger(S("abc"), S("K"), -7); }, S("K=-7")},
        {"BoolPlain", [] { WriteIniBool(S("abc"), S("K"), true); }, S("K=true")},
        {"BoolLocalized",
         [] {
             EditLibrary().localized_boolean = true;
             WriteIniBool(S("abc"), S("K"), false);
         },
         S("K=nein")},
        {"ColourNamed", [] { WriteIniColor(S("abc"), S("K"), RgbColor(255, 0, 0)); }, S("K=clRed")},
        {"ColourHex", [] { WriteIniColor(S("abc"), S("K"), RgbColor(0x12, 0x34, 0x56)); },
         S("K=$00563412")},
        {"Rect", [] { WriteIniRect(S("abc"), S("K"), 1, -2, 3, 4); }, S("K=1,-2,3,4")},
        {"String", [] { WriteIniString(S("abc"), S("K"), S("Kühlung ein")); }, S("K=Kühlung ein")},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        c.write();
        EXPECT_EQ(f.station.ReadIni(), S("[ABC]\r\n") + c.line + S("\r\n\r\n"));
        EXPECT_EQ(Variables().Count(), 0);
    }
}

TEST(CloseSettings, WritesReleasesAndLetsTheNextAccessReadTheFileAfresh) {
    SettingsFixture f;
    f.station.WriteIni(S("[PRX412]\r\nTimeout=6000\r\n"));
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Timeout"), 1), 6000);
    // Another program writes the file directly while the settings are held in memory:
    // the next write from memory replaces its change.
    f.station.WriteIni(S("[PRX412]\r\nTimeout=7000\r\n"));
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Timeout"), 1), 6000);
    WriteIniString(S("PRX412"), S("Port"), S("1209"));
    EXPECT_EQ(f.station.ReadIni(), S("[PRX412]\r\nTimeout=6000\r\nPort=1209\r\n\r\n"));

    // Afterwards SettingsLoaded is false and the next read loads the file, so the 7000 written
    // meanwhile is seen, with no dialog shown at any step.
    CloseSettings();
    EXPECT_FALSE(SettingsLoaded());
    f.station.WriteIni(S("[PRX412]\r\nTimeout=7000\r\n"));
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Timeout"), 1), 7000);
    EXPECT_TRUE(f.station.dialogs.info_boxes.isEmpty());
}

// A folder at the settings path cannot be opened: the read reports it in an info box, returns the
// default and writes nothing over the folder.
TEST(OpenSettings, UnreadableFileIsReportedAndReadsGiveTheDefault) {
    SettingsFixture f;
    QDir().mkpath(f.station.IniPath()); // a folder where the file should be
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Timeout"), 5000), 5000);
    ASSERT_FALSE(f.station.dialogs.info_boxes.isEmpty());
    EXPECT_EQ(f.station.dialogs.info_boxes.first(),
              S("Fehler beim Öffnen von ") + f.station.IniPath());
    EXPECT_TRUE(QFileInfo(f.station.IniPath()).isDir()); // nothing written over it
}

TEST(CloseSettings, ReportsAFileThatCannotBeWritten) {
    SettingsFixture f;
    f.station.WriteIni(S("[PRX412]\r\nTimeout=6000\r\n"));
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Timeout"), 1), 6000);
    QFile::remove(f.station.IniPath());
    QDir().mkpath(f.station.IniPath());
    // A failed write while reading is ignored; the value is still returned.
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Port"), 1209), 1209);
    EXPECT_TRUE(f.station.dialogs.info_boxes.isEmpty());
    // Only CloseSettings reports the failed write, once, naming the file.
    CloseSettings();
    EXPECT_EQ(f.station.dialogs.info_boxes,
              QStringList{S("Fehler beim Schliessen von ") + f.station.IniPath()});
}

} // namespace
} // namespace prx::veklib
