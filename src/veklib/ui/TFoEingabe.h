#pragma once
// The modal question and note dialog. AskQuestion asks the operator a yes/no question
// ("Frage", "&Ja" / "&Nein"); ShowNote shows a note that must be acknowledged ("Hinweis",
// "&Weiter"). Both stay on top of every window, write what they ask to the log
// (category "DLG") and wait in the dialog's own modal loop, so controller replies and
// timers keep running meanwhile. Main thread only.

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;

namespace prx::veklib::ui {

class TFoEingabe : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Question, Note };

    static constexpr QSize kInitialClientSize{472, 154};

    // The dialog of one call; `text` may hold CR LF pairs for line breaks.
    TFoEingabe(Kind kind, const QString& caption, const QString& text, QWidget* parent = nullptr);
    ~TFoEingabe() override;

    // The dialog while one is open, so the message window can keep it in front.
    static TFoEingabe* Current();

    // A place for the dialog's top left corner; (0, 0) centres it on the screen.
    void SetExplicitPosition(const QPoint& top_left) { explicit_position_ = top_left; }

    // The label text as markup, every line break written "<BR>".
    QString Markup() const { return markup_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FitToText();
    void PlaceOnScreen();

    Kind kind_;
    QString markup_;
    QLabel* label_ = nullptr;
    QPushButton* ok_button_ = nullptr;
    QPushButton* esc_button_ = nullptr;
    QPoint explicit_position_;
    bool fitted_ = false;
};

// Shows the question modally; true when the operator answered "&Ja" (Enter), false for
// "&Nein" (Esc).
bool AskQuestion(const QString& text);
// Shows the note modally with the caption "Hinweis" and returns when "&Weiter" is pressed.
void ShowNote(const QString& text);
// The same with another caption.
void ShowNote(const QString& caption, const QString& text);

} // namespace prx::veklib::ui
