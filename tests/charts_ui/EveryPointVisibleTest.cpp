// The trend series draw a pixel column's minimum to maximum instead of every point. The
// picture must be the one every point gives: compared here with the chart library drawing
// all 100,000 points itself, within one pixel, and a single outlier must show.

#include "charts/ui/ListSeries.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <qcustomplot.h>

namespace prx::charts::ui {
namespace {

constexpr int kPoints = 100000;
constexpr int kOutlier = 54321;
constexpr int kWidth = 800;
constexpr int kHeight = 400;

struct Curve {
    model::ChartValues keys;
    model::ChartValues values;
};

// A slow wave with measurement noise, and one record far off.
Curve MakeCurve() {
    Curve c;
    uint32_t noise = 12345;
    for (int i = 0; i < kPoints; ++i) {
        noise = noise * 1664525u + 1013904223u;
        c.keys.push_back(i);
        c.values.push_back(10 * std::sin(i / 3000.0) + (noise >> 24) / 64.0);
    }
    c.values[kOutlier] = 100;
    return c;
}

void PreparePlot(QCustomPlot& plot) {
    plot.resize(kWidth, kHeight);
    plot.setNotAntialiasedElements(QCP::aeAll);
    plot.xAxis->setRange(0, kPoints - 1);
    plot.yAxis->setRange(-15, 110);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis}) {
        axis->setVisible(false);
        axis->grid()->setVisible(false);
    }
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
}

// Pixels that are not background.
std::vector<bool> Ink(const QImage& image) {
    std::vector<bool> ink(size_t(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink[size_t(y * image.width() + x)] = image.pixel(x, y) != qRgb(255, 255, 255);
    return ink;
}

// Ink pixels of `a` that have no ink of `b` within one pixel.
int Unmatched(const std::vector<bool>& a, const std::vector<bool>& b, int w, int h) {
    int missing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[size_t(y * w + x)]) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < w && ny < h && b[size_t(ny * w + nx)];
                }
            if (!near) ++missing;
        }
    return missing;
}

QImage Render(QCustomPlot& plot) {
    plot.replot();
    return plot.toPixmap(kWidth, kHeight).toImage().convertToFormat(QImage::Format_RGB32);
}

class EveryPointVisible : public testing::TestWithParam<bool> {};

TEST_P(EveryPointVisible, ColumnDrawingEqualsDrawingEveryPointAndKeepsTheOutlier) {
    const bool steps = GetParam();
    const Curve curve = MakeCurve();

    QCustomPlot ours;
    PreparePlot(ours);
    auto* series = new ListSeries(ours.xAxis, ours.yAxis);
    series->SetLists(&curve.keys, &curve.values);
    series->SetSteps(steps);
    series->setPen(QPen(Qt::black));
    const QImage drawn = Render(ours);

    QCustomPlot reference;
    PreparePlot(reference);
    QCPGraph* graph = reference.addGraph();
    graph->setAdaptiveSampling(false);
    graph->setLineStyle(steps ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
    graph->setPen(QPen(Qt::black));
    graph->setData(QVector<double>(curve.keys.begin(), curve.keys.end()),
                   QVector<double>(curve.values.begin(), curve.values.end()), true);
    const QImage every = Render(reference);

    const std::vector<bool> a = Ink(drawn);
    const std::vector<bool> b = Ink(every);
    EXPECT_EQ(Unmatched(a, b, kWidth, kHeight), 0) << "drawn where every point draws nothing";
    EXPECT_EQ(Unmatched(b, a, kWidth, kHeight), 0) << "every point draws where we draw nothing";

    // The outlier's column reaches up to its height.
    const int column = int(std::lround(ours.xAxis->coordToPixel(kOutlier)));
    const int top = int(std::lround(ours.yAxis->coordToPixel(100)));
    bool outlier_shown = false;
    for (int x = column - 1; x <= column + 1; ++x)
        for (int y = top - 1; y <= top + 1; ++y)
            outlier_shown = outlier_shown || a[size_t(y * kWidth + x)];
    EXPECT_TRUE(outlier_shown);
    // Nothing else lies that high: the spike is the outlier, not noise.
    int high_ink = 0;
    for (int y = 0; y < top + 20; ++y)
        for (int x = 0; x < kWidth; ++x)
            high_ink += a[size_t(y * kWidth + x)] ? 1 : 0;
    EXPECT_LE(high_ink, 3 * 20 + 3);
}

INSTANTIATE_TEST_SUITE_P(LinesAndSteps, EveryPointVisible, testing::Values(false, true));

} // namespace
} // namespace prx::charts::ui
