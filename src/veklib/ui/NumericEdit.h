#pragma once
// An entry field for one number with limits, decimals, unit and a hint showing the allowed
// range, set up from the settings (NumericFieldSetup). It keeps the number exactly as
// given — a load time of 0,615 s stays 0,615 s even where the field shows one decimal —
// and shows it formatted with its unit while the operator is elsewhere, as a plain number
// while the operator types. A typed value is taken when the operator leaves the field or
// presses Enter; a text that is no number puts the previous value back.

#include "veklib/NumericFieldSetup.h"
#include "veklib/ui/TypedNumberEdit.h"

namespace prx::store::ui {

class NumericEdit : public TypedNumberEdit {
    Q_OBJECT
public:
    explicit NumericEdit(const NumericFieldSetup& setup, QWidget* parent = nullptr);

    // Limits, decimals, unit and hint from `setup`; the value becomes its initial value.
    void Configure(const NumericFieldSetup& setup);
    const NumericFieldSetup& Setup() const { return setup_; }

    // New limits; the value is limited to them at once.
    void SetRange(double minimum, double maximum);
    double Minimum() const { return setup_.minimum; }
    double Maximum() const { return setup_.maximum; }
    void SetHint(const QString& hint);

    // Puts a value into the field, limited to its range; no ValueEdited.
    void SetValue(double value);
    double Value() const { return value_; }

    QString DisplayText() const override { return setup_.DisplayText(value_); }

    // Wide enough for the widest value the limits allow, with its unit.
    QSize minimumSizeHint() const override;

signals:
    // The operator changed the value (after leaving the field or pressing Enter).
    void ValueEdited(double value);
    // The operator left the field, changed or not.
    void Left();

protected:
    QString EditText() const override;
    void Commit() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    NumericFieldSetup setup_;
    double value_ = 0;
};

} // namespace prx::store::ui
