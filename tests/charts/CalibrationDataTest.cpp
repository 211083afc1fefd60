/*
 * Tests how CalibrationData takes points from calibration replies and keeps them in three places:
 * the order's curves, a list of lines, and the test's own CSV file. It also tests how a test's
 * file is loaded and how a foreign file is imported. Each test gets a new temporary data folder
 * and an order with key 7, test number "Prüfung 7" and positions 1 to 3 occupied. Reply builds the
 * MeasuredPoints that a decoded reply would give. PointsOf, ReadBytes and WriteBytes read curves
 * and files back. A second CalibrationData on the same folder shows what a later load of the test
 * reads from disk.
 */
#include "charts/CalibrationData.h"

#include "charts/CalibrationFile.h"
#include "charts/CalibrationTestFiles.h"
#include "charts/Eichkurve.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <utility>
#include <vector>

namespace prx::charts {
namespace {

using calibration_files::Points;
using calibration_files::PointsOf;
using calibration_files::ReadBytes;
using calibration_files::WriteBytes;

// One calibration reply: the given pairs (°C, mV) by position, the rest zero.
MeasuredPoints Reply(const std::map<int, std::pair<double, double>>& pairs,
                     bool run_finished = false) {
    MeasuredPoints points;
    // Positions are 1-based and PositionIndex turns them into array indices. Positions left out
    // keep zero values, and a pair with a zero is no point.
    for (const auto& [position, pair] : pairs)
        points.pairs[model::PositionIndex(position)] = {pair.first, pair.second};
    points.run_finished = run_finished;
    return points;
}

// A data folder of its own and a loaded test "Prüfung 7" (key 7) with positions 1 to 3
// occupied.
class CalibrationDataTest : public ::testing::Test {
protected:
    // data_ is built from dir_.path(), so dir_ must stay declared before data_: members are
    // initialised in declaration order.
    CalibrationDataTest() : data_(dir_.path()) {
        order_.auftragkey = 7;
        order_.versuchsnr = QStringLiteral("Prüfung 7");
        // Occupied positions matter on load: eichdaten_vorhanden then needs three points on an
        // occupied position (see the LoadCases and the check after reloading below).
        for (int p = 1; p <= 3; ++p)
            order_.belegung_aktuell[model::PositionIndex(p)] = true;
    }

    // The name CalibrationFilePath gives "Prüfung 7": ü written as UE, the space dropped, upper
    // case, then the _Eichdaten.csv suffix.
    QString OwnFile() const { return dir_.filePath(QStringLiteral("PRUEFUNG7_Eichdaten.csv")); }
    const model::TEichkurve& Curve(int position) const {
        return order_.eichkurven[model::PositionIndex(position)];
    }
    // The import folder is not the data folder; its file name has umlauts of its own.
    QString ImportFile(const QByteArray& bytes,
                       const QString& name = QStringLiteral("Kälte Übernahme.csv")) {
        // The import file sits in a subfolder, so the data folder holds only files the code writes
        // itself, which the import test counts.
        QDir(dir_.path()).mkpath(QStringLiteral("Import"));
        const QString path = dir_.filePath(QStringLiteral("Import/") + name);
        WriteBytes(path, bytes);
        return path;
    }

    QTemporaryDir dir_;
    CalibrationData data_;
    model::TVersuchskopfDaten order_;
};

// ---- points from the controller ----

TEST_F(CalibrationDataTest, MeasuredPointsGoToCurvesListAndFile) {
    // Positions 2 and 3 each carry a zero and are no points. Position 36 is not occupied but still
    // takes its point, so two points are added.
    const AddResult result = data_.AddMeasuredPoints(
        order_, Reply({{1, {112.5, 612.4}}, {2, {0, 600}}, {3, {90, 0}}, {36, {-5, 700.6}}}));

    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.refused, 0);
    EXPECT_EQ(result.saved, SaveResult::Saved);
    EXPECT_FALSE(result.run_completed);
    // Not set, because the reply does not end the run.
    EXPECT_FALSE(order_.eichdaten_vorhanden);
    // The curve keeps the measured voltage; list and file keep whole mV.
    EXPECT_EQ(PointsOf(Curve(1)), (Points{{112.5, 612.4}}));
    EXPECT_EQ(PointsOf(Curve(36)), (Points{{-5, 700.6}}));
    EXPECT_EQ(Curve(2).count, 0);
    EXPECT_EQ(Curve(3).count, 0);
    // The temperature gets one decimal with a comma and the voltage is rounded: 700.6 mV becomes
    // 701, and -5 becomes "-5,0".
    EXPECT_EQ(data_.Lines(), (QStringList{"1;112,5;612", "36;-5,0;701"}));
    EXPECT_EQ(ReadBytes(OwnFile()), QByteArray("1;112,5;612\r\n36;-5,0;701\r\n"));

