#pragma once
// A line series that draws two value lists it does not own — the chart data of the test —
// so months of records exist once in memory, not a second time inside the chart. A series
// may instead own its lists (pre-run, calibration, limit line), which grow point by point.
//
// Every point is visible at any zoom: where more points fall on a pixel column than can be
// told apart, the column is drawn from its minimum to its maximum (joined to the previous
// column's last value), which is the picture every point would give, at the cost of one
// short line per column. Keys in ascending order (cycle numbers, times) let a column be
// found by binary search; lists in another order are still drawn correctly, just slower.
//
// The value and key ranges are kept up to date incrementally, so a new record costs the
// same whatever the length of the history.

#include "model/ChartValues.h"

#include <qcustomplot.h>

#include <vector>

namespace prx::charts::ui {

class ListSeries : public QCPAbstractPlottable {
    Q_OBJECT
public:
    ListSeries(QCPAxis* key_axis, QCPAxis* value_axis);

    // Draws these lists (not owned; they must outlive the series or be replaced first).
    void SetLists(const model::ChartValues* keys, const model::ChartValues* values);
    // Draws the series' own lists from now on.
    void UseOwnLists();
    void AddPoint(double key, double value);
    // Replaces the own lists' content.
    void SetPoints(model::ChartValues keys, model::ChartValues values);
    void Clear();

    // Points as drawn: the shorter of the two lists.
    size_t PointCount() const;
    const model::ChartValues* Keys() const { return keys_; }
    const model::ChartValues* Values() const { return values_; }

    // The lists grew (or were replaced): ranges are brought up to date.
    void DataChanged();

    void SetSteps(bool on) { steps_ = on; }
    bool Steps() const { return steps_; }
    // Point markers of `size` pixels (0: none).
    void SetMarkerSize(int size) { marker_size_ = size; }
    // When on, every point is drawn as a line vertex (the reference picture for tests and
    // benchmarks); never used by the station.
    void SetDrawEveryPoint(bool on) { draw_every_point_ = on; }

    bool KeysAscending() const { return ascending_; }

    double selectTest(const QPointF& pos, bool only_selectable,
                      QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& found, QCP::SignDomain domain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& found, QCP::SignDomain domain = QCP::sdBoth,
                           const QCPRange& in_key_range = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    void Rescan();
    void Extend(size_t from, size_t to);
    void DrawColumns(QCPPainter* painter, size_t begin, size_t end);
    void DrawPolyline(QCPPainter* painter, size_t begin, size_t end);

    model::ChartValues own_keys_;
    model::ChartValues own_values_;
    const model::ChartValues* keys_ = &own_keys_;
    const model::ChartValues* values_ = &own_values_;

    // Ranges over the points seen so far.
    size_t scanned_ = 0;
    bool ascending_ = true;
    double key_min_ = 0, key_max_ = 0, value_min_ = 0, value_max_ = 0;

    bool steps_ = false;
    int marker_size_ = 0;
    bool draw_every_point_ = false;

    std::vector<QPointF> polyline_;
    std::vector<QLine> columns_;
};

} // namespace prx::charts::ui
