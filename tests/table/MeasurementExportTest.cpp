// The CSV export's texts and its file handling on tables built in memory: numbers, times,
// the proposed name, the header and record lines, and what a cancel, a refused folder or
// a full disk leave behind (nothing, and an older export untouched).

#include "table/MeasurementExport.h"
#include "table/MeasurementTable.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace prx::table {
namespace {

using F = MeasurementField;

std::string Float(double v, char decimal = ',') {
    std::string out;
    AppendGeneralFloat(v, decimal, out);
    return out;
}

TEST(GeneralFloatTest, FifteenSignificantDigitsAndTheStationsExponentForm) {
    const struct {
        double value;
        char decimal;
        const char* text;
    } cases[] = {
        {12.5, ',', "12,5"},
        {12.5, '.', "12.5"},
        {-2.25, ',', "-2,25"},
        {0.0, ',', "0"},
        {-0.0, ',', "0"},
        {1500.0, ',', "1500"},
        {0.1 + 0.2, ',', "0,3"},
        {1.0 / 3.0, ',', "0,333333333333333"},
        {123456789012345.0, ',', "123456789012345"},
        {1e15, ',', "1E15"},
        {1.5e20, ',', "1,5E20"},
        {0.0001, ',', "0,0001"},
        {0.00001, ',', "1E-5"},
        {-1.5e-7, ',', "-1,5E-7"},
        {2.675e-100, ',', "2,675E-100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Float(c.value, c.decimal), c.text) << c.value;
}

TEST(ExportTimeTest, DateAndSecondsTheTimeLeftOutAtExactlyMidnight) {
    const struct {
        QDateTime time;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2026, 2, 1), QTime(13, 5, 9, 870)), "01.02.2026 13:05:09"},
        {QDateTime(QDate(2026, 12, 31), QTime(0, 0)), "31.12.2026"},
        {QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0, 1)), "31.12.2026 00:00:00"},
        {QDateTime(QDate(1999, 7, 4), QTime(23, 59, 59)), "04.07.1999 23:59:59"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendDateTime(RawTimeOf(c.time), out);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ProposedExportFileTest, TestNumberBecomesASafeFileName) {
    const QString file = ProposedExportFile(QStringLiteral("/data/Export"),
                                            QStringLiteral("Äx-12/b 3"), QStringLiteral(".csv"));
    EXPECT_EQ(file, QStringLiteral("/data/Export/AEX12B3_Daten.csv"));
    const QString name = QFileInfo(file).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("AE")));
    EXPECT_FALSE(name.contains(u'-'));
    EXPECT_FALSE(name.contains(u'/'));
    EXPECT_EQ(
        ProposedExportFile(QStringLiteral("/x"), QStringLiteral("t1"), QStringLiteral(".txt")),
        QStringLiteral("/x/T1_Daten.txt"));
}

TEST(CsvHeaderTest, ThirtyTwoNamesEachFollowedByTheSeparator) {
    EXPECT_EQ(CsvHeaderLine({';', ','}),
              "ZEITPUNKT;ZYKLUSNR;EREIGNISTEXT;BAUTEILNR;STROM;VF ANFANG;VF ENDE;VM ANFANG;"
              "VM ENDE;tVM ANFANG;tVM ENDE;DtVM;Rth_A;Rth_B;TEMPA MAX;TEMPA MIN;TEMPB MAX;"
              "TEMPB MIN;TEMPKK MAX;TEMPKK MIN;Durchfluss;IGate;VGate;FUNKTION;;STRANG;"
              "TEMP Vorl;TEMP Rckl;TEMP Strang;Strom;Spannung;Wassertemp.;\r\n");
    EXPECT_EQ(CsvHeaderLine({'\t', '.'}).substr(0, 19), "ZEITPUNKT\tZYKLUSNR\t");
}

