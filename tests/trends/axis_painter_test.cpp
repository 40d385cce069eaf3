/*
 * Checks that the axis painter installed by trends::useAxisPainter draws a QCustomPlot exactly as
 * the library's own painter does. drawnPlot builds the same plot with a title on each of its four
 * sides, replots it, applies one change and replots again, then returns the grabbed pixels
 * together with the box in which each title answers a click. The test builds each change once with
 * the stock painter and once with ours, and requires both the pixels and the boxes to match, so
 * the painter must follow changes to text, fonts and colours between the two drawings.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "trends/axis_painter.h"

namespace {

// A plot with a title on each side, drawn once, then changed by `change` and
// drawn again: that picture's pixels, and where each title may be clicked.
struct Picture {
    QImage image;
    QList<QRect> titleBoxes;
};

using Change = std::function<void(QCustomPlot&)>;

// ours only decides which painter the four axes get; everything else is built the same, so any
// difference between two results comes from the painter.
Picture drawnPlot(bool ours, const Change& change) {
    QCustomPlot plot;
    plot.resize(420, 300);
    // Labels are cached, so the second replot has to take up the change rather than reuse what the
    // first replot drew.
    plot.setPlottingHint(QCP::phCacheLabels, true);
    QCPAxisRect* rect = plot.axisRect();
    const QList<QCPAxis*> axes = rect->axes();
    if (ours) {
        for (QCPAxis* axis : axes) trends::useAxisPainter(axis);
    }
    const char* titles[] = {"Load current (A)", "Local time", "Right side", "Top side"};
    int i = 0;
    for (QCPAxis* axis : {rect->axis(QCPAxis::atLeft), rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atRight),
                          rect->axis(QCPAxis::atTop)}) {
        axis->setVisible(true);
        axis->setLabel(QString::fromLatin1(titles[i++]));
    }
    rect->axis(QCPAxis::atLeft)->setRange(-12.5, 37.25);
    rect->axis(QCPAxis::atBottom)->setRange(0, 1000);
    // The first replot fills the caches; the change followed by the second replot then tests that
    // they are refreshed.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    change(plot);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    // Converting to RGB32 gives both grabs the same pixel format, so operator== compares the
    // pixels themselves.
    Picture drawn{plot.grab().toImage().convertToFormat(QImage::Format_RGB32), {}};
    // Where a click finds each title, along the lines through the middle.
    const QRect outer = plot.rect();
    // Each axis is probed along the plot's horizontal and vertical centre lines. Every pixel whose
    // hit test lands on that axis's label grows found, so the box is the bounding box of those
    // hits, and it stays empty for a title that has been removed.
    for (QCPAxis* axis : axes) {
        axis->setSelectableParts(QCPAxis::spAxisLabel);
        QRect found;
        const auto probe = [&](int x, int y) {
            QVariant part;
            if (axis->selectTest(QPointF(x, y), true, &part) >= 0 && part.toInt() == QCPAxis::spAxisLabel) {
                found |= QRect(x, y, 1, 1);
            }
        };
        for (int x = outer.left(); x <= outer.right(); ++x) probe(x, outer.center().y());
        for (int y = outer.top(); y <= outer.bottom(); ++y) probe(outer.center().x(), y);
        drawn.titleBoxes << found;
    }
    return drawn;
}

TEST(AxisPainterTest, DrawsAndPlacesTitlesAndTickLabelsAsTheLibraryDoesAsTheyAndTheirFontsChange) {
    const std::pair<const char*, Change> changes[] = {
        {"unchanged", [](QCustomPlot&) {}},
        {"left renamed",
         [](QCustomPlot& p) { p.axisRect()->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("Load voltage (V)")); }},
        {"larger title font",
         [](QCustomPlot& p) {
             QFont large = p.axisRect()->axis(QCPAxis::atBottom)->labelFont();
             large.setPointSize(large.pointSize() + 6);
             p.axisRect()->axis(QCPAxis::atBottom)->setLabelFont(large);
         }},
        {"bold tick labels",
         [](QCustomPlot& p) {
             QFont bold = p.axisRect()->axis(QCPAxis::atLeft)->tickLabelFont();
             bold.setBold(true);
             p.axisRect()->axis(QCPAxis::atLeft)->setTickLabelFont(bold);
         }},
        {"red tick labels", [](QCustomPlot& p) { p.axisRect()->axis(QCPAxis::atLeft)->setTickLabelColor(Qt::red); }},
        {"title removed", [](QCustomPlot& p) { p.axisRect()->axis(QCPAxis::atRight)->setLabel(QString()); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const Picture expected = drawnPlot(false, change);
        const Picture drawn = drawnPlot(true, change);
        EXPECT_EQ(drawn.titleBoxes, expected.titleBoxes);
        EXPECT_TRUE(drawn.image == expected.image);
    }
}

}  // namespace
