/*
 * Draws a QCustomPlot series from two parallel double lists reached through pointers, either lists
 * set by the caller or the series' own. SetLists, AddPoint, SetPoints and Clear choose or change
 * the lists. DataChanged and Rescan keep the key and value extremes and the ascending-keys flag
 * current through Extend, which scans only points not seen yet. draw limits the work to the
 * visible key range, then draws either one min–max line per pixel column (DrawColumns) or one
 * vertex per point (DrawPolyline). The key-range getter and an unrestricted value-range query
 * answer from the cached extremes without reading the lists again.
 */
#include "charts/ui/ListSeries.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>

namespace prx::charts::ui {

namespace {

// Smallest and largest value of a run; the column drawer uses it for the vertical line of one
// pixel column.
struct MinMax {
    double min;
    double max;
};

// A pixel column of a long test holds dozens of points; two values per instruction and two
// independent chains keep this loop short.
MinMax ScanMinMax(const double* v, size_t count) {
#if defined(__SSE2__)
    // With four or more values, the first four seed two pairs of lane accumulators, the loop takes
    // blocks of four, and the last 0–3 values go through the scalar tail. With count 7 the loop
    // never runs (8 > 7), so values 4, 5 and 6 are handled one by one.
    if (count >= 4) {
        __m128d lo0 = _mm_loadu_pd(v), hi0 = lo0;
        __m128d lo1 = _mm_loadu_pd(v + 2), hi1 = lo1;
        size_t i = 4;
        for (; i + 4 <= count; i += 4) {
            const __m128d a = _mm_loadu_pd(v + i);
            const __m128d b = _mm_loadu_pd(v + i + 2);
            lo0 = _mm_min_pd(lo0, a);
            hi0 = _mm_max_pd(hi0, a);
            lo1 = _mm_min_pd(lo1, b);
            hi1 = _mm_max_pd(hi1, b);
        }
        // The two accumulator pairs are folded into one pair, then the two lanes into one MinMax.
        lo0 = _mm_min_pd(lo0, lo1);
        hi0 = _mm_max_pd(hi0, hi1);
        double lo[2], hi[2];
        _mm_storeu_pd(lo, lo0);
        _mm_storeu_pd(hi, hi0);
        MinMax mm{std::min(lo[0], lo[1]), std::max(hi[0], hi[1])};
        for (; i < count; ++i) {
            mm.min = v[i] < mm.min ? v[i] : mm.min;
            mm.max = v[i] > mm.max ? v[i] : mm.max;
        }
        return mm;
    }
#endif
    // Fewer than four values, or no SSE2: needs count ≥ 1 because v[0] seeds both bounds. Callers
    // always pass at least one value.
    MinMax mm{v[0], v[0]};
    for (size_t i = 1; i < count; ++i) {
        mm.min = v[i] < mm.min ? v[i] : mm.min;
        mm.max = v[i] > mm.max ? v[i] : mm.max;
    }
    return mm;
}

// floor() without a library call (the baseline instruction set has no rounding instruction).
inline double FastFloor(double x) {
    // Truncates toward zero, then subtracts one for negative non-integers: −2.5 truncates to −2,
    // which is above −2.5, so −3 is returned, while 2.5 gives 2. Only valid within the int64
    // range.
    const double t = static_cast<double>(static_cast<int64_t>(x));
    return t > x ? t - 1 : t;
}

// Pixel position of a key or value on a linear axis: origin + (coordinate − lower) × scale.
struct Mapping {
    double lower = 0;
    double origin = 0;
    double scale = 0;
    double operator()(double coordinate) const { return origin + (coordinate - lower) * scale; }
    // Zero when scale is zero, so Inverse then returns lower for any pixel.
    double inverse_scale = 0;
    double Inverse(double pixel) const { return lower + (pixel - origin) * inverse_scale; }
};

// Example: a key axis from 0 to 100 drawn from pixel 50 to pixel 550 gives lower 0, origin 50 and
// scale 5, so key 20 maps to pixel 150. inverse_scale 0.2 takes pixel 150 back to key 20.
Mapping MappingOf(const QCPAxis* axis) {
    const QCPRange range = axis->range();
    Mapping m;
    m.lower = range.lower;
    m.origin = axis->coordToPixel(range.lower);
    const double span = range.upper - range.lower;
    // A zero-width range gives scale 0, and draw returns early on that. A vertical axis whose
    // upper end lies higher on screen gets a negative scale, since pixel y grows downward.
    m.scale = span != 0 ? (axis->coordToPixel(range.upper) - m.origin) / span : 0;
    m.inverse_scale = m.scale != 0 ? 1 / m.scale : 0;
    return m;
}

} // namespace

ListSeries::ListSeries(QCPAxis* key_axis, QCPAxis* value_axis)
    : QCPAbstractPlottable(key_axis, value_axis) {
    // Clicks never select the series (selectTest also returns −1), and lines start without
    // antialiasing.
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

void ListSeries::SetLists(const model::ChartValues* keys, const model::ChartValues* values) {
    keys_ = keys;
    values_ = values;
    // Ranges are rebuilt from scratch, since the new lists share nothing with what was scanned
    // before.
    Rescan();
}

void ListSeries::UseOwnLists() {
    SetLists(&own_keys_, &own_values_);
}

void ListSeries::AddPoint(double key, double value) {
    // A point added while other lists are drawn first switches the series to its own lists, which
    // rescans them; the other lists are never written.
    if (keys_ != &own_keys_) UseOwnLists();
    own_keys_.push_back(key);
    own_values_.push_back(value);
    // Only the new point is scanned.
    DataChanged();
}

void ListSeries::SetPoints(model::ChartValues keys, model::ChartValues values) {
    own_keys_ = std::move(keys);
    own_values_ = std::move(values);
    // UseOwnLists rescans even when the own lists were already drawn, so the replaced content
    // never keeps the old ranges.
    UseOwnLists();
}

void ListSeries::Clear() {
    // Lists set by the caller are not emptied, only read again, so after Clear the series still
    // draws whatever they hold.
    if (keys_ == &own_keys_) {
        own_keys_.clear();
        own_values_.clear();
    }
    Rescan();
}

size_t ListSeries::PointCount() const {
    // Lists of unequal length draw only the paired prefix: 5 keys and 3 values give 3 points.
    return std::min(keys_->size(), values_->size());
}

void ListSeries::DataChanged() {
    const size_t n = PointCount();
    // Fewer points than scanned means the lists shrank or were replaced. Cached extremes cannot be
    // reduced, so everything is scanned again.
    if (n < scanned_) {
        Rescan();
        return;
    }
    Extend(scanned_, n);
}

void ListSeries::Rescan() {
    scanned_ = 0;
    ascending_ = true;
    Extend(0, PointCount());
}

void ListSeries::Extend(size_t from, size_t to) {
    // With no new points, the ranges and scanned_ stay as they are. Both lists must hold at least
    // `to` elements, which PointCount ensures for the callers.
    if (from >= to) return;
    const double* k = keys_->data();
    const double* v = values_->data();
    // A scan from the start seeds the extremes from the first point instead of keeping old values.
    if (from == 0) {
        key_min_ = key_max_ = k[0];
        value_min_ = value_max_ = v[0];
    }
    for (size_t i = from; i < to; ++i) {
        // k[i − 1] may belong to the previous batch, so order is also checked across batch
        // borders. Once false, ascending_ returns to true only in Rescan.
        if (i > 0 && k[i] < k[i - 1]) ascending_ = false;
        key_min_ = std::min(key_min_, k[i]);
        key_max_ = std::max(key_max_, k[i]);
        value_min_ = std::min(value_min_, v[i]);
        value_max_ = std::max(value_max_, v[i]);
    }
    scanned_ = to;
}

double ListSeries::selectTest(const QPointF&, bool, QVariant*) const {
    return -1;
}

QCPRange ListSeries::getKeyRange(bool& found, QCP::SignDomain) const {
    // An empty series reports found false, so axis rescaling ignores it.
    found = scanned_ > 0;
    return found ? QCPRange(key_min_, key_max_) : QCPRange();
}

QCPRange ListSeries::getValueRange(bool& found, QCP::SignDomain, const QCPRange& in_key) const {
    found = scanned_ > 0;
    if (!found) return QCPRange();
    // A key range from 0 to 0, the default argument, means no restriction and is answered from the
    // cached extremes.
    const bool whole = in_key.lower == 0 && in_key.upper == 0;
    if (whole) return QCPRange(value_min_, value_max_);
    const double* k = keys_->data();
    const double* v = values_->data();
    size_t begin = 0, end = scanned_;
    // With sorted keys, binary search limits the loop to points inside the key range; otherwise
    // every scanned point is tested.
    if (ascending_) {
        begin = size_t(std::lower_bound(k, k + end, in_key.lower) - k);
        end = size_t(std::upper_bound(k, k + end, in_key.upper) - k);
    }
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (size_t i = begin; i < end; ++i) {
        if (k[i] < in_key.lower || k[i] > in_key.upper) continue;
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    // If no point lies within the key range, lo stays +∞ and hi stays −∞, so found is false.
    found = lo <= hi;
    return found ? QCPRange(lo, hi) : QCPRange();
}

void ListSeries::draw(QCPPainter* painter) {
    // Lists that grew without a DataChanged call are caught up here before drawing.
    if (PointCount() != scanned_) DataChanged();
    const size_t n = scanned_;
    QCPAxis* key_axis = keyAxis();
    QCPAxis* value_axis = valueAxis();
    if (n == 0 || key_axis == nullptr || value_axis == nullptr) return;
    const Mapping km = MappingOf(key_axis);
    const Mapping vm = MappingOf(value_axis);
    // A zero-width axis range gives no usable pixel mapping, so nothing is drawn.
    if (km.scale == 0 || vm.scale == 0) return;

    const double* k = keys_->data();
    size_t begin = 0, end = n;
    const QCPRange visible = key_axis->range();
    if (ascending_) {
        // One point on either side, so the lines into and out of the view are drawn.
        begin = size_t(std::lower_bound(k, k + n, visible.lower) - k);
        if (begin > 0) --begin;
        end = size_t(std::upper_bound(k, k + n, visible.upper) - k);
        if (end < n) ++end;
    }
    if (begin >= end) return;

    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    applyDefaultAntialiasingHint(painter);

    const QRect rect = clipRect();
    const int columns = std::max(1, rect.width());
    // Crowded means more than two points per pixel column on average: a clip rectangle 800 pixels
    // wide switches to columns above 1600 points in view. Markers or draw_every_point_ force the
    // polyline.
    const bool crowded =
        !draw_every_point_ && marker_size_ == 0 && (end - begin) > 2 * size_t(columns);
    // Columns need a key axis that runs left to right (positive scale), because DrawColumns walks
    // pixel boundaries upward. A reversed axis always gets the polyline.
    if (crowded && km.scale > 0)
        DrawColumns(painter, begin, end);
    else
        DrawPolyline(painter, begin, end);
}

void ListSeries::DrawColumns(QCPPainter* painter, size_t begin, size_t end) {
    const Mapping km = MappingOf(keyAxis());
    const Mapping vm = MappingOf(valueAxis());
    const double* k = keys_->data();
    const double* v = values_->data();
    columns_.clear();

    bool have_previous = false;
    double previous_last = 0;
    double previous_x = 0;
    double previous_column = 0;
    // Appends the vertical line of one pixel column to columns_, plus a joining line when columns
    // were skipped, and remembers this column's last value for the next call.
    auto emit_column = [&](double x, double column, double first, double last, MinMax mm) {
        if (have_previous) {
            // Column numbers more than one apart leave empty columns between them.
            const bool gap = column - previous_column > 1;
            if (gap) {
                // Empty columns between: the joining line crosses them as every point would
                // draw it (a step runs level, then drops at this column).
                const double joined = steps_ ? previous_last : first;
                columns_.emplace_back(qRound(previous_x), qRound(vm(previous_last)), qRound(x),
                                      qRound(vm(joined)));
            }
            // For an adjacent column, or a step that drops here, the vertical line must reach the
            // previous last value so the two columns connect. A sloped joining line across a gap
            // already makes that connection.
            if (!gap || steps_) {
                mm.min = std::min(mm.min, previous_last);
                mm.max = std::max(mm.max, previous_last);
            }
        }
        // Whole pixels: the paint engine's fast path for thin lines.
        const int xi = qRound(x);
        columns_.emplace_back(xi, qRound(vm(mm.min)), xi, qRound(vm(mm.max)));
        previous_last = last;
        previous_x = x;
        previous_column = column;
        have_previous = true;
    };

    size_t i = begin;
    if (ascending_) {
        // Cycle numbers and times are spaced about evenly: the end of a column is guessed
        // from the average spacing and then corrected by a step or two, which is far
        // cheaper than a binary search per column over a long test.
        const double spacing =
            end - begin > 1 ? (k[end - 1] - k[begin]) / double(end - begin - 1) : 1;
        const double per_spacing = spacing > 0 ? 1 / spacing : 0;
        while (i < end) {
            const double px = km(k[i]);
            const double column = FastFloor(px);
            // Key at which the next pixel column starts; every point with a smaller key belongs to
            // this column.
            const double boundary = km.Inverse(column + 1);
            size_t j = i + 1;
            if (per_spacing > 0) {
                // Estimates how many points fall in this column. Example with spacing 1: k[i] = 10
                // and boundary 12.5 give floor(2.5) + 1 = 3, so j = i + 3. The two correction
                // loops then move j until k[j − 1] < boundary ≤ k[j], here leaving keys 10, 11 and
                // 12 in the column.
                const double ahead = FastFloor((boundary - k[i]) * per_spacing) + 1;
                if (ahead > 1) j = std::min(end, i + size_t(std::min(ahead, double(end - i))));
            }
            while (j > i + 1 && k[j - 1] >= boundary)
                --j;
            while (j < end && k[j] < boundary)
                ++j;
            // Passes the column's first value, its last value (for the next join) and the extremes
            // of all j − i ≥ 1 points in it.
            emit_column(px, column, v[i], v[j - 1], ScanMinMax(v + i, j - i));
            i = j;
        }
    } else {
        // Keys out of order: runs of points on the same column, in list order.
        while (i < end) {
            const double px = km(k[i]);
            const double column = FastFloor(px);
            size_t j = i + 1;
            // A key that returns to an earlier column starts a new run, so one column can be drawn
            // several times.
            while (j < end && FastFloor(km(k[j])) == column)
                ++j;
            emit_column(px, column, v[i], v[j - 1], ScanMinMax(v + i, j - i));
            i = j;
        }
    }
    // All column and joining lines go out in one drawLines call.
    painter->drawLines(columns_.data(), int(columns_.size()));
}

void ListSeries::DrawPolyline(QCPPainter* painter, size_t begin, size_t end) {
    const Mapping km = MappingOf(keyAxis());
    const Mapping vm = MappingOf(valueAxis());
    const double* k = keys_->data();
    const double* v = values_->data();
    polyline_.clear();
    // Steps need one extra vertex per point.
    polyline_.reserve((end - begin) * (steps_ ? 2 : 1));
    for (size_t i = begin; i < end; ++i) {
        const QPointF p(km(k[i]), vm(v[i]));
        // A step runs level at the previous value to the new key, then vertically to the new
        // value.
        if (steps_ && !polyline_.empty()) polyline_.emplace_back(p.x(), polyline_.back().y());
        polyline_.push_back(p);
    }
    // A single point in view has no line and is drawn as a point.
    if (polyline_.size() == 1) {
        painter->drawPoint(polyline_.front());
    } else {
        painter->drawPolyline(polyline_.data(), int(polyline_.size()));
    }
    if (marker_size_ > 0) {
        // Square markers of marker_size_ pixels, centred on each point and filled with the pen
        // colour.
        const double half = marker_size_ / 2.0;
        const QBrush brush(pen().color());
        for (size_t i = begin; i < end; ++i)
            painter->fillRect(QRectF(km(k[i]) - half, vm(v[i]) - half, marker_size_, marker_size_),
                              brush);
    }
}

void ListSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(pen());
    // Legend icon: a horizontal line in the series pen across the middle of the icon rectangle.
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

} // namespace prx::charts::ui