// A measurement record with every value distinct, and an event record without values.
std::shared_ptr<MeasurementTable> SmallTable() {
    auto table = std::make_shared<MeasurementTable>();
    table->AddRow();
    table->SetInt(F::Auftragkey, 7);
    table->SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
    table->SetInt(F::Zyklusnr, 120);
    table->SetInt(F::Strang, 2);
    table->SetInt(F::Bauteilnr, 14);
    table->SetInt(F::Ereignis, 4);
    table->SetText(F::Ereignistext, "Zyklusdaten");
    int i = 1;
    for (int f = static_cast<int>(F::Summenstrom); f < 32; ++f)
        if (InfoOf(static_cast<F>(f)).kind == FieldKind::Double)
            table->SetDouble(static_cast<F>(f), i++ + 0.5);
    table->SetInt(F::Funktion, 3);
    table->SetDouble(F::Summenstrom, 12.5);
    table->AddRow();
    table->SetInt(F::Auftragkey, 7);
    table->SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 3, 5), QTime(0, 0))));
    table->SetInt(F::Zyklusnr, 121);
    table->SetInt(F::Ereignis, 7);
    return table;
}

TEST(CsvLineTest, ValuesInExportOrderNullsEmptyNoTrailingSeparator) {
    const auto table = SmallTable();
    std::string line;
    AppendCsvLine(*table, 0, {';', ','}, line);
    // The doubles were numbered 1,5 2,5 ... in table order (the current then set to 12,5):
    // VF_ANFANG is 12,5 too, RTH_A 21,5, DURCHFLUSS_STRANG 24,5.
    EXPECT_EQ(line, "04.03.2026 05:06:07;120;Zyklusdaten;14;12,5;12,5;13,5;14,5;15,5;16,5;"
                    "17,5;18,5;21,5;22,5;6,5;7,5;8,5;9,5;10,5;11,5;23,5;19,5;20,5;3;;2;3,5;"
                    "4,5;24,5;12,5;2,5;5,5\r\n");
    line.clear();
    AppendCsvLine(*table, 1, {';', ','}, line);
    // A NULL event text: two separators follow each other.
    EXPECT_EQ(line, "05.03.2026;121" + std::string(30, ';') + "\r\n");
}

// A reader that follows the quoting rules spreadsheets use: a field in double quotes may
// hold the separator, line breaks and doubled quotes. Gives the cells of every record.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> records(1);
    std::string cell;
    bool quoted = false;
    bool was_quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"' && cell.empty() && !was_quoted) {
            quoted = was_quoted = true;
        } else if (c == separator) {
            records.back().push_back(std::exchange(cell, {}));
            was_quoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.back().push_back(std::exchange(cell, {}));
            records.emplace_back();
            was_quoted = false;
            ++i;
        } else {
            cell.push_back(c);
        }
    }
    EXPECT_FALSE(quoted) << "an open quote at the end";
    if (records.back().empty() && cell.empty()) records.pop_back();
    return records;
}

