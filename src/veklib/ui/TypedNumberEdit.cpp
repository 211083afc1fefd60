/*
 * Provides the shared behaviour of a number field whose texts come from a subclass through
 * DisplayText, EditText and Commit. ShowValue shows the edit text while the field has focus and
 * the display text otherwise. Gaining focus switches to the edit text and selects it all. Losing
 * focus or pressing Enter calls Commit.
 */
#include "veklib/ui/TypedNumberEdit.h"

#include "veklib/TextToolkit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace prx::store::ui {

namespace {

// Enough decimals to show every value the bench distinguishes (1 ms, 1 mV).
constexpr int kEditDecimals = 6;
// The line edit keeps this much room on each side of its text, and one pixel for the cursor.
constexpr int kTextSideMargin = 2;
constexpr int kCursorWidth = 1;

} // namespace

TypedNumberEdit::TypedNumberEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// The width comes from minimumSizeHint, so a subclass's override of it decides the preferred
// width; the height is the line edit's own.
QSize TypedNumberEdit::sizeHint() const {
    return QSize(minimumSizeHint().width(), QLineEdit::sizeHint().height());
}

void TypedNumberEdit::ShowValue() {
    const QString text_now = hasFocus() ? EditText() : DisplayText();
    // Comparing first avoids a setText that would reset the cursor and the undo history for no
    // change.
    if (text() != text_now) setText(text_now);
    setModified(false);
}

// E.g. 0.6 gives "0,600000" with a comma separator and becomes "0,6"; 2.0 becomes "2". The
// separator check keeps a text without decimals, such as "100", from losing its zeros.
QString TypedNumberEdit::PlainText(double value) {
    QString text = veklib::FixedText(value, kEditDecimals);
    const QChar separator = veklib::DecimalSeparator();
    if (text.contains(separator)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(separator)) text.chop(1);
    }
    return text;
}

QSize TypedNumberEdit::SizeFor(const QString& widest) const {
    const QFontMetrics metrics(font());
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Text width plus the side room, the cursor and any extra text margins, wrapped in the style's
    // line-edit frame.
    const QSize contents(metrics.horizontalAdvance(widest) + 2 * kTextSideMargin + kCursorWidth +
                             margins.left() + margins.right(),
                         QLineEdit::minimumSizeHint().height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    // Only the framed width is used; the height stays the line edit's minimum.
    return QSize(framed.width(), QLineEdit::minimumSizeHint().height());
}

void TypedNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Called after the base handler, so hasFocus is already true and the edit text is shown;
    // selecting it all lets typing replace it.
    ShowValue();
    selectAll();
}

void TypedNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Commit();
}

void TypedNumberEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Commit();
        // Enter also reaches the window (a dialog's default button).
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace prx::store::ui
