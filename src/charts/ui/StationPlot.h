#pragma once
// One chart of the station: a bottom axis, a left and a right value axis, an optional
// title line for printouts, and the operator's mouse: Shift + drag to the right zooms the
// cycle (or time) range, Shift + drag to the left undoes the zoom, a plain drag pans the
// value axes, a click on an axis asks for its dialog, a double click for the editor.
// The chart set decides what these requests do to the other charts of the tab.

#include <qcustomplot.h>

namespace prx::charts::ui {

class StationPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit StationPlot(const QString& name, QWidget* parent = nullptr);

    QCPAxis* Bottom() const { return xAxis; }
    QCPAxis* Left() const { return yAxis; }
    QCPAxis* Right() const { return yAxis2; }

    // The title line above the chart; an empty text removes it.
    void SetTitleLine(const QString& text);
    QString TitleLine() const;
    bool HasTitleLine() const { return title_ != nullptr; }

    // Shows or hides the bottom axis' labels, ticks and title (only the lowest chart of a
    // tab shows them).
    void ShowBottomAxisText(bool on);
    void SetBottomTitle(const QString& title);
    QString BottomTitle() const { return bottom_title_; }
    bool BottomAxisTextShown() const { return bottom_text_shown_; }

signals:
    void ZoomRequested(prx::charts::ui::StationPlot* plot, int left_px, int right_px);
    void ZoomUndoRequested(prx::charts::ui::StationPlot* plot);
    void AxisClicked(prx::charts::ui::StationPlot* plot, QCPAxis* axis, QPoint global_pos);
    void EditorRequested(prx::charts::ui::StationPlot* plot);
    void BecameCurrent(prx::charts::ui::StationPlot* plot);
    void MenuRequested(prx::charts::ui::StationPlot* plot, QPoint global_pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnSelectionAccepted(const QRect& rect, QMouseEvent* event);

    QCPTextElement* title_ = nullptr;
    QString bottom_title_;
    bool bottom_text_shown_ = true;
    int press_x_ = 0;
};

} // namespace prx::charts::ui
