#pragma once
// One chart of the station: a bottom axis, a left and a right value axis, an optional
// title line for printouts, and the operator's mouse: Shift + drag to the right zooms the
// cycle (or time) range, Shift + drag to the left undoes the zoom, a plain drag pans the
// value axes under the mouse, a click on an axis asks for its dialog, a double click for
// the editor. The chart set decides what these requests do to the other charts of the tab.
//
// Several quantities can sit one above another in one chart: each value axis lives in a
// part of the chart's frame (the whole height unless told otherwise), with its line,
// ticks, labels, title, grid and curves inside that part. The frame holds the bottom axis
// and the back wall; every part shares the frame's width and so the bottom axis.

#include <qcustomplot.h>

namespace prx::charts::ui {

class StationPlot : public QCustomPlot {
    Q_OBJECT
public:
    explicit StationPlot(const QString& name, QWidget* parent = nullptr);

    QCPAxis* Bottom() const { return xAxis; }
    QCPAxis* Left() const { return left_; }
    QCPAxis* Right() const { return right_; }
    // The plot area all parts lie in; its edges are the chart's edges.
    QCPAxisRect* Frame() const { return axisRect(); }

    // The share of the frame's height `axis` uses, as fractions of the height from the top
    // (0 and 1: the whole height).
    void SetAxisPart(QCPAxis* axis, double top, double bottom);

    // What the labels of the bottom axis and of every part need around the frame, from the
    // current ranges and label texts; the frame's minimum margins count.
    QMargins LabelMargins();
    // The frame gets these margins; every part keeps the frame's width.
    void SetFrameMargins(const QMargins& margins);
    // A chart on its own fits its margins to its labels before each drawing; the charts of
    // a tab are fitted together by their chart set instead.
    void SetOwnMargins(bool on) { own_margins_ = on; }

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
    QCPAxis* AddPart(QCPAxis::AxisType side);
    // The value axes whose part holds the height `y`; every value axis when none does.
    QList<QCPAxis*> AxesAt(double y) const;

    QCPAxis* left_ = nullptr;
    QCPAxis* right_ = nullptr;
    bool own_margins_ = true;
    QCPTextElement* title_ = nullptr;
    QString bottom_title_;
    bool bottom_text_shown_ = true;
    int press_x_ = 0;
};

} // namespace prx::charts::ui
