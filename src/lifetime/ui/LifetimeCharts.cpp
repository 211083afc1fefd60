/*
 * Draws the lifetime charts into a plot supplied by the caller. DrawWeibullPlot and DrawRiseChart
 * both start with Reset, so one QCustomPlot can be drawn again, or reused for another chart,
 * without leftover graphs, items, log scale or tick labels. The Weibull plot passes probabilities
 * through WeibullPlotY for the failure points and the percent ticks alike, so the
 * maximum-likelihood fit is a straight line on that axis. The rise chart divides each channel's
 * raw values by the position's reference and thins long series with Thinned. It also draws a flat
 * line at the end-of-life level from the summary's rule.
 */
#include "lifetime/ui/LifetimeCharts.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace prx::lifetime::ui {

namespace {

// Percent labels of the probability axis. 63.2 marks t = η, because F(η) = 1 − e^−1 ≈ 0.632.
const double kPercentTicks[] = {1, 2, 5, 10, 20, 30, 50, 63.2, 80, 90, 95, 99, 99.9};

// A step of 67° per position gives hues of 67, 134 and 201 for positions 1 to 3, and 42 for
// position 6 (402 mod 360).
QColor PositionColour(int position) {
    // Neighbouring positions get far-apart hues.
    return QColor::fromHsv((position * 67) % 360, 220, 200);
}

void Reset(QCustomPlot& plot) {
    // Numbers with the station's decimal comma.
    plot.setLocale(QLocale(QLocale::German, QLocale::Germany));
    // Graphs and items from the previous drawing are removed, and both axes go back to linear with
    // plain tickers. Without this, a rise chart drawn after a Weibull plot would keep its log
    // scale and percent labels. The legend stays hidden until a chart turns it on.
    plot.clearGraphs();
    plot.clearItems();
    plot.legend->setVisible(false);
    plot.xAxis->setScaleType(QCPAxis::stLinear);
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    plot.yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
}

// Indices of the points kept of `values`: first, lowest, highest and last per bucket.
template <typename Values>
std::vector<size_t> Thinned(const Values& values, size_t count, int max_points) {
    std::vector<size_t> kept;
    // Four indices per bucket. Example: max_points 1500 gives 375 buckets, so up to 1500 points
    // are kept as they are. A max_points below 4 still gives one bucket.
    const size_t buckets = static_cast<size_t>(std::max(1, max_points / 4));
    if (count <= buckets * 4) {
        kept.resize(count);
        for (size_t i = 0; i < count; ++i)
            kept[i] = i;
        return kept;
    }
    for (size_t b = 0; b < buckets; ++b) {
        // Integer bucket bounds. Example: 3000 points over 375 buckets gives bucket b the indices
        // 8b to 8b+7, so the buckets cover every index exactly once.
        const size_t begin = b * count / buckets;
        const size_t end = (b + 1) * count / buckets;
        if (begin >= end) continue;
        size_t lo = begin, hi = begin;
        for (size_t i = begin; i < end; ++i) {
            if (values[i] < values[lo]) lo = i;
            if (values[i] > values[hi]) hi = i;
        }
        size_t four[] = {begin, lo, hi, end - 1};
        // Sorting puts the kept points in time order and brings equal indices side by side. The
        // back() check then drops them when, for example, the first value is also the lowest.
        std::sort(std::begin(four), std::end(four));
        for (size_t i : four)
            if (kept.empty() || kept.back() != i) kept.push_back(i);
    }
    return kept;
}

} // namespace