// Configurable event texts may hold anything the operator types: a field with the
// separator, a double quote or a line break is quoted, everything else stays as it was.
TEST(CsvLineTest, OnlyFieldsWithSeparatorQuoteOrLineBreakAreQuoted) {
    const struct {
        const char* text;
        char separator;
        const char* field; // as written between the separators
    } cases[] = {
        {"Grenzwert; VF Anstieg", ';', "\"Grenzwert; VF Anstieg\""},
        {"Grenzwert; VF Anstieg", '\t', "Grenzwert; VF Anstieg"},
        {"Grenzwert, VF Anstieg", ';', "Grenzwert, VF Anstieg"},
        {"Grenzwert, VF Anstieg", ',', "\"Grenzwert, VF Anstieg\""},
        {"Wert \"hoch\"", ';', "\"Wert \"\"hoch\"\"\""},
        {"Zeile 1\r\nZeile 2", ';', "\"Zeile 1\r\nZeile 2\""},
        {"nur\nLF", ';', "\"nur\nLF\""},
        {"K\xFC"
         "hlung \xFC"
         "berpr\xFC"
         "fen",
         ';',
         "K\xFC"
         "hlung \xFC"
         "berpr\xFC"
         "fen"},
        {"", ';', ""},
        // What a spreadsheet would evaluate as a formula gets the leading apostrophe.
        {"=HYPERLINK(\"x\")", ';', "\"'=HYPERLINK(\"\"x\"\")\""},
        {"-Strang 2 getauscht", ';', "'-Strang 2 getauscht"},
        {"+1 Modul", ';', "'+1 Modul"},
        {"@Leitstand", ';', "'@Leitstand"},
        {"\tEingerueckt", ';', "'\tEingerueckt"},
        {"\rWagenruecklauf", ';', "\"'\rWagenruecklauf\""},
        {"Strang -2 getauscht", ';', "Strang -2 getauscht"},
    };
    for (const auto& c : cases) {
        MeasurementTable table;
        table.AddRow();
        table.SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))));
        table.SetInt(F::Zyklusnr, 9);
        table.SetText(F::Ereignistext, c.text);
        std::string line;
        const char sep = c.separator;
        AppendCsvLine(table, 0, {sep, sep == ',' ? '.' : ','}, line);
        std::string head = "04.03.2026 05:06:07";
        head += sep;
        head += '9';
        head += sep;
        ASSERT_EQ(line.substr(0, head.size()), head) << c.text;
        EXPECT_EQ(line.substr(head.size(), std::strlen(c.field) + 1), c.field + std::string(1, sep))
            << c.text;
    }
    // A header name that holds the separator is quoted like a value.
    const std::string head = "ZEITPUNKT ZYKLUSNR EREIGNISTEXT BAUTEILNR STROM \"VF ANFANG\" ";
    EXPECT_EQ(CsvHeaderLine({' ', ','}).substr(0, head.size()), head);
}

// What a spreadsheet makes of an export whose event texts hold the separator, quotes and
// line breaks: every record has its 32 cells, the texts come back whole, later cells stay
// in their columns.
TEST(CsvLineTest, ASpreadsheetReadsEveryTextBackIntoItsOwnCell) {
    auto table = SmallTable();
    const char* texts[] = {"Grenzwert; VF Anstieg", "\"Rauchalarm\";\r\nAnlage aus"};
    for (const char* text : texts) {
        table->AddRow();
        table->SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 3, 6), QTime(1, 2, 3))));
        table->SetInt(F::Zyklusnr, 200);
        table->SetText(F::Ereignistext, text);
        table->SetDouble(F::Wassertemperatur, 21.5);
    }
    std::string file = CsvHeaderLine({';', ','});
    for (size_t row = 0; row < table->RowCount(); ++row)
        AppendCsvLine(*table, row, {';', ','}, file);
    const auto records = ReadCsv(file, ';');
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].size(), 33u); // the header ends with a separator
    for (size_t r = 1; r < records.size(); ++r)
        ASSERT_EQ(records[r].size(), 32u) << r;
    EXPECT_EQ(records[3][2], texts[0]);
    EXPECT_EQ(records[4][2], texts[1]);
    EXPECT_EQ(records[3][31], "21,5");
    EXPECT_EQ(records[4][31], "21,5");
    EXPECT_EQ(records[4][1], "200");
}

