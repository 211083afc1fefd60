/*
 * Keeps a test's calibration list and the curves in its order record in step. Load and Import read
 * a file, rebuild every curve with RebuildCurves and hand the result to Apply, which replaces
 * list, curves and flag together. AddMeasuredPoints instead inserts reply points one by one and
 * appends their lines. Save writes the whole list under the test's file name, so the list holds
 * only lines that gave a point.
 */
#include "charts/CalibrationData.h"

#include "charts/CalibrationFile.h"
#include "charts/CalibrationLine.h"
#include "charts/Eichkurve.h"

#include <QFileInfo>
#include <utility>

namespace prx::charts {

// Starts from empty curves, so a rebuild never keeps a point of the previous test. A line is kept
// only when it parses and its curve accepts the point: a header line and "40;1;1" in front of
// "5;112,5;612" give skipped_lines 2 and one kept line.
CurveRebuild RebuildCurves(const QStringList& lines) {
    CurveRebuild rebuild;
    for (const QString& line : lines) {
        const std::optional<CalibrationPoint> point = ParseCalibrationLine(line);
        if (!point || !InsertPoint(rebuild.curves[model::PositionIndex(point->position)],
                                   point->temperature, point->voltage)) {
            ++rebuild.skipped_lines;
            continue;
        }
        rebuild.lines.append(line);
    }
    return rebuild;
}

QString SkippedLinesText(int skipped_lines) {
    // A zero or negative count gives no note, and exactly one selects the singular wording.
    if (skipped_lines <= 0) return QString();
    const QString count = QString::number(skipped_lines);
    const QString what = skipped_lines == 1
                             ? count + QStringLiteral(" Zeile der Eichdaten wurde übersprungen")
                             : count + QStringLiteral(" Zeilen der Eichdaten wurden übersprungen");
    return what + QStringLiteral(" (Position nicht 1-36, Wert nicht lesbar oder mehr als "
                                 "50 Punkte je Position)");
}

QString UnreadableFileText(const QString& path) {
    return QStringLiteral("Datei ") + path + QStringLiteral(" kann nicht gelesen werden");
}

CalibrationData::CalibrationData(QString data_folder) : data_folder_(std::move(data_folder)) {}

QString CalibrationData::FilePath(const model::TVersuchskopfDaten& order) const {
    return CalibrationFilePath(data_folder_, order.versuchsnr);
}

void CalibrationData::Apply(model::TVersuchskopfDaten& order, CurveRebuild rebuild) {
    lines_ = std::move(rebuild.lines);
    order.eichkurven = rebuild.curves;
    // Computed only after the new curves are assigned, since it judges the order's curves.
    order.eichdaten_vorhanden = IsCalibrationReady(order);
}

LoadResult CalibrationData::Load(model::TVersuchskopfDaten& order) {
    LoadResult result;
    const QString path = FilePath(order);
    std::optional<QStringList> lines;
    // With no file name or no file, the status stays NoFile and the rebuild gets no lines, so the
    // old list and curves are still replaced by empty ones.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        lines = ReadCalibrationLines(path);
        result.status = lines ? LoadStatus::Loaded : LoadStatus::Unreadable;
    }
    CurveRebuild rebuild = RebuildCurves(lines.value_or(QStringList()));
    result.skipped_lines = rebuild.skipped_lines;
    Apply(order, std::move(rebuild));
    return result;
}

ImportResult CalibrationData::Import(model::TVersuchskopfDaten& order, const QString& path) {
    ImportResult result;
    // With no loaded test, NoOrder is returned and nothing changes.
    if (order.auftragkey == 0) return result;
    const std::optional<QStringList> lines = ReadCalibrationLines(path);
    if (!lines) {
        result.status = ImportStatus::Unreadable;
        return result;
    }
    CurveRebuild rebuild = RebuildCurves(*lines);
    result.skipped_lines = rebuild.skipped_lines;
    // Checked before Apply, so a file without one usable point leaves the list, curves and flag as
    // they were.
    if (rebuild.lines.isEmpty()) {
        result.status = ImportStatus::NoPoints;
        return result;
    }
    Apply(order, std::move(rebuild));
    result.status = ImportStatus::Imported;
    result.saved = Save(order);
    return result;
}

void CalibrationData::BeginRun(model::TVersuchskopfDaten& order) {
    Clear(order);
}

void CalibrationData::Clear(model::TVersuchskopfDaten& order) {
    lines_.clear();
    ClearCurves(order.eichkurven);
    order.eichdaten_vorhanden = false;
}

AddResult CalibrationData::AddMeasuredPoints(model::TVersuchskopfDaten& order,
                                             const MeasuredPoints& points) {
    AddResult result;
    for (int position = 1; position <= model::kPositionCount; ++position) {
        const size_t at = model::PositionIndex(position);
        const MeasuredPair& pair = points.pairs[at];
        // A pair with a zero temperature or voltage is no new point and counts neither as added
        // nor as refused.
        if (!pair.IsPoint()) continue;
        // The curve keeps the voltage as measured; the list keeps whole mV.
        if (!InsertPoint(order.eichkurven[at], pair.temperature, pair.voltage)) {
            ++result.refused;
            continue;
        }
        lines_.append(CalibrationLine({position, pair.temperature, pair.voltage}));
        ++result.added;
    }
    // When nothing was added, nothing is written and saved stays empty, and a finished run does
    // not set the flag either.
    if (result.added == 0) return result;
    result.saved = Save(order);
    if (points.run_finished) {
        // Set directly here, not through IsCalibrationReady as a load does.
        order.eichdaten_vorhanden = true;
        result.run_completed = true;
    }
    return result;
}

SaveResult CalibrationData::Save(const model::TVersuchskopfDaten& order) const {
    const QString path = FilePath(order);
    if (path.isEmpty()) return SaveResult::NoTestNumber;
    return WriteCalibrationLines(path, lines_) ? SaveResult::Saved : SaveResult::Failed;
}

} // namespace prx::charts