void DrawWeibullPlot(QCustomPlot& plot, const LifetimeSummary& s) {
    Reset(plot);
    plot.xAxis->setScaleType(QCPAxis::stLogarithmic);
    auto log_ticker = QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog);
    plot.xAxis->setTicker(log_ticker);
    // The "eb" format writes the log-axis labels as powers of ten, with precision 0 for the
    // mantissa.
    plot.xAxis->setNumberFormat(QStringLiteral("eb"));
    plot.xAxis->setNumberPrecision(0);
    plot.xAxis->setLabel(QStringLiteral("Zyklen bis Lebensdauerende"));
    auto percent = QSharedPointer<QCPAxisTickerText>(new QCPAxisTickerText);
    for (double p : kPercentTicks)
        percent->addTick(WeibullPlotY(p / 100),
                         QString::number(p, 'g', 3).replace(u'.', u',') + QStringLiteral(" %"));
    plot.yAxis->setTicker(percent);
    plot.yAxis->setLabel(QStringLiteral("Ausfallwahrscheinlichkeit"));

    // Range: the failures, the censored times, the fit's B10 bounds and the predictions.
    double low = std::numeric_limits<double>::infinity(), high = 0;
    const auto widen = [&](double t) {
        // A log axis cannot show zero, negative or non-finite times, so these do not widen the
        // range.
        if (!(t > 0) || !std::isfinite(t)) return;
        low = std::min(low, t);
        high = std::max(high, t);
    };
    for (const LifeObservation& u : s.units)
        widen(u.time);
    if (s.fit.valid) {
        // The low B10 bound and the high η bound extend the range below and above the fit. Without
        // bounds they may be 0, and widen ignores them.
        widen(s.fit.b10.lower);
        widen(s.fit.eta_bounds.upper);
    }
    for (const ModelPrediction* m : {&s.lesit, &s.cips})
        if (m->computable) widen(m->cycles);
    // With no usable time at all, the axis falls back to 1e3 to 1e6 cycles.
    if (!(high > 0)) {
        low = 1e3;
        high = 1e6;
    }
    // A factor of two on each side leaves the outermost points clear of the axis edges.
    low /= 2;
    high *= 2;
    plot.xAxis->setRange(low, high);
    // The vertical range runs from 0.5 % to 99.9 % failure probability.
    const double y_low = WeibullPlotY(0.005), y_high = WeibullPlotY(0.999);
    plot.yAxis->setRange(y_low, y_high);

    QCPGraph* failures = plot.addGraph();
    failures->setName(QStringLiteral("Ausfälle (Medianränge)"));
    failures->setLineStyle(QCPGraph::lsNone);
    failures->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, Qt::blue, 7));
    // Only failures carry plot positions; censored units move their ranks and are not drawn.
    for (const PlotPosition& p : s.plot_points)
        failures->addData(p.time, WeibullPlotY(p.probability));

    if (s.fit.valid) {
        QCPGraph* line = plot.addGraph();
        line->setName(QStringLiteral("Weibull (ML): β = %1, η = %2")
                          .arg(QString::number(s.fit.beta, 'f', 2).replace(u'.', u','),
                               CyclesText(s.fit.eta)));
        line->setPen(QPen(Qt::darkBlue, 2));
        const int steps = 50;
        for (int i = 0; i <= steps; ++i) {
            // The steps are geometric, t = low·(high/low)^(i/50), so the 51 points are evenly
            // spaced on the log axis.
            const double t = low * std::pow(high / low, double(i) / steps);
            // ln(−ln(1 − F)) = β(ln t − ln η). At t = η, y is 0, which is the 63.2 % tick.
            const double y = s.fit.beta * (std::log(t) - std::log(s.fit.eta));
            // Points outside the probability range are left out, so the line ends at the plot's
            // top and bottom.
            if (y >= y_low && y <= y_high) line->addData(t, y);
        }
    }
    const Qt::GlobalColor model_colours[] = {Qt::darkRed, Qt::darkGreen};
    int m = 0;
    for (const ModelPrediction* model : {&s.lesit, &s.cips}) {
        // m counts up before the skip, so each model keeps its own colour even when the other
        // model is not computable.
        const Qt::GlobalColor colour = model_colours[m++];
        if (!model->computable) continue;
        QCPGraph* line = plot.addGraph();
        line->setName(QStringLiteral("%1: Nf = %2").arg(model->name, CyclesText(model->cycles)));
        line->setPen(QPen(colour, 2, Qt::DashLine));
        // Two points at the same Nf draw an upright line across the whole probability range.
        line->addData(model->cycles, y_low);
        line->addData(model->cycles, y_high);
    }
    plot.legend->setVisible(true);
    // From the plot's own font each time: the page draws the plot again on every
    // evaluation, and a legend font scaled from the last one would shrink to nothing.
    QFont legend_font = plot.font();
    legend_font.setPointSizeF(plot.font().pointSizeF() * 0.85);
    plot.legend->setFont(legend_font);
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignBottom | Qt::AlignRight);
}

