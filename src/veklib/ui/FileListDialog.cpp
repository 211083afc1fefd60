/*
 * A modal dialog that edits an ordered list of file names. Add asks the caller's picker for files
 * and suggests a numbered successor of the last entry; Remove, Up and Down act on the current row.
 * UpdateButtons keeps the buttons in step with the current row and runs after each change or
 * through currentRowChanged. Choose builds the dialog, runs it and returns the list only when OK
 * is pressed.
 */
#include "veklib/ui/FileListDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

namespace prx::veklib::ui {

namespace {

QPushButton* MakeButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

FileListDialog::FileListDialog(const QString& title, const QStringList& initial, Picker picker,
                               QWidget* parent)
    : QDialog(parent), picker_(std::move(picker)) {
    setWindowTitle(title);
    auto* grid = new QGridLayout(this);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("ListeDateien"));
    list_->addItems(initial);
    list_->setMinimumWidth(420);
    grid->addWidget(list_, 0, 0, 5, 1);

    auto* add = MakeButton(QStringLiteral("Hinzufügen…"), "BtnHinzufuegen");
    remove_ = MakeButton(QStringLiteral("Entfernen"), "BtnEntfernen");
    up_ = MakeButton(QStringLiteral("Nach oben"), "BtnNachOben");
    down_ = MakeButton(QStringLiteral("Nach unten"), "BtnNachUnten");
    grid->addWidget(add, 0, 1);
    grid->addWidget(remove_, 1, 1);
    grid->addWidget(up_, 2, 1);
    grid->addWidget(down_, 3, 1);
    // The stretch row below the buttons keeps them together at the top.
    grid->setRowStretch(4, 1);

    ok_ = MakeButton(QStringLiteral("OK"), "BtnOK");
    ok_->setDefault(true);
    auto* cancel = MakeButton(QStringLiteral("Abbrechen"), "BtnAbbrechen");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(add, &QPushButton::clicked, this, &FileListDialog::Add);
    connect(remove_, &QPushButton::clicked, this, &FileListDialog::RemoveCurrent);
    connect(up_, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // The last entry starts selected, so Up and Remove act on it at once.
    if (list_->count() > 0) list_->setCurrentRow(list_->count() - 1);
    UpdateButtons();
}

QStringList FileListDialog::Files() const {
    QStringList files;
    for (int i = 0; i < list_->count(); ++i)
        files << list_->item(i)->text();
    return files;
}

QString FileListDialog::NextFileName(const QString& last) {
    if (last.isEmpty()) return last;
    const QFileInfo info(last);
    const QString suffix = info.suffix();
    QString stem = info.completeBaseName();
    int number = 2;
    // The greedy first group takes everything before the last "_digits", so "Log_1_4" keeps the
    // stem "Log_1" and becomes "Log_1_5".
    static const QRegularExpression kNumbered(QStringLiteral("^(.*)_(\\d+)$"));
    const QRegularExpressionMatch match = kNumbered.match(stem);
    if (match.hasMatch()) {
        stem = match.captured(1);
        number = match.captured(2).toInt() + 1;
    }
    const QString name =
        stem + u'_' + QString::number(number) + (suffix.isEmpty() ? QString() : u'.' + suffix);
    // A bare "Log.csv" gives "Log_2.csv", "Data/Log_2.csv" becomes "Data/Log_3.csv", and a leading
    // "./" keeps its folder part.
    return info.path() == QStringLiteral(".") && !last.startsWith(QStringLiteral("./"))
               ? name
               : info.dir().filePath(name);
}

void FileListDialog::Add() {
    if (!picker_) return;
    // With an empty list, value() yields an empty name, so the picker gets an empty suggestion.
    const QStringList files = picker_(NextFileName(Files().value(Files().size() - 1)));
    for (const QString& file : files) {
        // A file listed twice would be written twice by the same action.
        if (!file.isEmpty() && !Files().contains(file)) list_->addItem(file);
    }
    // After adding, the last row becomes current, even when every picked file was skipped.
    list_->setCurrentRow(list_->count() - 1);
    UpdateButtons();
}

void FileListDialog::RemoveCurrent() {
    // Remove is enabled only while there is a current row, so takeItem gets a valid row here.
    delete list_->takeItem(list_->currentRow());
    UpdateButtons();
}

void FileListDialog::MoveCurrent(int by) {
    const int row = list_->currentRow();
    const int target = row + by;
    if (row < 0 || target < 0 || target >= list_->count()) return;
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(target, item);
    // Selecting the target row emits currentRowChanged, which updates the buttons.
    list_->setCurrentRow(target);
}

void FileListDialog::UpdateButtons() {
    const int row = list_->currentRow();
    remove_->setEnabled(row >= 0);
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row + 1 < list_->count());
    // OK is enabled only while the list holds at least one file.
    ok_->setEnabled(list_->count() > 0);
}

QStringList FileListDialog::Choose(const QString& title, const QStringList& initial, Picker picker,
                                   QWidget* parent) {
    FileListDialog dialog(title, initial, std::move(picker), parent);
    // Cancelling, or closing the window, gives an empty list.
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.Files();
}

} // namespace prx::veklib::ui
