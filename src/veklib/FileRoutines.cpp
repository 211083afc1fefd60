/*
 * Provides attribute masks for operator notes, deletion with one permission-clearing retry, and a
 * chunked copy. DeleteFileRetry and CopyFileLz expand variable placeholders first and work only on
 * the expanded path. FileAttributeMask supplies the attribute text of the delete notes.
 */
#include "veklib/FileRoutines.h"

#include "veklib/OperatorDialogs.h"
#include "veklib/TextToolkit.h"
#include "veklib/VariableTable.h"

#include <QFile>
#include <QFileInfo>

namespace prx::veklib {

namespace {

constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kHidden = 0x02;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::uint16_t kNormal = 0x80;
constexpr std::uint16_t kNoFile = 0xFFFF;
constexpr qint64 kCopyChunk = 64 * 1024;

const QString kBr = QStringLiteral("<BR>");

void ShowDeleteNote(const QString& text) {
    Dialogs().ShowNote(QStringLiteral("Hinweis"), text);
}

} // namespace

std::uint16_t FileAttributeMask(const QString& path) {
    const QFileInfo info(path);
    // A symbolic link whose target is missing reports exists() as false but is still an entry, so
    // it gets a mask rather than kNoFile.
    if (!info.exists() && !info.isSymLink()) return kNoFile;
    std::uint16_t mask = 0;
    if (!info.permissions().testFlag(QFileDevice::WriteOwner)) mask |= kReadOnly;
    if (info.fileName().startsWith(u'.')) mask |= kHidden;
    if (info.isDir()) mask |= kDirectory;
    // kNormal stands only for "none of the other marks": a writable plain file gives 0x80, and a
    // read-only hidden folder gives 0x13.
    return mask == 0 ? kNormal : mask;
}

bool DeleteFileRetry(const QString& path) {
    const QString file = ExpandVariables(path);
    if (QFile::remove(file)) return true;

    ShowDeleteNote(file + kBr + QStringLiteral("konnte nicht gelöscht werden:(V1)") + kBr +
                   QStringLiteral("Attributs: ") + BitMaskText(FileAttributeMask(file)));
    // Read-only is the one mark that can be taken off here; hidden is part of the name.
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
    if (QFile::remove(file)) return true;

    ShowDeleteNote(file + kBr + QStringLiteral("konnte nicht gelöscht werden(V2):") + kBr +
                   QStringLiteral("Attributs: ") + BitMaskText(FileAttributeMask(file)));
    // After the second failure, the V2 and V3 notes are shown one after the other before false is
    // returned.
    ShowDeleteNote(file + kBr + QStringLiteral("konnte nicht gelöscht werden(V3)"));
    return false;
}

bool CopyFileLz(const QString& source, const QString& destination) {
    QFile in(ExpandVariables(source));
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QString target = ExpandVariables(destination);
    // Opening the destination empties it; when it is the source itself that would
    // destroy the file instead of copying it.
    const QString canonical_source = QFileInfo(in.fileName()).canonicalFilePath();
    // The source opened, so its canonical path is non-empty. A destination that does not exist yet
    // has an empty canonical path and cannot match. Copying a file onto itself counts as success.
    if (canonical_source == QFileInfo(target).canonicalFilePath()) return true;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kCopyChunk);
        // An empty chunk alone is not an error; only a set error state ends the copy with false.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return false;
        if (out.write(chunk) != chunk.size()) return false;
    }
    return in.error() == QFileDevice::NoError && out.flush();
}

} // namespace prx::veklib
