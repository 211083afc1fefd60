#pragma once
// The chart editor of a double click, kept to what the operator needs on the bench: the
// title line and the titles of the three axes.

#include <QDialog>

class QLineEdit;

namespace prx::charts::ui {

class StationPlot;

class ChartEditor : public QDialog {
    Q_OBJECT
public:
    explicit ChartEditor(StationPlot* plot, QWidget* parent = nullptr);

    QString Title() const;
    QString LeftTitle() const;
    QString RightTitle() const;
    QString BottomTitle() const;
    void ApplyTo(StationPlot* plot) const;

private:
    QLineEdit* title_ = nullptr;
    QLineEdit* left_ = nullptr;
    QLineEdit* right_ = nullptr;
    QLineEdit* bottom_ = nullptr;
};

} // namespace prx::charts::ui
