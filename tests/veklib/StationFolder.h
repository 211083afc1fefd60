#pragma once
// A station installed in a temporary folder: <tmp>/veksoft/station is the program folder
// with its Config/MERIDANT.INI, <tmp>/locks holds the single-instance lock. The common
// library is reset before and after, and the operator's answers come from a script.

#include "veklib/LibraryStartup.h"
#include "veklib/OperatorDialogs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Failure messages show texts as texts, not as bytes.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace prx::veklib::test {

// Records what the library told the operator and answers from the script.
class ScriptedDialogs : public OperatorDialogs {
public:
    void ShowStartupError(const QString& text) override { startup_errors.append(text); }
    AbortIgnoreChoice AskAbortIgnore(const QString& text) override {
        questions.append(text);
        return answer;
    }
    void ShowNote(const QString& caption, const QString& text) override {
        notes.append(caption + QStringLiteral(": ") + text);
    }
    void ShowInfoBox(const QString& text) override { info_boxes.append(text); }
    bool AskYesNo(const QString& text) override {
        yes_no_questions.append(text);
        return yes;
    }

    AbortIgnoreChoice answer = AbortIgnoreChoice::Ignore;
    QStringList startup_errors;
    QStringList questions;
    QStringList notes;
    QStringList info_boxes;
    bool yes = false;
    QStringList yes_no_questions;
};

class StationFolder {
public:
    explicit StationFolder(const QString& station_name = QStringLiteral("station"));
    ~StationFolder();
    StationFolder(const StationFolder&) = delete;
    StationFolder& operator=(const StationFolder&) = delete;

    QString Root() const { return root_.path(); }
    QString AppFolder() const { return app_folder_; }
    QString ConfigFolder() const { return app_folder_ + QStringLiteral("/Config"); }
    QString IniPath() const { return ConfigFolder() + QStringLiteral("/MERIDANT.INI"); }
    QString LockFolder() const { return root_.path() + QStringLiteral("/locks"); }

    // Writes Config/MERIDANT.INI (Windows-1252, the text as given).
    void WriteIni(const QString& text) const;
    QString ReadIni() const;

    StartupOptions Options(const QStringList& parameters = {}) const;
    StartupResult Start(const QStringList& parameters = {});

    ScriptedDialogs dialogs;

private:
    QTemporaryDir root_;
    QString app_folder_;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// The file's text (Windows-1252) split at CRLF, without the empty rest after the last one.
QStringList ReadLines(const QString& path);

} // namespace prx::veklib::test
