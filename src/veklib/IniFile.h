#pragma once
// The settings file held in memory as a whole: sections in file order, each an ordered
// list of lines "key=value". Section and key lookup ignores letter case; a value is the
// text after the first "=" of its line. Loading trims every line, skips empty lines and
// ";" comments, drops lines before the first section header, and keeps a line without
// "=" as it stands. Writing a key replaces its line in place or appends it to the
// section; a new section goes to the end. The file text is Windows-1252 with CRLF line
// ends, so a file copied from an existing station reads back unchanged (LF-only files
// are read as well).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace prx::veklib {

class IniFile {
public:
    // Builds the in-memory copy from file text with the loading rules above.
    static IniFile FromText(const QString& text);
    // Reads `path`. A missing file gives empty settings (the first write creates it);
    // nullopt when the file exists but cannot be read.
    static std::optional<IniFile> LoadFile(const QString& path);

    // The whole file: per section "[name]", its lines, an empty line; CRLF line ends.
    QString ToText() const;
    // The same as lines, without line ends.
    QStringList Lines() const;
    // Rewrites `path` completely (atomically: a failed write leaves the old file).
    bool SaveFile(const QString& path) const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key,
                       const QString& default_value) const;
    void WriteString(const QString& section, const QString& key, const QString& value);
    void DeleteKey(const QString& section, const QString& key);

    bool SectionExists(const QString& section) const;
    void EraseSection(const QString& section);
    QStringList SectionNames() const;
    // The lines of a section as they stand ("key=value" and lines without "=").
    QStringList SectionLines(const QString& section) const;

private:
    struct Section {
        QString name;
        QStringList lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& AddSection(const QString& name);

    std::vector<Section> sections_;
};

} // namespace prx::veklib