void DrawRiseChart(QCustomPlot& plot, const model::TChartDaten& data, const LifetimeSummary& s,
                   RiseChart kind, int max_points) {
    Reset(plot);
    plot.xAxis->setLabel(QStringLiteral("Zyklus"));
    plot.yAxis->setLabel(kind == RiseChart::VfRise ? QStringLiteral("VF Ende [% der Referenz]")
                                                   : QStringLiteral("Rth A, B [% der Referenz]"));
    double x_max = 0;
    double y_min = std::numeric_limits<double>::infinity();
    double y_max = -std::numeric_limits<double>::infinity();
    // Each value against the position's robust reference, as the end of life judges it.
    struct Channel {
        // Member pointers let one loop read VF or both Rth channels and their matching reference
        // from any position.
        const model::TChartValues model::TKanaldaten::*values;
        double PositionLife::*reference;
        Qt::PenStyle style;
        const char* suffix;
    };
    const std::vector<Channel> channels =
        kind == RiseChart::VfRise
            ? std::vector<Channel>{{&model::TKanaldaten::vf_ende, &PositionLife::vf_reference,
                                    Qt::SolidLine, ""}}
            : std::vector<Channel>{
                  {&model::TKanaldaten::rth_a, &PositionLife::rth_a_reference, Qt::SolidLine, " A"},
                  {&model::TKanaldaten::rth_b, &PositionLife::rth_b_reference, Qt::DashLine, " B"}};
    for (const PositionLife& life : s.positions) {
        const model::TKanaldaten& k = data.kanaele[model::PositionIndex(life.position)];
        const size_t count = static_cast<size_t>(k.Count());
        // Positions without records add no curve.
        if (count == 0) continue;
        for (const Channel& channel : channels) {
            const double reference = life.*channel.reference;
            // A zero, negative or NaN reference cannot scale a curve, so that channel is skipped.
            if (!(reference > 0)) continue;
            const model::TChartValues& raw = k.*channel.values;
            std::vector<double> values(count);
            for (size_t i = 0; i < count; ++i)
                values[i] = raw[i] > 0 ? raw[i] / reference * 100 : kNoValue;
            QCPGraph* graph = plot.addGraph();
            // The name is "T" with a two-digit position plus the channel suffix, e.g. "T03 B".
            graph->setName(QStringLiteral("T%1%2")
                               .arg(life.position, 2, 10, QLatin1Char('0'))
                               .arg(QLatin1String(channel.suffix)));
            graph->setPen(QPen(PositionColour(life.position), 1, channel.style));
            QVector<double> xs, ys;
            for (size_t i : Thinned(values, count, max_points)) {
                // NaN entries are dropped after thinning, so gaps produce no points.
                if (std::isnan(values[i])) continue;
                xs.push_back(k.zyklus[i]);
                ys.push_back(values[i]);
            }
            if (xs.isEmpty()) continue;
            // The last kept cycle is taken as the curve's furthest x.
            x_max = std::max(x_max, xs.back());
            for (double y : ys) {
                y_min = std::min(y_min, y);
                y_max = std::max(y_max, y);
            }
            graph->setData(xs, ys);
        }
    }
    plot.xAxis->setRange(0, std::max(x_max, 1.0));
    // y_min stays above y_max only when no curve had a point; the axis range is then left as it
    // is.
    if (y_min <= y_max) {
        // A flat curve still gets a readable scale around its value.
        const double span = y_max - y_min;
        // Example: a curve flat at 100 has span 0 and gets a pad of 5, so the axis shows 95 to
        // 105. A curve flat at 0 gets 1e-3.
        const double pad = span > 1e-9 ? span * 0.05 : std::max(std::abs(y_max) * 0.05, 1e-3);
        plot.yAxis->setRange(y_min - pad, y_max + pad);
    }
    // The end-of-life level across the whole test.
    QCPGraph* limit = plot.addGraph();
    limit->setName(QStringLiteral("Lebensdauerende"));
    limit->setPen(QPen(Qt::red, 1, Qt::DashLine));
    const double level =
        100 + (kind == RiseChart::VfRise ? s.rule.vf_rise_pct : s.rule.rth_rise_pct);
    limit->addData(0, level);
    limit->addData(std::max(x_max, 1.0), level);
    QCPRange range = plot.yAxis->range();
    range.expand(level + 1);
    // The range grows to include the level plus one and 99. Example: 99.5 to 110.5 with level 120
    // becomes 99 to 121, showing both the limit and the 100 % baseline.
    range.expand(99);
    plot.yAxis->setRange(range);
    // Each curve named by its position, in a compact legend outside the curves' way.
    plot.legend->setVisible(plot.graphCount() > 0);
    QFont legend_font = plot.font();
    legend_font.setPointSizeF(plot.font().pointSizeF() * 0.75);
    plot.legend->setFont(legend_font);
    // Six names a row, so that names like "T01 B" fit across a report page's width.
    plot.legend->setWrap(6);
    plot.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // The legend sits top left, inside the axis rect.
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

} // namespace prx::lifetime::ui
