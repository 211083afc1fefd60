#pragma once
// The start confirmation shown before a recording starts without limit monitoring: a
// borderless red window the operator cannot overlook, asking whether to go on. "Nein" is
// the default, so Enter or Esc never start an unmonitored test by accident.
// Placement: section Startdialog, key Automatik (read once when the window is created).

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace prx::store::ui {

class TFoVersuchsstart : public QDialog {
    Q_OBJECT
public:
    explicit TFoVersuchsstart(QWidget* parent = nullptr);

    // Shows the window with the heading "Versuch     " + `text`; true only for "Ja".
    bool ConfirmUnmonitoredStart(const QString& text);

    bool Automatic() const { return automatic_; }
    QLabel* Heading() const { return heading_; }
    QPushButton* YesButton() const { return yes_button_; }
    QPushButton* NoButton() const { return no_button_; }
    QFrame* ClientArea() const { return client_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceContents();

    bool automatic_ = false;
    QFrame* client_ = nullptr;
    QLabel* heading_ = nullptr;
    QPushButton* yes_button_ = nullptr;
    QPushButton* no_button_ = nullptr;
};

} // namespace prx::store::ui