    // Loading the test again reads the rounded voltage.
    CalibrationData reloaded(dir_.path());
    model::TVersuchskopfDaten again = order_;
    // The curves are emptied first, so whatever the copy holds afterwards came from the file;
    // eichkurven[0] is position 1.
    ClearCurves(again.eichkurven);
    const LoadResult load = reloaded.Load(again);
    EXPECT_EQ(load.status, LoadStatus::Loaded);
    EXPECT_EQ(load.skipped_lines, 0);
    // The file holds 612 for the measured 612.4, so the reloaded curve has 612.
    EXPECT_EQ(PointsOf(again.eichkurven[0]), (Points{{112.5, 612}}));
}

TEST_F(CalibrationDataTest, ReplyWithoutPointsAddsAndSavesNothingEvenWhenTheRunEnds) {
    // Position 4 has a zero temperature and position 5 a zero voltage, so the reply carries no
    // point at all.
    const AddResult result =
        data_.AddMeasuredPoints(order_, Reply({{4, {0, 600}}, {5, {20, 0}}}, true));
    EXPECT_EQ(result.added, 0);
    // An empty optional means no save was attempted, as opposed to a failed save.
    EXPECT_FALSE(result.saved.has_value());
    // The reply reports the run finished, but completion is only taken from a reply that adds
    // points.
    EXPECT_FALSE(result.run_completed);
    EXPECT_FALSE(order_.eichdaten_vorhanden);
    EXPECT_FALSE(QFile::exists(OwnFile()));
}

TEST_F(CalibrationDataTest, FinishedRunWithPointsMarksCalibrationDataPresent) {
    data_.AddMeasuredPoints(order_, Reply({{1, {150, 450}}}));
    const AddResult result = data_.AddMeasuredPoints(order_, Reply({{1, {20, 612}}}, true));
    EXPECT_TRUE(result.run_completed);
    // Set because the controller says the run is complete, not because three points exist.
    EXPECT_TRUE(order_.eichdaten_vorhanden);
    // Each reply appends its lines, so the file holds both points in arrival order.
    EXPECT_EQ(ReadBytes(OwnFile()), QByteArray("1;150,0;450\r\n1;20,0;612\r\n"));
}

TEST_F(CalibrationDataTest, EqualVoltagesKeepTheirArrivalOrderThroughTheFile) {
    data_.AddMeasuredPoints(order_, Reply({{2, {100, 500}}}));
    data_.AddMeasuredPoints(order_, Reply({{2, {150, 450}}}));
    data_.AddMeasuredPoints(order_, Reply({{2, {101, 500}}}));
    const Points expected = {{150, 450}, {100, 500}, {101, 500}};
    // The curve is ordered by voltage (450 before 500), and the two 500 mV points keep the order
    // in which they came.
    EXPECT_EQ(PointsOf(Curve(2)), expected);

    model::TVersuchskopfDaten again = order_;
    // A temporary CalibrationData loads the file into the copy, so the order survives a write and
    // a read.
    CalibrationData(dir_.path()).Load(again);
    EXPECT_EQ(PointsOf(again.eichkurven[1]), expected);
    EXPECT_TRUE(again.eichdaten_vorhanden); // three points on an occupied position
}

TEST_F(CalibrationDataTest, WithoutTestNumberThePointsStayInMemoryOnly) {
    // "<>", like blank numbers, yields no file name, so nothing can be saved.
    for (const char* number : {"", "   ", "<>"}) {
        order_.versuchsnr = QString::fromLatin1(number);
        const AddResult result = data_.AddMeasuredPoints(order_, Reply({{1, {20, 600}}}));
        EXPECT_EQ(result.added, 1);
        EXPECT_EQ(result.saved, SaveResult::NoTestNumber);
    }
    // Each of the three rounds added one point to position 1, kept only in memory.
    EXPECT_EQ(Curve(1).count, 3);
    EXPECT_EQ(data_.Lines().size(), 3);
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(CalibrationDataTest, FullCurveRefusesFurtherPointsAndKeepsListAndCurveAlike) {
    // Position 3 is filled to the maximum with distinct temperatures and rising voltages; each
    // single point must be accepted.
    for (int i = 0; i < model::kMaxCalibrationPoints; ++i)
        ASSERT_EQ(data_.AddMeasuredPoints(order_, Reply({{3, {150.0 - i, 400.0 + i}}})).added, 1);
    const AddResult result =
        data_.AddMeasuredPoints(order_, Reply({{3, {10, 800}}, {1, {10, 800}}}));
    // In the same reply, position 3 is refused and position 1 still takes its point.
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.refused, 1);
    EXPECT_EQ(Curve(3).count, model::kMaxCalibrationPoints);
    // The refused point never enters the list, so list and curves hold the same points: the
    // maximum plus the one for position 1.
    EXPECT_EQ(data_.Lines().size(), model::kMaxCalibrationPoints + 1);
    EXPECT_EQ(data_.Lines().last(), "1;10,0;800");

    // The file reads back without a skipped line.
    model::TVersuchskopfDaten again = order_;
    // The saved file has no line beyond the maximum, so loading skips nothing.
    EXPECT_EQ(CalibrationData(dir_.path()).Load(again).skipped_lines, 0);
}

TEST_F(CalibrationDataTest, RunStartClearsCurvesListAndFlag) {
    data_.AddMeasuredPoints(order_, Reply({{1, {150, 450}}, {2, {20, 600}}}, true));
    ASSERT_TRUE(order_.eichdaten_vorhanden);
    // BeginRun empties the line list, every curve and the flag that a completed run had set.
    data_.BeginRun(order_);
    EXPECT_TRUE(data_.Lines().isEmpty());
    EXPECT_FALSE(order_.eichdaten_vorhanden);
    for (const model::TEichkurve& curve : order_.eichkurven)
        EXPECT_EQ(curve.count, 0);
    // The first point of the new run replaces the old file.
    data_.AddMeasuredPoints(order_, Reply({{5, {140, 460}}}));
    EXPECT_EQ(ReadBytes(OwnFile()), QByteArray("5;140,0;460\r\n"));
}

// ---- loading a test ----

TEST_F(CalibrationDataTest, TestWithoutFileHasNoCurves) {
    // A point is added first, so there is something in memory for Load to clear.
    data_.AddMeasuredPoints(order_, Reply({{1, {150, 450}}}));
    QFile::remove(OwnFile());
    // With no file, Load still clears the list and curves instead of keeping the previous test's
    // data.
    const LoadResult result = data_.Load(order_);
    EXPECT_EQ(result.status, LoadStatus::NoFile);
    EXPECT_TRUE(data_.Lines().isEmpty());
    EXPECT_EQ(Curve(1).count, 0);
    EXPECT_FALSE(order_.eichdaten_vorhanden);
}

// One file content and what Load must make of it. skipped is the expected skipped-line count, kept
// the lines the list keeps as written, and ready the expected eichdaten_vorhanden.
struct LoadCase {
    const char* name;
    QByteArray file;
    int skipped;
    QStringList kept;
    std::map<int, Points> curves; // positions with points
    bool ready;
};

// Combining the fixture with the parameter gives each case its own folder and a fresh order.
class LoadCases : public CalibrationDataTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCases, BadLinesAreSkippedAndTheRestKept) {
    const LoadCase& c = GetParam();
    WriteBytes(OwnFile(), c.file);
    const LoadResult result = data_.Load(order_);
    EXPECT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_EQ(result.skipped_lines, c.skipped);
    EXPECT_EQ(data_.Lines(), c.kept);
    // Every position is checked, so a point landing on a wrong position fails; the stream output
    // names the position.
    for (int p = 1; p <= model::kPositionCount; ++p) {
        const auto it = c.curves.find(p);
        EXPECT_EQ(PointsOf(Curve(p)), it == c.curves.end() ? Points{} : it->second) << p;
    }
    EXPECT_EQ(order_.eichdaten_vorhanden, c.ready);
}

