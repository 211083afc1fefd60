#pragma once
// A list of files in the order the operator gives them, for an action that spreads over
// several files: a backup into several backup files, a restore into several database
// files. Files are added one or more at a time through `Picker` (the window's file
// dialog; tests pass their own), removed and moved up or down; "OK" needs at least one.

#include <QDialog>
#include <QStringList>
#include <functional>

class QListWidget;
class QPushButton;

namespace prx::veklib::ui {

class FileListDialog : public QDialog {
public:
    // Asked for files to add, starting at `proposed`; empty when cancelled.
    using Picker = std::function<QStringList(const QString& proposed)>;

    FileListDialog(const QString& title, const QStringList& initial, Picker picker,
                   QWidget* parent = nullptr);

    QStringList Files() const;
    // The name proposed for the next file: the last one with "_2", "_3" … before its
    // extension ("db.fbk" → "db_2.fbk", "db_2.fbk" → "db_3.fbk").
    static QString NextFileName(const QString& last);

    // Asks for the files; empty when cancelled.
    static QStringList Choose(const QString& title, const QStringList& initial, Picker picker,
                              QWidget* parent);

private:
    void Add();
    void RemoveCurrent();
    void MoveCurrent(int by);
    void UpdateButtons();

    Picker picker_;
    QListWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace prx::veklib::ui
