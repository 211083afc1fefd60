#pragma once
// One value row of the device group display: a right-aligned left text, the value in a
// coloured box with a fixed number of decimals and the station's decimal separator, and
// the unit after it. A blank ("empty") label shows neither value nor placeholder, so an
// unoccupied position never shows stale numbers.

#include <QColor>
#include <QString>
#include <QWidget>

namespace prx::veklib::ui {

class NumericLabel : public QWidget {
    Q_OBJECT
public:
    NumericLabel(const QString& left_text, const QString& unit, int decimals,
                 QWidget* parent = nullptr);

    QString LeftText() const { return left_text_; }
    QString Unit() const { return unit_; }
    int Decimals() const { return decimals_; }

    double Value() const { return value_; }
    void SetValue(double value);
    // The value as shown: fixed-point with the decimal separator; empty while blank.
    QString ValueText() const;

    bool IsEmpty() const { return empty_; }
    void SetEmpty(bool empty);

    QColor ValueColour() const { return value_colour_; }
    void SetValueColour(const QColor& colour);
    QColor ValueBackground() const { return value_background_; }
    void SetValueBackground(const QColor& colour);
    QColor OuterBackground() const { return outer_background_; }
    void SetOuterBackground(const QColor& colour);

    // Where the value box lies inside the label.
    QRect ValueRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString left_text_;
    QString unit_;
    int decimals_;
    double value_ = 0.0;
    bool empty_ = false;
    QColor value_colour_;
    QColor value_background_;
    QColor outer_background_;
};

} // namespace prx::veklib::ui
