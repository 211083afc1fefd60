/*
 * Tests file helpers inside a temporary station folder: deleting with retries and operator notes,
 * reading a file's attribute mask, and copying. Paths that start with a dollar placeholder are
 * resolved through values set with SetVariable before the call. Operator notes land in
 * station.dialogs.notes, which the tests compare word for word.
 */
#include "veklib/FileRoutines.h"
#include "StationFolder.h"
#include "common/TestSupport.h"
#include "veklib/VariableTable.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

using prx::test::S;

TEST(DeleteFileRetry, DeletesAFileAndExpandsPlaceholders) {
    test::StationFolder station;
    const QString file = station.Root() + S("/Temp/old.csv");
    QDir().mkpath(station.Root() + S("/Temp"));
    test::WriteBytes(file, "x");
    QFile::setPermissions(file, QFileDevice::ReadOwner); // read-only does not stop it
    // For the delete to succeed, $TEMPPATH in the next call must resolve to this PATH.Temppath
    // entry, despite the different case and the missing prefix.
    SetVariable(S("PATH.Temppath"), station.Root() + S("/Temp"));
    EXPECT_TRUE(DeleteFileRetry(S("$TEMPPATH/old.csv")));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(station.dialogs.notes.isEmpty());
}

TEST(DeleteFileRetry, TellsTheOperatorThreeTimesWhenTheFileResists) {
    struct Case {
        const char* name;
        const char* attributes; // as the notes show them
        bool make_folder;
    };
    // A non-empty folder and a path that does not exist must both fail. Each case builds its own
    // station folder, so notes from one case cannot leak into the next.
    for (const Case c :
         {Case{"Folder", "0000100000000000", true}, Case{"Missing", "1111111111111111", false}}) {
        SCOPED_TRACE(c.name);
        test::StationFolder station;
        const QString path = station.Root() + S("/Export");
        if (c.make_folder) {
            QDir().mkpath(path);
            test::WriteBytes(path + S("/keep.csv"), "x");
        }
        EXPECT_FALSE(DeleteFileRetry(path));
        const QString attributes = QLatin1String(c.attributes);
        // Three notes are expected in order, marked V1, V2 and V3, and only the first two carry
        // the attribute string. The colon sits before V1 but after V2, so the text must match
        // exactly.
        EXPECT_EQ(
            station.dialogs.notes,
            (QStringList{S("Hinweis: ") + path +
                             S("<BR>konnte nicht gelöscht werden:(V1)<BR>Attributs: ") + attributes,
                         S("Hinweis: ") + path +
                             S("<BR>konnte nicht gelöscht werden(V2):<BR>Attributs: ") + attributes,
                         S("Hinweis: ") + path + S("<BR>konnte nicht gelöscht werden(V3)")}));
        // The folder stays in place, and the missing path is not created by the attempt.
        EXPECT_EQ(QFileInfo(path).isDir(), c.make_folder);
    }
}

TEST(FileAttributeMask, ShowsTheMarksOperatorsKnow) {
    test::StationFolder station;
    const QString plain = station.Root() + S("/plain.txt");
    const QString hidden = station.Root() + S("/.hidden");
    const QString read_only = station.Root() + S("/ro.txt");
    for (const QString& f : {plain, hidden, read_only})
        test::WriteBytes(f, "x");
    QFile::setPermissions(read_only, QFileDevice::ReadOwner);
    // Each file kind gives a single mask value here. A path that does not exist gives 0xFFFF, not
    // zero.
    EXPECT_EQ(FileAttributeMask(plain), 0x80);
    EXPECT_EQ(FileAttributeMask(hidden), 0x02);
    EXPECT_EQ(FileAttributeMask(read_only), 0x01);
    EXPECT_EQ(FileAttributeMask(station.Root()), 0x10);
    EXPECT_EQ(FileAttributeMask(station.Root() + S("/none")), 0xFFFF);
}

TEST(CopyFileLz, CopiesAndReplacesTheDestination) {
    test::StationFolder station;
    const QString source = station.Root() + S("/source.ini");
    const QString destination = station.Root() + S("/copy.ini");
    const QByteArray content("[A]\r\nk=\xE4\r\n");
    test::WriteBytes(source, content);
    // The destination starts larger than the source, so the byte comparison also proves it was
    // truncated rather than partly overwritten.
    test::WriteBytes(destination, QByteArray(1000, 'z'));
    SetVariable(S("PATH.Root"), station.Root());
    EXPECT_TRUE(CopyFileLz(S("$ROOT/source.ini"), destination));
    EXPECT_EQ(test::ReadBytes(destination), content);
    EXPECT_EQ(test::ReadBytes(source), content);
}

TEST(CopyFileLz, FailsWithoutTouchingAnything) {
    test::StationFolder station;
    const QString source = station.Root() + S("/source.ini");
    test::WriteBytes(source, "abc");
    EXPECT_FALSE(CopyFileLz(station.Root() + S("/none.ini"), station.Root() + S("/copy.ini")));
    EXPECT_FALSE(QFileInfo::exists(station.Root() + S("/copy.ini")));
    EXPECT_FALSE(CopyFileLz(source, station.Root() + S("/no/folder/copy.ini")));
    // A copy onto itself must not empty the file.
    EXPECT_TRUE(CopyFileLz(source, station.Root() + S("/./source.ini")));
    EXPECT_EQ(test::ReadBytes(source), QByteArray("abc"));
}

} // namespace
} // namespace prx::veklib
