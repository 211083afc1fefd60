/*
 * Applies an update file's lines to a settings file and archives the update file. ApplyUpdateLines
 * passes each line to ApplyUpdateLine. That function drops comments, hands the three directives to
 * their helpers, and otherwise either changes the current section or writes a key=value pair into
 * it; the current section is the only state kept from line to line. ArchiveUpdateFile works on the
 * file itself and removes it only after the copy succeeds.
 */
#include "veklib/UpdateIni.h"

#include "veklib/FileRoutines.h"
#include "veklib/TextToolkit.h"

#include <QDir>
#include <QFileInfo>

namespace prx::veklib {

namespace {

constexpr int kLastArchiveNumber = 999; // three digits in the archive name

// The text after a directive word and the one character that separates it.
QString DirectiveArgument(const QString& line, QStringView directive) {
    // Skips the directive word plus one more character, whatever that character is: for "DEL_KEY
    // Main, Port" the argument is "Main, Port".
    return line.mid(directive.size() + 1).trimmed();
}

void DeleteSectionDirective(IniFile& settings, const QString& argument) {
    if (!argument.isEmpty()) settings.EraseSection(argument);
}

void DeleteKeyDirective(IniFile& settings, const QString& argument) {
    const qsizetype comma = argument.indexOf(u',');
    // With no comma, or a comma first (an empty section name), the settings stay unchanged.
    if (comma < 1) return;
    settings.DeleteKey(argument.first(comma).trimmed(), argument.sliced(comma + 1).trimmed());
}

void RenameKeyDirective(IniFile& settings, const QString& argument) {
    qsizetype comma = argument.indexOf(u',');
    if (comma < 1) return;
    const QString section = argument.first(comma).trimmed();
    const QString rest = argument.sliced(comma + 1).trimmed();
    comma = rest.indexOf(u',');
    if (comma < 1) return;
    const QString old_key = rest.first(comma).trimmed();
    const QString new_key = rest.sliced(comma + 1).trimmed();
    const std::optional<QString> value = settings.Value(section, old_key);
    // Renaming a key that is no longer there must not blank a value that already stands
    // under the new name (an update applied a second time, or on a station that has the
    // new key already).
    if (!value && settings.Value(section, new_key)) return;
    // When both the old and the new key are missing, the new key is written with an empty value.
    settings.DeleteKey(section, old_key);
    settings.WriteString(section, new_key, value.value_or(QString()));
}

void ApplyUpdateLine(IniFile& settings, const QString& raw_line, QString& current_section) {
    QString line = raw_line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(QStringLiteral("//"))) return;
    const qsizetype comment = line.indexOf(QStringLiteral("//"));
    // A "//" at the start was already handled as a whole-line comment; here it cuts off the rest
    // of the line.
    if (comment > 0) line.truncate(comment);

    static constexpr QStringView kDelSection = u"DEL_SECTION";
    static constexpr QStringView kDelKey = u"DEL_KEY";
    static constexpr QStringView kRenKey = u"REN_KEY";
    if (line.startsWith(kDelSection, Qt::CaseInsensitive)) {
        DeleteSectionDirective(settings, DirectiveArgument(line, kDelSection));
        return;
    }
    if (line.startsWith(kDelKey, Qt::CaseInsensitive)) {
        DeleteKeyDirective(settings, DirectiveArgument(line, kDelKey));
        return;
    }
    if (line.startsWith(kRenKey, Qt::CaseInsensitive)) {
        RenameKeyDirective(settings, DirectiveArgument(line, kRenKey));
        return;
    }
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        // Text after "]" is ignored; without a "]" the section becomes empty, so the following
        // key=value lines are dropped until the next valid header.
        current_section = close < 0 ? QString() : line.mid(1, close - 1);
        return;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Lines without "=", or with "=" first, are ignored, as is any pair before the first section
    // header.
    if (eq < 1 || current_section.isEmpty()) return;
    settings.WriteString(current_section, line.first(eq), line.sliced(eq + 1));
}

} // namespace

void ApplyUpdateLines(IniFile& settings, const QStringList& lines) {
    QString current_section;
    for (const QString& line : lines)
        ApplyUpdateLine(settings, line, current_section);
}

UpdateArchiveResult ArchiveUpdateFile(const QString& update_file, const QString& archive_folder) {
    UpdateArchiveResult result;
    if (!QDir().mkpath(archive_folder)) return result;
    const QDir folder(archive_folder);
    // The first free number wins: with Update_001 and Update_002 present, the copy goes to
    // Update_003.INI. When all 999 exist, nothing is copied or removed and the result stays empty.
    for (int n = 1; n <= kLastArchiveNumber; ++n) {
        const QString name =
            folder.filePath(QStringLiteral("Update_") + ZeroPad(n, 3) + QStringLiteral(".INI"));
        if (QFileInfo::exists(name)) continue;
        // A failed copy returns with an empty archive name and leaves the update file where it is.
        if (!CopyFileLz(update_file, name)) return result;
        result.archive_file = name;
        result.removed = DeleteFileRetry(update_file);
        return result;
    }
    return result;
}

} // namespace prx::veklib
