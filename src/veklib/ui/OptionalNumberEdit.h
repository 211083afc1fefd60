#pragma once
// An entry field for a number the order may lack (the bond wire data of the lifetime
// model): empty means "not given", otherwise a number above 0 with its unit. Like the
// order's other number fields it keeps the number exactly as typed, shows it with its
// decimals and unit while the operator is elsewhere and as a plain number while the
// operator types; the typed text is taken when the operator leaves the field or presses
// Enter, and a text that is neither empty nor a number above 0 puts the previous value back.

#include "veklib/ui/TypedNumberEdit.h"

#include <optional>

namespace prx::store::ui {

class OptionalNumberEdit : public TypedNumberEdit {
    Q_OBJECT
public:
    OptionalNumberEdit(const QString& name, int decimals, const QString& unit,
                       QWidget* parent = nullptr);

    // Puts a value into the field (empty: not given); no ValueEdited.
    void SetValue(std::optional<double> value);
    std::optional<double> Value() const { return value_; }
    const QString& Unit() const { return unit_; }

    // E.g. "12,5 A"; empty when not given.
    QString DisplayText() const override;

    // Wide enough for a value of six digits with its decimals and unit.
    QSize minimumSizeHint() const override;

signals:
    // The operator changed the value (after leaving the field or pressing Enter).
    void ValueEdited();

protected:
    QString EditText() const override;
    void Commit() override;

private:
    int decimals_;
    QString unit_;
    std::optional<double> value_;
};

} // namespace prx::store::ui
