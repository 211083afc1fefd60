/*
 * Holds the settings as a vector of sections, each keeping its lines exactly as they will be
 * written. FromText and LoadFile build it. The key methods find a line with FindKeyLine, which
 * looks only at the text before the first "=". Lines, ToText and SaveFile produce the file again,
 * and every lookup goes through FindSection, which returns the first section whose name matches in
 * any letter case.
 */
#include "veklib/IniFile.h"

#include "veklib/Codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace prx::veklib {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The key of a line is the text before its first "="; a line without "=" has none.
bool LineHasKey(const QString& line, const QString& key) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    // The key part is compared untrimmed. Loaded lines were trimmed around "=", but WriteString
    // writes the key exactly as passed.
    return QStringView(line).first(eq).compare(key, Qt::CaseInsensitive) == 0;
}

// Index of the first line with the key, or -1; a duplicate key further down is never found.
qsizetype FindKeyLine(const QStringList& lines, const QString& key) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (LineHasKey(lines[i], key)) return i;
    }
    return -1;
}

} // namespace

IniFile IniFile::FromText(const QString& text) {
    IniFile ini;
    // Points into sections_, which AddSection may reallocate. It stays usable because it is
    // fetched afresh at every header and no other section is added before the next header.
    Section* current = nullptr;
    const QStringList raw_lines = text.split(u'\n');
    for (const QString& raw : raw_lines) {
        // Trimming also drops the "\r" of CRLF line ends, so splitting on "\n" reads both kinds of
        // file.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A section that appears twice is merged into its first appearance: lookups
            // find the first one, and a key of the second must not vanish from view.
            current = ini.FindSection(name);
            if (current == nullptr) current = &ini.AddSection(name);
            continue;
        }
        if (current == nullptr) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            current->lines.append(line);
        } else {
            // Spaces around "=" are removed: " Port = 5 " is kept as "Port=5".
            current->lines.append(line.first(eq).trimmed() + u'=' + line.sliced(eq + 1).trimmed());
        }
    }
    return ini;
}

std::optional<IniFile> IniFile::LoadFile(const QString& path) {
    const QFileInfo info(path);
    // A missing file is not an error; a folder at the path, or a file that cannot be opened, is.
    if (!info.exists()) return IniFile();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // Written back in Windows-1252; read also when an editor saved it as UTF-8.
    return FromText(FromTextFileBytes(bytes));
}

QStringList IniFile::Lines() const {
    QStringList lines;
    for (const Section& section : sections_) {
        lines.append(u'[' + section.name + u']');
        lines.append(section.lines);
        lines.append(QString());
    }
    return lines;
}

QString IniFile::ToText() const {
    QString text;
    for (const QString& line : Lines())
        text += line + kCrLf;
    return text;
}

bool IniFile::SaveFile(const QString& path) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so
    // cancelWriting leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = ToWin1252(ToText());
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (s == nullptr) return std::nullopt;
    const qsizetype i = FindKeyLine(s->lines, key);
    if (i < 0) return std::nullopt;
    const QString& line = s->lines[i];
    // Returns everything after the first "=", untrimmed: "Port=5=6" gives "5=6".
    return line.sliced(line.indexOf(u'=') + 1);
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& default_value) const {
    // The default applies only when the section or key is missing; a key with an empty value gives
    // the empty text.
    return Value(section, key).value_or(default_value);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (s == nullptr) s = &AddSection(section);
    const QString line = key + u'=' + value;
    const qsizetype i = FindKeyLine(s->lines, key);
    // Only the first line with the key is replaced, in place, so the file order is kept. A new key
    // goes to the end of the section.
    if (i >= 0)
        s->lines[i] = line;
    else
        s->lines.append(line);
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    Section* s = FindSection(section);
    if (s == nullptr) return;
    const qsizetype i = FindKeyLine(s->lines, key);
    // Removes only the first line with that key.
    if (i >= 0) s->lines.removeAt(i);
}

bool IniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

void IniFile::EraseSection(const QString& section) {
    std::erase_if(sections_, [&](const Section& s) {
        return s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

QStringList IniFile::SectionNames() const {
    QStringList names;
    for (const Section& s : sections_)
        names.append(s.name);
    return names;
}

QStringList IniFile::SectionLines(const QString& section) const {
    const Section* s = FindSection(section);
    return s != nullptr ? s->lines : QStringList();
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    for (const Section& s : sections_) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    // Delegates to the const lookup; the cast only takes back the const that the delegation added
    // to this non-const object.
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

IniFile::Section& IniFile::AddSection(const QString& name) {
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

} // namespace prx::veklib