// The export as a spreadsheet opens it (LibreOffice converting the CSV with formulas
// evaluated, as a user opening the file gets it): operator texts that look like formulas
// stay texts, numbers stay numbers.
TEST(CsvSpreadsheetTest, TextsThatLookLikeFormulasAreReadAsText) {
    const QString office = QStringLiteral("/usr/bin/soffice");
    if (!QFile::exists(office)) GTEST_SKIP() << "no spreadsheet: " << office.toStdString();
    auto table = std::make_shared<MeasurementTable>();
    const char* texts[] = {"=HYPERLINK(\"x\")", "-Strang 2 getauscht"};
    for (const char* text : texts) {
        table->AddRow();
        table->SetTime(F::Zeitpunkt, RawTimeOf(QDateTime(QDate(2026, 3, 6), QTime(1, 2, 3))));
        table->SetInt(F::Zyklusnr, 200);
        table->SetText(F::Ereignistext, text);
        table->SetDouble(F::Wassertemperatur, -1.5);
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("T1_Daten.csv"));
    ASSERT_EQ(WriteMeasurementCsv(*table, csv, {';', ','}).status, ExportStatus::Written);

    QProcess convert;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.path()); // a profile of its own
    convert.setProcessEnvironment(env);
    convert.start(office, {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("fods"),
                           // ";", '"', Windows-1252, from line 1, German, evaluate formulas
                           QStringLiteral("--infilter=CSV:59,34,1252,1,,1031,false,false,false,"
                                          "false,false,-1,true"),
                           QStringLiteral("--outdir"), dir.path(), csv});
    ASSERT_TRUE(convert.waitForFinished(120000));
    QFile sheet(dir.filePath(QStringLiteral("T1_Daten.fods")));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    const QString xml = QString::fromUtf8(sheet.readAll());

    // Every cell that is not empty ("<table:table-cell .../>"): its attributes and its text.
    const QRegularExpression cell(
        QStringLiteral("<table:table-cell(\\s[^>]*[^/])?>(.*?)</table:table-cell>"),
        QRegularExpression::DotMatchesEverythingOption);
    int texts_seen = 0;
    int numbers_seen = 0;
    for (auto it = cell.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString attributes = m.captured(1);
        const QString content = m.captured(2);
        if (content.contains(QStringLiteral("HYPERLINK")) ||
            content.contains(QStringLiteral("Strang 2"))) {
            ++texts_seen;
            EXPECT_FALSE(attributes.contains(QStringLiteral("table:formula")))
                << content.toStdString();
            EXPECT_TRUE(attributes.contains(QStringLiteral("office:value-type=\"string\"")));
        }
        if (attributes.contains(QStringLiteral("office:value=\"-1.5\""))) {
            ++numbers_seen;
            EXPECT_TRUE(attributes.contains(QStringLiteral("office:value-type=\"float\"")));
        }
    }
    EXPECT_EQ(texts_seen, 2) << xml.left(2000).toStdString();
    EXPECT_EQ(numbers_seen, 2);
}

// Separator and decimal mark both "," would split every real number in two cells: the
// export is refused with a message naming both settings, and no file is written.
TEST(CsvFormatTest, ASeparatorEqualToTheDecimalMarkIsRefused) {
    EXPECT_TRUE(CsvFormatProblem({';', ','}).isEmpty());
    EXPECT_TRUE(CsvFormatProblem({',', '.'}).isEmpty());
    EXPECT_TRUE(CsvFormatProblem({'\t', ','}).isEmpty());
    for (const char mark : {',', '.'}) {
        const QString problem = CsvFormatProblem({mark, mark});
        EXPECT_TRUE(problem.contains(QStringLiteral("CSV_Trennzeichen_Wert"))) << mark;
        EXPECT_TRUE(problem.contains(QStringLiteral("CSV_Kommazeichen_Wert"))) << mark;
        EXPECT_TRUE(problem.contains(QStringLiteral("\"%1\"").arg(QChar::fromLatin1(mark))));
    }
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("T1_Daten.csv"));
    const ExportResult result = WriteMeasurementCsv(*SmallTable(), target, {',', ','});
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_EQ(result.error, CsvFormatProblem({',', ','}));
    EXPECT_FALSE(QFile::exists(target));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportFileTest : public testing::Test {
protected:
    QString Target() const { return dir_.filePath(QStringLiteral("T1_Daten.csv")); }
    // What the folder holds besides the files the test put there.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    // A table large enough to need several writes.
    static std::shared_ptr<MeasurementTable> LargeTable(int rows) {
        auto table = std::make_shared<MeasurementTable>();
        for (int r = 0; r < rows; ++r) {
            table->AddRow();
            table->SetTime(F::Zeitpunkt, {60000 + r / 1000, static_cast<uint32_t>(r % 1000)});
            table->SetInt(F::Zyklusnr, r);
            for (int f = static_cast<int>(F::Summenstrom); f < 32; ++f)
                if (InfoOf(static_cast<F>(f)).kind == FieldKind::Double)
                    table->SetDouble(static_cast<F>(f), r * 0.001 + f);
        }
        return table;
    }
    void WriteOlderExport() {
        QFile file(Target());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older export\r\n");
    }

    QTemporaryDir dir_;
};

