#pragma once
// The calibration data of the current test: its calibration list (one line per measured
// point, in the order the bench delivered them), the curves built from it in the order
// record, and its calibration file. The list is what lasts: it is written to the file
// after every reply that brought points and after an import, and the curves are rebuilt
// from it whenever the test is loaded.
//
// Lines that give no usable point — unreadable, a position outside 1 to 36, or a 51st
// point for one position — are skipped; the other lines are kept, and the caller tells
// the operator how many were skipped (SkippedLinesText). Skipped lines also leave the
// list, so the test's file holds exactly the points its curves show.
//
// Saving the order and showing it again after a load, an import or a finished run is the
// caller's part; these operations only change the order record's curves and flag.

#include "charts/CalibrationReply.h"
#include "model/TVersuchskopfDaten.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace prx::charts {

struct CurveRebuild {
    model::PerPosition<model::TEichkurve> curves{};
    QStringList lines;     // the lines that gave a point, in their order
    int skipped_lines = 0; // lines that gave none
};
CurveRebuild RebuildCurves(const QStringList& lines);

// The operator's note about skipped lines; empty when none were skipped.
QString SkippedLinesText(int skipped_lines);
// The operator's note about a file that cannot be read.
QString UnreadableFileText(const QString& path);

enum class SaveResult {
    Saved,
    NoTestNumber, // the test number gives no file name: the points stay in memory only
    Failed,
};

enum class LoadStatus {
    Loaded,
    NoFile,     // not an error: the test has no calibration yet
    Unreadable, // the file exists but cannot be read; the test shows no curves
};
struct LoadResult {
    LoadStatus status = LoadStatus::NoFile;
    int skipped_lines = 0;
};

enum class ImportStatus {
    Imported,
    NoOrder,    // no test loaded: nothing to import into
    Unreadable, // the chosen file cannot be read; nothing changed
    NoPoints,   // not one line gave a point; the existing data stay as they are
};
struct ImportResult {
    ImportStatus status = ImportStatus::NoOrder;
    int skipped_lines = 0;
    SaveResult saved = SaveResult::Failed; // the test's own file, after an import
};

struct AddResult {
    int added = 0;   // points inserted into their curves and appended to the list
    int refused = 0; // points for a position that already had 50
    // Whether the list was written (only when points were added).
    std::optional<SaveResult> saved;
    // The run has finished and brought points: calibration data are now present, and the
    // caller saves and shows the order.
    bool run_completed = false;
};

class CalibrationData {
public:
    // `data_folder`: where the tests' calibration files live (the common data folder).
    explicit CalibrationData(QString data_folder);

    const QString& DataFolder() const { return data_folder_; }
    const QStringList& Lines() const { return lines_; }
    // The order's calibration file; empty when its test number gives no file name.
    QString FilePath(const model::TVersuchskopfDaten& order) const;

    // A test was selected or created: its file (if any) becomes the list, the curves are
    // rebuilt and the calibration-data flag tells whether the curves can run a test.
    LoadResult Load(model::TVersuchskopfDaten& order);
    // The chosen file replaces the list and the curves, the flag is recomputed, and the
    // list is saved as the test's own file — named after the test, never after the
    // imported file.
    ImportResult Import(model::TVersuchskopfDaten& order, const QString& path);
    // A calibration run starts: no points, no list, no calibration data.
    void BeginRun(model::TVersuchskopfDaten& order);
    // Another test is being loaded: nothing of the old test's calibration stays.
    void Clear(model::TVersuchskopfDaten& order);
    // The points of one calibration reply.
    AddResult AddMeasuredPoints(model::TVersuchskopfDaten& order, const MeasuredPoints& points);
    SaveResult Save(const model::TVersuchskopfDaten& order) const;

private:
    void Apply(model::TVersuchskopfDaten& order, CurveRebuild rebuild);

    QString data_folder_;
    QStringList lines_;
};

} // namespace prx::charts
