/*
 * Holds an optional number, where an empty value means "not given". SetValue puts a value in from
 * code without a signal. Commit takes the typed text through ParseOptionalPositive and keeps the
 * previous value unless the result is accepted. DisplayText and EditText give the formatted and
 * the plain form.
 */
#include "veklib/ui/OptionalNumberEdit.h"

#include "veklib/NumericFieldSetup.h"
#include "veklib/TextToolkit.h"

namespace prx::store::ui {

namespace {

// The widest value the field is sized for: the bond wire data stay well below it.
constexpr double kWidestValue = 999999;

} // namespace

OptionalNumberEdit::OptionalNumberEdit(const QString& name, int decimals, const QString& unit,
                                       QWidget* parent)
    : TypedNumberEdit(parent), decimals_(decimals), unit_(unit) {
    setObjectName(name);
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

QSize OptionalNumberEdit::minimumSizeHint() const {
    // Sized for kWidestValue with this field's decimals and unit, not for the current value, so
    // the width does not change while editing.
    return SizeFor(veklib::FixedText(kWidestValue, decimals_) + u' ' + unit_);
}

void OptionalNumberEdit::Commit() {
    if (!isModified()) {
        ShowValue();
        return;
    }
    setModified(false);
    const OptionalInput typed = ParseOptionalPositive(text(), unit_);
    const std::optional<double> before = value_;
    // An accepted result replaces value_ as it stands, so it can also leave the field "not given".
    // A refused one keeps the old value.
    if (typed.accepted) value_ = typed.value;
    ShowValue();
    if (value_ != before) emit ValueEdited();
}

QString OptionalNumberEdit::EditText() const {
    // Empty when not given, so the operator starts typing into a blank field.
    return value_ ? PlainText(*value_) : QString();
}

} // namespace prx::store::ui
