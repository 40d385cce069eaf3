#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <memory>

#include "trends/trace_graph.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A decimated trace as the window hands it over: two points per column, the
// min and max of a band, with a break from key 40 to 60.
QVector<QCPGraphData> bandWithBreak() {
    QVector<QCPGraphData> points;
    for (int column = 0; column < 100; ++column) {
        if (column >= 40 && column < 60) {
            if (column == 40) points.push_back({column + 0.5, kNaN});
            continue;
        }
        const double centre = 5 + 3 * std::sin(column / 7.0);
        points.push_back({column + 0.5, centre - 1});
        points.push_back({column + 0.5, centre + 1});
    }
    return points;
}

// The plot drawn by a graph of the given kind, pen and antialiasing, as an
// image of its pixels.
template <typename Graph>
QImage drawn(const QVector<QCPGraphData>& points, double penWidth, bool antialiased) {
    QCustomPlot plot;
    plot.resize(300, 200);
    plot.setPlottingHint(QCP::phFastPolylines, true);
    plot.axisRect()->setAutoMargins(QCP::msNone);
    plot.axisRect()->setMargins(QMargins(0, 0, 0, 0));
    plot.xAxis->setVisible(false);
    plot.yAxis->setVisible(false);
    plot.xAxis->grid()->setVisible(false);
    plot.yAxis->grid()->setVisible(false);
    plot.xAxis->setRange(0, 100);
    plot.yAxis->setRange(0, 10);
    auto* graph = new Graph(plot.xAxis, plot.yAxis);
    graph->setAdaptiveSampling(false);
    graph->setAntialiased(antialiased);
    graph->setPen(QPen(Qt::black, penWidth));
    graph->data()->set(points, true);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    // As on the screen: an exported image is drawn with the library's own lines.
    return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool inked(QRgb pixel) { return qGray(pixel) < 250; }

int differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) n += inked(a.pixel(x, y)) != inked(b.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

int inkedIn(const QImage& image, int fromX, int toX) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < toX; ++x) n += inked(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

TEST(TraceGraphTest, DrawsTheLinesTheLibraryDrawsAndKeepsTheBreak) {
    struct Case {
        double penWidth;
        bool antialiased;
    };
    for (const Case c : {Case{1.0, false}, Case{1.0, true}, Case{2.0, false}}) {
        SCOPED_TRACE(testing::Message() << "pen " << c.penWidth << (c.antialiased ? " antialiased" : ""));
        const QImage library = drawn<QCPGraph>(bandWithBreak(), c.penWidth, c.antialiased);
        const QImage ours = drawn<trends::TraceGraph>(bandWithBreak(), c.penWidth, c.antialiased);
        const int ink = inkedIn(library, 0, library.width());
        ASSERT_GT(ink, 1000) << "the band is drawn";
        // Only where two segments meet may one polyline light a pixel the
        // separate segments leave blank, or the other way (seen: 1.5 % of the
        // ink, 2.8 % antialiased); a line off by a pixel differs everywhere.
        EXPECT_LT(differing(library, ours), ink / 20);
        // Well inside the break (the last point before it is at 118.5 px, the
        // first after it at 181.5) nothing is inked: no line bridges it.
        EXPECT_EQ(inkedIn(ours, 124, 177), 0);
        EXPECT_GT(inkedIn(ours, 0, 120), 0);
        EXPECT_GT(inkedIn(ours, 181, 300), 0);
    }
}

}  // namespace
