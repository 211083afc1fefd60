/*
 * Tests the file layer under the calibration data. CalibrationFilePath turns a test number into a
 * file name in the data folder, or an empty path when no name can be formed. WriteCalibrationLines
 * replaces the whole file with the lines in Windows-1252 with CRLF. ReadCalibrationLines accepts
 * CRLF, LF or CR, drops blank lines and a UTF-8 byte order mark, and gives an empty optional for a
 * missing file.
 */
#include "charts/CalibrationFile.h"
#include "charts/CalibrationTestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace prx::charts {
namespace {

using calibration_files::ReadBytes;
using calibration_files::WriteBytes;

TEST(CalibrationFilePathTest, NameFromTheTestNumberOnly) {
    // The hyphen disappears, umlauts and ß become two letters, spaces go, and a quote becomes an
    // underscore. An empty expected path means no file: blank numbers, "<kein Name>" and "--//".
    const struct {
        const char* test_number;
        const char* path; // empty: no file
    } cases[] = {
        {"V-17", "/data/V17_Eichdaten.csv"},
        {"Kühlung Öl 3", "/data/KUEHLUNGOEL3_Eichdaten.csv"},
        {" Maß Ärger ", "/data/MASSAERGER_Eichdaten.csv"},
        {"a\"b", "/data/A_B_Eichdaten.csv"},
        {"", ""},
        {"   ", ""},
        {"<kein Name>", ""},
        {"--//", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalibrationFilePath(QStringLiteral("/data"), QString::fromUtf8(c.test_number)),
                  QString::fromUtf8(c.path))
            << c.test_number;
}

TEST(CalibrationFileTest, WritesWindows1252WithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("T_Eichdaten.csv"));
    // µ lies outside ASCII, which shows the encoding: Windows-1252 writes it as the single byte
    // 0xB5.
    ASSERT_TRUE(WriteCalibrationLines(
        path, {QStringLiteral("5;112,5;612"), QStringLiteral("36;-5,0;701 µ")}));
    EXPECT_EQ(ReadBytes(path), QByteArray("5;112,5;612\r\n36;-5,0;701 \xB5\r\n"));
    // Reading decodes the same encoding, so the µ comes back unchanged.
    EXPECT_EQ(ReadCalibrationLines(path),
              (QStringList{QStringLiteral("5;112,5;612"), QStringLiteral("36;-5,0;701 µ")}));

    // Rewriting replaces the whole file.
    ASSERT_TRUE(WriteCalibrationLines(path, {QStringLiteral("1;20,0;600")}));
    EXPECT_EQ(ReadBytes(path), QByteArray("1;20,0;600\r\n"));
    // An empty list still succeeds and leaves no bytes to read.
    ASSERT_TRUE(WriteCalibrationLines(path, {}));
    EXPECT_EQ(ReadBytes(path), QByteArray());
}

TEST(CalibrationFileTest, ReadsEveryLineEndAndSkipsBlankLinesAndByteOrderMark) {
    const QStringList expected = {QStringLiteral("1;20;600"), QStringLiteral("2;30,5;590")};
    // Five spellings of the same two lines: CRLF, LF without a final line end, bare CR, blank and
    // space-only lines, and a UTF-8 byte order mark in front.
    const QByteArray files[] = {
        "1;20;600\r\n2;30,5;590\r\n",
        "1;20;600\n2;30,5;590",
        "1;20;600\r2;30,5;590\r",
        "\r\n1;20;600\r\n\r\n   \r\n2;30,5;590\r\n\r\n",
        "\xEF\xBB\xBF"
        "1;20;600\r\n2;30,5;590\r\n",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.csv"));
    for (const QByteArray& bytes : files) {
        WriteBytes(path, bytes);
        // On failure the raw bytes are printed to show which spelling failed.
        EXPECT_EQ(ReadCalibrationLines(path), expected) << bytes.toStdString();
    }
}

TEST(CalibrationFileTest, MissingFileOrFolder) {
    QTemporaryDir dir;
    // A missing file gives no value rather than an empty list, and writing into a missing folder
    // fails rather than creating it.
    EXPECT_FALSE(ReadCalibrationLines(dir.filePath(QStringLiteral("none.csv"))).has_value());
    EXPECT_FALSE(WriteCalibrationLines(dir.filePath(QStringLiteral("no/such/folder/x.csv")),
                                       {QStringLiteral("1;20;600")}));
}

} // namespace
} // namespace prx::charts
