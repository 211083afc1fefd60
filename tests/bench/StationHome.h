#pragma once
// A station installed in a temporary folder with its own Config/MERIDANT.INI, started
// through the common library's real start-up; the library is reset before and after.

#include <QString>
#include <QTemporaryDir>

namespace prx::test {

class StationHome {
public:
    StationHome();
    ~StationHome();
    StationHome(const StationHome&) = delete;
    StationHome& operator=(const StationHome&) = delete;

    QString Root() const { return root_.path(); }
    QString AppFolder() const { return root_.path() + QStringLiteral("/veksoft/station"); }
    QString IniPath() const { return AppFolder() + QStringLiteral("/Config/MERIDANT.INI"); }

    void WriteIni(const QString& text) const; // Windows-1252, as given
    QString ReadIni() const;
    // Runs the library start-up; false when it refused.
    bool Start() const;

private:
    QTemporaryDir root_;
};

QByteArray ReadFileBytes(const QString& path);

} // namespace prx::test
