/*
 * A line edit for an optional number with a unit, whose display text is empty while it holds no
 * value. On focus in it shows the bare number (up to six decimals, trailing zeros cut) and selects
 * it for typing. Focus out or Enter commits the text through ParseOptionalPositive, and the field
 * then shows the value at the field's decimals with its unit. ValueEdited is emitted only when the
 * committed value differs from the one before. SetValue replaces the value from outside, but keeps
 * the operator's unfinished typing while the value stays the same.
 */
#include "store/ui/OptionalNumberEdit.h"

#include "store/PanelValues.h"
#include "veklib/TextToolkit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace prx::store::ui {

namespace {

// Enough decimals to give back every value as typed.
constexpr int kEditDecimals = 6;
// The widest value the field is sized for: the bond wire data stay well below it.
constexpr double kWidestValue = 999999;
// Room the line edit keeps on each side of its text, plus one pixel for the cursor; both are added
// to the text width in minimumSizeHint.
constexpr int kTextSideMargin = 2;
constexpr int kCursorWidth = 1;

} // namespace

OptionalNumberEdit::OptionalNumberEdit(const QString& name, int decimals, const QString& unit,
                                       QWidget* parent)
    : QLineEdit(parent), decimals_(decimals), unit_(unit) {
    setObjectName(name);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setToolTip(QStringLiteral("leer: nicht angegeben, sonst größer als 0 %1").arg(unit));
    ShowValue();
}

void OptionalNumberEdit::SetValue(std::optional<double> value) {
    // The operator's unfinished typing is kept when nothing changes.
    if (value == value_ && hasFocus() && isModified()) return;
    value_ = value;
    ShowValue();
}

QString OptionalNumberEdit::DisplayText() const {
    if (!value_) return {};
    return veklib::FixedText(*value_, decimals_) + u' ' + unit_;
}

// The width fits kWidestValue at the field's decimals plus a space and the unit, whatever the
// value is now, so the field does not change size as values change; the style adds its frame, and
// the height stays the line edit's own.
QSize OptionalNumberEdit::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    const int text_width =
        metrics.horizontalAdvance(veklib::FixedText(kWidestValue, decimals_) + u' ' + unit_);
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize contents(text_width + 2 * kTextSideMargin + kCursorWidth + margins.left() +
                             margins.right(),
                         QLineEdit::minimumSizeHint().height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    return QSize(framed.width(), QLineEdit::minimumSizeHint().height());
}

QSize OptionalNumberEdit::sizeHint() const {
    return QSize(minimumSizeHint().width(), QLineEdit::sizeHint().height());
}

void OptionalNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    ShowValue();
    selectAll();
}

void OptionalNumberEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Commit();
}

void OptionalNumberEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Commit();
        // Enter also reaches the window (a dialog's default button).
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// An unmodified field only refreshes its text; a modified one is parsed once and its modified flag
// is cleared first.
void OptionalNumberEdit::Commit() {
    if (!isModified()) {
        ShowValue();
        return;
    }
    setModified(false);
    const OptionalInput typed = ParseOptionalPositive(text(), unit_);
    const std::optional<double> before = value_;
    // A rejected entry leaves value_ as it was, and ShowValue below then replaces the typed text
    // with the old value, so invalid input is discarded without a signal.
    if (typed.accepted) value_ = typed.value;
    ShowValue();
    if (value_ != before) emit ValueEdited();
}

// Clearing the modified flag after setText means a later Commit treats the shown text as the
// value, not as the operator's typing.
void OptionalNumberEdit::ShowValue() {
    const QString text_now = hasFocus() ? EditText() : DisplayText();
    if (text() != text_now) setText(text_now);
    setModified(false);
}

// Example: 12.5 gives FixedText "12.500000" with the separator, trimmed to "12.5"; 3 gives "3"
// once the bare separator is cut. Zeros are only cut when a separator is present, so a text
// without one keeps its digits.
QString OptionalNumberEdit::EditText() const {
    if (!value_) return {};
    QString text = veklib::FixedText(*value_, kEditDecimals);
    const QChar separator = veklib::DecimalSeparator();
    if (text.contains(separator)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(separator)) text.chop(1);
    }
    return text;
}

} // namespace prx::store::ui
