#include "store/ui/NumericEdit.h"

#include "veklib/TextToolkit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>
#include <optional>

namespace prx::store::ui {

namespace {

// Enough decimals to show every value the bench distinguishes (1 ms, 1 mV).
constexpr int kEditDecimals = 6;
// The line edit keeps this much room on each side of its text, and one pixel for the cursor.
constexpr int kTextSideMargin = 2;
constexpr int kCursorWidth = 1;

// The operator's text as a number: either decimal separator, the unit may stay behind it.
std::optional<double> ParseTyped(QString text, const QString& unit) {
    text = text.trimmed();
    if (!unit.isEmpty() && text.endsWith(unit)) text.chop(unit.size());
    text = text.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

NumericEdit::NumericEdit(const NumericFieldSetup& setup, QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Configure(setup);
}

void NumericEdit::Configure(const NumericFieldSetup& setup) {
    setup_ = setup;
    setObjectName(setup.name);
    setToolTip(setup.hint);
    value_ = LimitToRange(setup.value, setup.minimum, setup.maximum);
    ShowValue();
    updateGeometry();
}

void NumericEdit::SetRange(double minimum, double maximum) {
    setup_.minimum = minimum;
    setup_.maximum = maximum;
    SetValue(value_);
    updateGeometry();
}

QSize NumericEdit::minimumSizeHint() const {
    // The limits are the widest texts the field can show ("-" and more digits at the ends).
    const QFontMetrics metrics(font());
    const int text_width = std::max(metrics.horizontalAdvance(setup_.DisplayText(setup_.minimum)),
                                    metrics.horizontalAdvance(setup_.DisplayText(setup_.maximum)));
    const QMargins margins = textMargins();
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize contents(text_width + 2 * kTextSideMargin + kCursorWidth + margins.left() +
                             margins.right(),
                         QLineEdit::minimumSizeHint().height());
    const QSize framed = style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, this);
    return QSize(framed.width(), QLineEdit::minimumSizeHint().height());
}

QSize NumericEdit::sizeHint() const {
    return QSize(minimumSizeHint().width(), QLineEdit::sizeHint().height());
}

void NumericEdit::SetHint(const QString& hint) {
    setup_.hint = hint;
    setToolTip(hint);
}

void NumericEdit::SetValue(double value) {
    const double limited = LimitToRange(value, setup_.minimum, setup_.maximum);
    // The operator's unfinished typing is kept when nothing changes.
    if (limited == value_ && hasFocus() && isModified()) return;
    value_ = limited;
    ShowValue();
}

void NumericEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    ShowValue();
    selectAll();
}

void NumericEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    Commit();
    emit Left();
}

void NumericEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Commit();
        // Enter also reaches the window (a dialog's default button).
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumericEdit::Commit() {
    if (!isModified()) {
        ShowValue();
        return;
    }
    setModified(false);
    const std::optional<double> typed = ParseTyped(text(), setup_.ShownUnit());
    const double before = value_;
    if (typed) {
        const double number = setup_.integer ? std::round(*typed) : *typed;
        value_ = LimitToRange(number, setup_.minimum, setup_.maximum);
    }
    ShowValue();
    if (value_ != before) emit ValueEdited(value_);
}

void NumericEdit::ShowValue() {
    const QString text_now = hasFocus() ? EditText() : DisplayText();
    if (text() != text_now) setText(text_now);
    setModified(false);
}

QString NumericEdit::EditText() const {
    if (setup_.integer) return veklib::FixedText(value_, 0);
    QString text = veklib::FixedText(value_, kEditDecimals);
    const QChar separator = veklib::DecimalSeparator();
    if (text.contains(separator)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(separator)) text.chop(1);
    }
    return text;
}

} // namespace prx::store::ui
