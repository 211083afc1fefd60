/*
 * Builds series titles from a table entry's title and a number: positions are padded to two
 * digits, string numbers are not.
 */
#include "charts/ChartSeriesTable.h"

namespace prx::charts {

QString DeviceSeriesTitle(const DeviceSeriesKind& kind, int position) {
    return QString::fromUtf16(kind.title) +
           QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

QString StringSeriesTitle(const StringSeriesKind& kind, int string) {
    return QString::fromUtf16(kind.title) + QString::number(string);
}

// Position 3 gives "mV/°C_03".
QString CalibrationSeriesTitle(int position) {
    return QString::fromUtf16(kCalibrationTitle) +
           QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0'));
}

} // namespace prx::charts
