#pragma once
// What the order's number fields share: a number shown with its unit while the operator is
// elsewhere and as a plain number while the operator types; the typed text is taken when
// the operator leaves the field or presses Enter (Commit), and the field is as wide as the
// widest text it has to show.

#include <QLineEdit>

namespace prx::store::ui {

class TypedNumberEdit : public QLineEdit {
public:
    explicit TypedNumberEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The text shown while the operator is elsewhere, e.g. "0,6 s".
    virtual QString DisplayText() const = 0;

protected:
    // The text shown while the operator types.
    virtual QString EditText() const = 0;
    // Takes what the operator typed; a text that is not accepted puts the value back.
    virtual void Commit() = 0;

    void ShowValue();
    // `value` with every decimal the bench distinguishes, without trailing zeros.
    static QString PlainText(double value);
    // The width a frame around `widest` takes, with the line edit's own margins.
    QSize SizeFor(const QString& widest) const;

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace prx::store::ui
