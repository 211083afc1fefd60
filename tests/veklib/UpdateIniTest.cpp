/*
 * Checks how opening the settings applies a Config/UPDATE.INI dropped beside MERIDANT.INI. Section
 * and key lines are merged, and DEL_KEY, REN_KEY and DEL_SECTION lines edit the file, which is
 * then written to disk at once. The applied update moves into Config/UPDATES under the next free
 * three-digit number. The fixture points the library's paths into a StationFolder, so each test
 * works in its own temporary tree.
 */
#include "StationFolder.h"
#include "common/TestSupport.h"
#include "veklib/Codepage.h"
#include "veklib/LibraryValues.h"
#include "veklib/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

using prx::test::S;

class UpdateFileFixture : public ::testing::Test {
protected:
    // Members are built before this body runs, so these paths are set after the StationFolder
    // constructor has reset the library.
    UpdateFileFixture() {
        EditLibrary().app_path = station.AppFolder();
        EditLibrary().config_path = station.ConfigFolder();
    }
    QString UpdatePath() const { return station.ConfigFolder() + S("/UPDATE.INI"); }
    // ArchivePath(3) gives ".../UPDATES/Update_003.INI".
    QString ArchivePath(int n) const {
        return station.ConfigFolder() + S("/UPDATES/Update_%1.INI").arg(n, 3, 10, QChar(u'0'));
    }
    void DropUpdate(const QString& text) const { test::WriteBytes(UpdatePath(), ToWin1252(text)); }

    test::StationFolder station;
};

struct DirectiveCase {
    const char* name;
    QString settings;
    QString update;
    QStringList lines_after;
};