// In BadLinesBetweenGoodOnes, five lines are skipped: the header, positions 0 and 37, "abc" and
// the missing voltage. The blank line is not counted, and "1;90.0;530.4" is kept as written, with
// its voltage unrounded. Position 9 is not occupied, so its three points give no calibration. The
// lambda names each case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCases,
    ::testing::Values(LoadCase{"ThreePointsOnAnOccupiedPosition",
                               "1;150,0;450\r\n1;90,0;530\r\n1;20,0;612\r\n",
                               0,
                               {"1;150,0;450", "1;90,0;530", "1;20,0;612"},
                               {{1, {{150, 450}, {90, 530}, {20, 612}}}},
                               true},
                      LoadCase{"TwoPointsAreNoCalibration",
                               "2;150,0;450\r\n2;20,0;612\r\n",
                               0,
                               {"2;150,0;450", "2;20,0;612"},
                               {{2, {{150, 450}, {20, 612}}}},
                               false},
                      LoadCase{"ThreePointsOnAFreePosition",
                               "9;150,0;450\r\n9;90,0;530\r\n9;20,0;612\r\n",
                               0,
                               {"9;150,0;450", "9;90,0;530", "9;20,0;612"},
                               {{9, {{150, 450}, {90, 530}, {20, 612}}}},
                               false},
                      LoadCase{
                          "BadLinesBetweenGoodOnes",
                          "Position;Temperatur;Spannung\r\n1;150,0;450\r\n0;20;600\r\n37;20;600\r\n"
                          "1;abc;530\r\n1;90;\r\n1;90.0;530.4\r\n\r\n1;20,0;612\r\n",
                          5,
                          {"1;150,0;450", "1;90.0;530.4", "1;20,0;612"},
                          {{1, {{150, 450}, {90, 530.4}, {20, 612}}}},
                          true},
                      LoadCase{"NothingReadable", "a;b;c\r\nx\r\n", 2, {}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CalibrationDataTest, FiftyFirstLineOfAPositionIsSkipped) {
    QByteArray file;
    // Two lines more than a curve can hold, all for position 4, with falling temperatures and
    // rising voltages.
    for (int i = 0; i < model::kMaxCalibrationPoints + 2; ++i)
        file += "4;" + QByteArray::number(150 - i) + ";" + QByteArray::number(400 + i) + "\r\n";
    // A line for another position after the overflow must still load.
    file += "5;20;600\r\n";
    WriteBytes(OwnFile(), file);
    const LoadResult result = data_.Load(order_);
    EXPECT_EQ(result.skipped_lines, 2);
    EXPECT_EQ(Curve(4).count, model::kMaxCalibrationPoints);
    // The first lines are the ones kept. The highest kept voltage sits last: 400 + 49 = 449 when
    // the maximum is 50.
    EXPECT_EQ(Curve(4).voltages[model::kMaxCalibrationPoints - 1], 449.0);
    EXPECT_EQ(Curve(5).count, 1);
    // Lines beyond the maximum leave the list too, so it holds the maximum for position 4 plus one
    // for position 5.
    EXPECT_EQ(data_.Lines().size(), model::kMaxCalibrationPoints + 1);
}

TEST_F(CalibrationDataTest, AnotherTestReplacesEveryCurve) {
    data_.AddMeasuredPoints(order_, Reply({{1, {150, 450}}, {2, {20, 600}}}));
    model::TVersuchskopfDaten other = order_;
    other.auftragkey = 8;
    other.versuchsnr = QStringLiteral("Andere");
    WriteBytes(dir_.filePath(QStringLiteral("ANDERE_Eichdaten.csv")), "3;25;610\r\n");
    // Loading the other test replaces the curves of positions 1 and 2 that came from the earlier
    // reply.
    data_.Load(other);
    EXPECT_EQ(other.eichkurven[0].count, 0);
    EXPECT_EQ(other.eichkurven[1].count, 0);
    EXPECT_EQ(PointsOf(other.eichkurven[2]), (Points{{25, 610}}));
    // The list holds the other file's line as written, not reformatted to "3;25,0;610".
    EXPECT_EQ(data_.Lines(), QStringList{"3;25;610"});
}

// ---- import ----

TEST_F(CalibrationDataTest, ImportReadsCommaAndPointAndSavesUnderTheTestsOwnName) {
    // Comma and point decimals are mixed, even within one line ("612,0"), and all four lines are
    // good.
    const QString path = ImportFile("1;150,0;450\r\n1;90.5;530.4\r\n2;20;612\r\n1;20,0;612,0\r\n");
    const ImportResult result = data_.Import(order_, path);

    EXPECT_EQ(result.status, ImportStatus::Imported);
    EXPECT_EQ(result.skipped_lines, 0);
    EXPECT_EQ(result.saved, SaveResult::Saved);
    EXPECT_EQ(PointsOf(Curve(1)), (Points{{150, 450}, {90.5, 530.4}, {20, 612}}));
    EXPECT_EQ(PointsOf(Curve(2)), (Points{{20, 612}}));
    EXPECT_TRUE(order_.eichdaten_vorhanden);
    // The test's own file, named after the test number, holds the imported lines.
    EXPECT_EQ(ReadBytes(OwnFile()),
              QByteArray("1;150,0;450\r\n1;90.5;530.4\r\n2;20;612\r\n1;20,0;612,0\r\n"));
    // No copy under the import file's own name appears; the Import subfolder is not a file.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"PRUEFUNG7_Eichdaten.csv"});
}

TEST_F(CalibrationDataTest, ImportSkipsBadLinesKeepsTheRestAndCountsThem) {
    // Two lines are skipped here: the header and position 40. The header plus "1;x;500" give
    // further skipped lines, and together with the overflow below the expected total is four.
    QByteArray file = "Pos;Temp;U\r\n1;150;450\r\n40;20;600\r\n1;x;500\r\n2;20;612\r\n";
    for (int i = 0; i < model::kMaxCalibrationPoints; ++i)
        file += "3;" + QByteArray::number(100 - i) + ".5;" + QByteArray::number(500 + i) + "\r\n";
    // One line past the maximum for position 3; it is skipped and counted like a bad line.
    file += "3;1;999\r\n";
    const ImportResult result = data_.Import(order_, ImportFile(file));

    EXPECT_EQ(result.status, ImportStatus::Imported);
    EXPECT_EQ(result.skipped_lines, 4);
    EXPECT_EQ(Curve(1).count, 1);
    EXPECT_EQ(Curve(2).count, 1);
    EXPECT_EQ(Curve(3).count, model::kMaxCalibrationPoints);
    EXPECT_TRUE(order_.eichdaten_vorhanden);
    // The saved file holds only what the curves hold: loading it again skips nothing.
    model::TVersuchskopfDaten again = order_;
    const LoadResult load = CalibrationData(dir_.path()).Load(again);
    EXPECT_EQ(load.skipped_lines, 0);
    EXPECT_EQ(again.eichkurven[2].count, model::kMaxCalibrationPoints);
}

TEST_F(CalibrationDataTest, RefusedImportsChangeNothing) {
    data_.AddMeasuredPoints(order_, Reply({{1, {150, 450}}, {2, {20, 600}}}));
    const QByteArray before = ReadBytes(OwnFile());
    const QStringList lines_before = data_.Lines();

    const struct {
        const char* name;
        int32_t order_key;
        QString path;
        ImportStatus status;
        int skipped;
    } cases[] = {
        {"NoOrder", 0, ImportFile("1;20;600\r\n", "a.csv"), ImportStatus::NoOrder, 0},
        {"Missing", 7, dir_.filePath(QStringLiteral("Import/fehlt.csv")), ImportStatus::Unreadable,
         0},
        {"NothingReadable", 7, ImportFile("a;b;c\r\n1,20,600\r\n", "b.csv"), ImportStatus::NoPoints,
         2},
        {"Empty", 7, ImportFile("", "c.csv"), ImportStatus::NoPoints, 0},
    };
    // SCOPED_TRACE adds the case name to any failure in the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        order_.auftragkey = c.order_key;
        const ImportResult result = data_.Import(order_, c.path);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.skipped_lines, c.skipped);
        // A refused import leaves the list, the curve of position 1 and the file bytes as they
        // were after the reply above.
        EXPECT_EQ(data_.Lines(), lines_before);
        EXPECT_EQ(PointsOf(Curve(1)), (Points{{150, 450}}));
        EXPECT_EQ(ReadBytes(OwnFile()), before);
    }
}

TEST(SkippedLinesTextTest, CountForTheOperator) {
    // Zero skipped lines give no text at all; one line and several lines use the German singular
    // and plural.
    EXPECT_EQ(SkippedLinesText(0), QString());
    EXPECT_TRUE(
        SkippedLinesText(1).startsWith(QStringLiteral("1 Zeile der Eichdaten wurde übersprungen")));
    EXPECT_TRUE(SkippedLinesText(3).startsWith(
        QStringLiteral("3 Zeilen der Eichdaten wurden übersprungen")));
}

} // namespace
} // namespace prx::charts
