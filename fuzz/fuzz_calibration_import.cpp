// A calibration file chosen for import (any file an operator points at): the import must
// never crash, only take lines that are points, and the test's own file it writes must
// give the same points when loaded again.

#include "FuzzCheck.h"
#include "charts/CalibrationData.h"
#include "charts/CalibrationLine.h"
#include "model/TVersuchskopfDaten.h"

#include <QFile>
#include <QTemporaryDir>

using namespace prx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    fuzz::Check(folder.isValid(), "temporary folder");
    const QString import_path = folder.filePath(QStringLiteral("import.csv"));
    {
        QFile file(import_path);
        fuzz::Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "write import file");
        file.write(fuzz::Bytes(data, size));
    }

    model::TVersuchskopfDaten order;
    order.auftragkey = 1;
    order.versuchsnr = QStringLiteral("V-4711");
    charts::CalibrationData calibration(folder.path());
    const charts::ImportResult result = calibration.Import(order, import_path);
    if (result.status != charts::ImportStatus::Imported) return 0;

    for (const QString& line : calibration.Lines()) {
        const std::optional<charts::CalibrationPoint> point = charts::ParseCalibrationLine(line);
        fuzz::Check(point.has_value(), "the list holds only points");
        fuzz::Check(point->position >= 1 && point->position <= model::kPositionCount,
                    "point position");
        fuzz::CheckFinite(point->temperature, "point temperature");
        fuzz::CheckFinite(point->voltage, "point voltage");
    }

    model::TVersuchskopfDaten reloaded = order;
    charts::CalibrationData again(folder.path());
    again.Load(reloaded);
    fuzz::Check(again.Lines() == calibration.Lines(), "saved list loads as imported");
    return 0;
}