TEST_F(ExportFileTest, WritesHeaderAndLinesAndReplacesAnOlderFile) {
    WriteOlderExport();
    const auto table = SmallTable();
    const ExportResult result = WriteMeasurementCsv(*table, Target(), {';', ','});
    ASSERT_EQ(result.status, ExportStatus::Written) << result.error.toStdString();
    EXPECT_EQ(result.rows, 2u);
    std::string expected = CsvHeaderLine({';', ','});
    AppendCsvLine(*table, 0, {';', ','}, expected);
    AppendCsvLine(*table, 1, {';', ','}, expected);
    EXPECT_EQ(ReadAll(Target()), QByteArray::fromStdString(expected));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("T1_Daten.csv")});
}

TEST_F(ExportFileTest, AnEmptyTableGivesTheHeaderOnly) {
    const ExportResult result = WriteMeasurementCsv(MeasurementTable(), Target(), {';', ','});
    ASSERT_EQ(result.status, ExportStatus::Written);
    EXPECT_EQ(ReadAll(Target()), QByteArray::fromStdString(CsvHeaderLine({';', ','})));
}

TEST_F(ExportFileTest, CancelLeavesNoFileAndTheOlderExportAsItWas) {
    WriteOlderExport();
    const auto table = LargeTable(20000);
    size_t calls = 0;
    const ExportResult result =
        WriteMeasurementCsv(*table, Target(), {';', ','}, [&](size_t done, size_t total) {
            EXPECT_EQ(total, 20000u);
            ++calls;
            return done < 8192; // the operator cancels half-way
        });
    EXPECT_EQ(result.status, ExportStatus::Cancelled);
    EXPECT_GE(calls, 3u);
    EXPECT_EQ(ReadAll(Target()), QByteArray("older export\r\n"));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("T1_Daten.csv")});
}

TEST_F(ExportFileTest, AFolderThatCannotBeWrittenGivesAnErrorAndNoFile) {
    const QString missing = dir_.filePath(QStringLiteral("gibt-es-nicht/T1_Daten.csv"));
    ExportResult result = WriteMeasurementCsv(*SmallTable(), missing, {';', ','});
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_TRUE(result.error.contains(QStringLiteral("gibt-es-nicht")))
        << result.error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));

    // A folder in the way of the file name.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("T1_Daten.csv")));
    result = WriteMeasurementCsv(*SmallTable(), Target(), {';', ','});
    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_TRUE(QFileInfo(Target()).isDir());
    EXPECT_TRUE(Files().isEmpty());
}

// A full disk: the process may not let any file grow beyond 256 KB, so the write fails
// after the first blocks are out. No database engine runs in this test program, so the
// limit hits only the export.
TEST_F(ExportFileTest, AFullDiskGivesAnErrorAndLeavesTheOlderExport) {
    WriteOlderExport();
    const auto table = LargeTable(30000); // several MB of text
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ExportResult result = WriteMeasurementCsv(*table, Target(), {';', ','});
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &before, nullptr);

    EXPECT_EQ(result.status, ExportStatus::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(ReadAll(Target()), QByteArray("older export\r\n"));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("T1_Daten.csv")});
}

} // namespace
} // namespace prx::table
