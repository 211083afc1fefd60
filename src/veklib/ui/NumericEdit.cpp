/*
 * Keeps one number, value_, always limited to the setup's range. Configure, SetRange and SetValue
 * set it from code without a signal. Commit parses the operator's typed text, rounds it for
 * integer fields, limits it and emits ValueEdited only when the number actually changed. EditText
 * supplies the plain number offered for typing.
 */
#include "veklib/ui/NumericEdit.h"

#include "veklib/TextToolkit.h"

#include <QFocusEvent>
#include <algorithm>
#include <cmath>
#include <optional>

namespace prx::store::ui {

namespace {

// The operator's text as a number: either decimal separator, the unit may stay behind it.
std::optional<double> ParseTyped(QString text, const QString& unit) {
    text = text.trimmed();
    // The unit is chopped before the second trim, so "12,5 mm" becomes "12,5" and then "12.5".
    if (!unit.isEmpty() && text.endsWith(unit)) text.chop(unit.size());
    text = text.trimmed();
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A non-finite result is refused, so a NaN or infinity never reaches LimitToRange or value_.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

NumericEdit::NumericEdit(const NumericFieldSetup& setup, QWidget* parent)
    : TypedNumberEdit(parent) {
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
    // Re-limits the current value to the new bounds; while the operator is typing an unchanged
    // value, the typed text stays.
    SetValue(value_);
    updateGeometry();
}

QSize NumericEdit::minimumSizeHint() const {
    // The limits are the widest texts the field can show ("-" and more digits at the ends).
    const QFontMetrics metrics(font());
    const QString low = setup_.DisplayText(setup_.minimum);
    const QString high = setup_.DisplayText(setup_.maximum);
    return SizeFor(metrics.horizontalAdvance(low) >= metrics.horizontalAdvance(high) ? low : high);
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

void NumericEdit::focusOutEvent(QFocusEvent* event) {
    TypedNumberEdit::focusOutEvent(event);
    emit Left();
}

void NumericEdit::Commit() {
    if (!isModified()) {
        ShowValue();
        return;
    }
    // Cleared before parsing, so a second Commit (Enter, then leaving the field) takes the
    // !isModified branch and does not parse again.
    setModified(false);
    const std::optional<double> typed = ParseTyped(text(), setup_.ShownUnit());
    const double before = value_;
    if (typed) {
        // In an integer field a typed "2,6" becomes 3 before it is limited.
        const double number = setup_.integer ? std::round(*typed) : *typed;
        value_ = LimitToRange(number, setup_.minimum, setup_.maximum);
    }
    ShowValue();
    // A rejected text, or one that ends at the same limited value, puts the shown value back and
    // emits nothing.
    if (value_ != before) emit ValueEdited(value_);
}

QString NumericEdit::EditText() const {
    return setup_.integer ? veklib::FixedText(value_, 0) : PlainText(value_);
}

} // namespace prx::store::ui
