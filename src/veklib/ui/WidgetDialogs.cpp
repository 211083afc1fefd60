/*
 * Shows modal message boxes for the common operator dialogs. Every box is a local QMessageBox set
 * up by PrepareBox, and exec blocks until the box is closed. The question methods turn the clicked
 * button into their result. ShowNote hands over to ui::ShowNote.
 */
#include "veklib/ui/WidgetDialogs.h"

#include "veklib/ui/TFoEingabe.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace prx::veklib::ui {

namespace {

// Plain text: the texts carry file names, which must never be read as formatting.
void PrepareBox(QMessageBox& box, QMessageBox::Icon icon, const QString& text) {
    // Each box carries the application's display name as its title.
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void ShowOkBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box;
    PrepareBox(box, icon, text);
    // The object name lets the button be found by name.
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole)
        ->setObjectName(QStringLiteral("OK"));
    box.exec();
}

} // namespace

void WidgetDialogs::ShowStartupError(const QString& text) {
    ShowOkBox(QMessageBox::Critical, text);
}

AbortIgnoreChoice WidgetDialogs::AskAbortIgnore(const QString& text) {
    QMessageBox box;
    PrepareBox(box, QMessageBox::Warning, text);
    QPushButton* abort = box.addButton(QStringLiteral("&Abbrechen"), QMessageBox::RejectRole);
    abort->setObjectName(QStringLiteral("Abort"));
    QPushButton* ignore = box.addButton(QStringLiteral("&Ignorieren"), QMessageBox::AcceptRole);
    ignore->setObjectName(QStringLiteral("Ignore"));
    // Going on by accident could run the station without its settings; closing the box
    // any other way aborts.
    box.setDefaultButton(abort);
    box.setEscapeButton(abort);
    box.exec();
    // clickedButton is compared with Ignore only, so Abort and every other way of closing return
    // Abort.
    return box.clickedButton() == ignore ? AbortIgnoreChoice::Ignore : AbortIgnoreChoice::Abort;
}

void WidgetDialogs::ShowNote(const QString& caption, const QString& text) {
    ui::ShowNote(caption, text);
}

void WidgetDialogs::ShowInfoBox(const QString& text) {
    ShowOkBox(QMessageBox::Information, text);
}

bool WidgetDialogs::AskYesNo(const QString& text) {
    QMessageBox box;
    PrepareBox(box, QMessageBox::Question, text);
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    yes->setObjectName(QStringLiteral("Yes"));
    QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
    no->setObjectName(QStringLiteral("No"));
    // Enter and Escape both answer No; only clicking Yes returns true.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace prx::veklib::ui
