/*
 * Reads and writes a test's calibration file as a list of lines, converts between Windows-1252
 * bytes and text, and derives the file name from the test number.
 */
#include "charts/CalibrationFile.h"

#include "veklib/Codepage.h"
#include "veklib/TextToolkit.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

namespace prx::charts {

QString CalibrationFilePath(const QString& data_folder, const QString& test_number) {
    const QString name = veklib::ToIdentifier(test_number.trimmed());
    if (name.isEmpty()) return QString();
    return data_folder + u'/' + name + QStringLiteral("_Eichdaten.csv");
}

std::optional<QStringList> ReadCalibrationLines(const QString& path) {
    QFile file(path);
    // Failing to open or to read gives no list, which callers report as unreadable.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);

    QString text = veklib::FromWin1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines;
    // Kept lines are not trimmed; only lines of blanks are dropped.
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty()) lines.append(line);
    return lines;
}

bool WriteCalibrationLines(const QString& path, const QStringList& lines) {
    // QSaveFile writes to a temporary file: commit replaces the target, and cancelWriting leaves
    // the old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += veklib::ToWin1252(line);
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace prx::charts