// Names the case in failure output instead of dumping its fields as bytes.
void PrintTo(const DirectiveCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdateDirectives : public UpdateFileFixture,
                         public ::testing::WithParamInterface<DirectiveCase> {};

TEST_P(UpdateDirectives, ChangeTheSettingsAsWritten) {
    // The settings must be on disk before the update is dropped, since OpenSettings applies the
    // update to whatever it finds.
    station.WriteIni(GetParam().settings);
    DropUpdate(GetParam().update);
    OpenSettings();
    EXPECT_EQ(SettingsLines(), GetParam().lines_after);
    // The patched settings are on disk at once.
    EXPECT_EQ(test::ReadLines(station.IniPath()), GetParam().lines_after);
    // A successful update raises no info box.
    EXPECT_TRUE(station.dialogs.info_boxes.isEmpty());
}

const QString kTimeout = S("[PRX412]\r\nTimeout=5000\r\nPort=1209\r\n");

// Per these lines, a replaced key keeps its place but takes the update's spelling, while a renamed
// key moves to the end of its section. "//" cuts a line even inside a URL and keeps the blank
// before it. A header without ']' stops the rest of the update. The final CRLF leaves an empty
// last line, and a file whose only key has no name ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, UpdateDirectives,
    ::testing::Values(
        DirectiveCase{"SetsAKey",
                      S(""),
                      S("[PRX412]\r\nTimeout=6000\r\n"),
                      {S("[PRX412]"), S("Timeout=6000"), S("")}},
        DirectiveCase{"ReplacesAKeyInPlace",
                      kTimeout,
                      S("[prx412]\r\ntimeout=6000\r\n"),
                      {S("[PRX412]"), S("timeout=6000"), S("Port=1209"), S("")}},
        DirectiveCase{"DeletesAKey",
                      kTimeout,
                      S("DEL_KEY PRX412,Timeout\r\n"),
                      {S("[PRX412]"), S("Port=1209"), S("")}},
        DirectiveCase{"DirectivesInAnyCaseWithBlanks",
                      kTimeout,
                      S("  del_key  prx412 , Timeout \r\n"),
                      {S("[PRX412]"), S("Port=1209"), S("")}},
        DirectiveCase{"RenamesAKey",
                      kTimeout,
                      S("REN_KEY PRX412,Timeout,Timeout_ms\r\n"),
                      {S("[PRX412]"), S("Port=1209"), S("Timeout_ms=5000"), S("")}},
        DirectiveCase{"RenameOfAMissingKeyCreatesTheNewKeyEmpty",
                      kTimeout,
                      S("REN_KEY PRX412,Gone,Fresh\r\n"),
                      {S("[PRX412]"), S("Timeout=5000"), S("Port=1209"), S("Fresh="), S("")}},
        DirectiveCase{"RenameOfAMissingKeyKeepsAnExistingNewKey",
                      kTimeout,
                      S("REN_KEY PRX412,Gone,Port\r\n"),
                      {S("[PRX412]"), S("Timeout=5000"), S("Port=1209"), S("")}},
        DirectiveCase{"DeletesASection",
                      kTimeout + S("[B]\r\nx=1\r\n"),
                      S("DEL_SECTION prx412\r\n"),
                      {S("[B]"), S("x=1"), S("")}},
        DirectiveCase{"KeyBeforeTheFirstHeaderChangesNothing",
                      kTimeout,
                      S("Timeout=1\r\n"),
                      {S("[PRX412]"), S("Timeout=5000"), S("Port=1209"), S("")}},
        DirectiveCase{"KeysKeepTheirBlanks",
                      S(""),
                      S("[PRX412]\r\nKey = 5\r\n"),
                      {S("[PRX412]"), S("Key = 5"), S("")}},
        DirectiveCase{"CommentsAndLineEndComments",
                      S(""),
                      S("[A]\r\n; x=1\r\n// y=2\r\nz=3 // why\r\nurl=http://host\r\n"),
                      {S("[A]"), S("z=3 "), S("url=http:"), S("")}},
        DirectiveCase{"HeaderWithoutBracketEndsTheSection",
                      S(""),
                      S("[A]\r\nx=1\r\n[B\r\ny=2\r\n"),
                      {S("[A]"), S("x=1"), S("")}},
        DirectiveCase{"KeyWithoutNameIsIgnored", S(""), S("[A]\r\n=1\r\n"), {}},
        DirectiveCase{"DirectiveWithoutCommaChangesNothing",
                      kTimeout,
                      S("DEL_KEY PRX412\r\n"),
                      {S("[PRX412]"), S("Timeout=5000"), S("Port=1209"), S("")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The file keeps the blanks around '=', but after a reload the value reads trimmed.
TEST_F(UpdateFileFixture, KeyWithBlanksReadsTrimmedOnceTheFileIsLoadedAgain) {
    DropUpdate(S("[PRX412]\r\nKey = 5\r\n"));
    OpenSettings();
    CloseSettings();
    EXPECT_EQ(ReadIniInteger(S("PRX412"), S("Key"), 0), 5);
}

// Archives 1 and 2 are taken, so this update becomes number 3 and the older archives stay
// untouched.
TEST_F(UpdateFileFixture, IsArchivedUnderTheNextFreeNumberAndRemoved) {
    const QByteArray update("[A]\r\nx=1\r\n");
    QDir().mkpath(station.ConfigFolder() + S("/UPDATES"));
    test::WriteBytes(ArchivePath(1), "old");
    test::WriteBytes(ArchivePath(2), "old");
    test::WriteBytes(UpdatePath(), update);
    OpenSettings();
    EXPECT_FALSE(QFileInfo::exists(UpdatePath()));
    EXPECT_EQ(test::ReadBytes(ArchivePath(3)), update);
    EXPECT_EQ(test::ReadBytes(ArchivePath(1)), QByteArray("old"));

    // The next update gets the next number; one applied update is never applied again.
    WriteIniString(S("A"), S("x"), S("2"));
    // No OpenSettings call follows, so the read below is what applies the new update. x stays 2,
    // which shows the first update was not applied again.
    DropUpdate(S("[A]\r\ny=1\r\n"));
    EXPECT_EQ(ReadIniString(S("A"), S("x"), S("")), S("2"));
    EXPECT_EQ(ReadIniString(S("A"), S("y"), S("")), S("1"));
    EXPECT_TRUE(QFileInfo::exists(ArchivePath(4)));
    EXPECT_TRUE(station.dialogs.info_boxes.isEmpty());
}

// With all 999 archive names taken, the update is still applied, but the file stays in place and
// one info box is shown.
TEST_F(UpdateFileFixture, WithEveryArchiveNameTakenIsAppliedOnceAndReported) {
    QDir().mkpath(station.ConfigFolder() + S("/UPDATES"));
    for (int n = 1; n <= 999; ++n)
        test::WriteBytes(ArchivePath(n), "old");
    DropUpdate(S("[A]\r\nx=1\r\n"));
    EXPECT_EQ(ReadIniString(S("A"), S("x"), S("")), S("1"));
    EXPECT_TRUE(QFileInfo::exists(UpdatePath())); // kept: it could not be archived
    EXPECT_EQ(station.dialogs.info_boxes,
              QStringList{S("Fehler beim Öffnen von ") + station.IniPath()});

    // It must not overwrite what was written since at every later access.
    WriteIniString(S("A"), S("x"), S("2"));
    EXPECT_EQ(ReadIniString(S("A"), S("x"), S("")), S("2"));
    EXPECT_EQ(station.dialogs.info_boxes.size(), 1);
}

} // namespace
} // namespace prx::veklib
