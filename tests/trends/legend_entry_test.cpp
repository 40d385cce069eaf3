#include <gtest/gtest.h>

#include <QImage>
#include <functional>

#include "trends/legend_entry.h"

namespace {

// Two circuits' entries in a legend, each made by `entry`, then changed by
// `change` after a first picture, as the plots change an entry's font when
// its circuit is selected. The second picture's pixels and the entries' places.
struct Legend {
    QImage image;
    QList<QRect> places;
};

using MakeEntry = std::function<QCPAbstractLegendItem*(QCPLegend*, trends::TraceGraph*)>;
using Change = std::function<void(QCPLegend&)>;

Legend drawnLegend(const MakeEntry& entry, const Change& change) {
    QCustomPlot plot;
    plot.resize(360, 160);
    plot.legend->setVisible(true);
    plot.legend->setFillOrder(QCPLegend::foColumnsFirst);
    plot.legend->setIconSize(18, 10);
    for (const char* name : {"1 QZA4470KVT4", "6 QZE5590-1KJR"}) {
        auto* graph = new trends::TraceGraph(plot.xAxis, plot.yAxis);
        graph->setName(QString::fromLatin1(name));
        graph->setPen(QPen(Qt::darkGreen));
        graph->removeFromLegend();
        plot.legend->addItem(entry(plot.legend, graph));
    }
    // The legend settles in its place once the plot has been shown; the
    // change then meets entries that have already drawn themselves there.
    plot.replot(QCustomPlot::rpImmediateRefresh);
    (void)plot.grab();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    change(*plot.legend);
    plot.replot(QCustomPlot::rpImmediateRefresh);
    Legend drawn{plot.grab().toImage().convertToFormat(QImage::Format_RGB32), {}};
    for (int i = 0; i < plot.legend->itemCount(); ++i) drawn.places << plot.legend->item(i)->outerRect();
    return drawn;
}

TEST(LegendEntryTest, LooksAndTakesTheRoomOfTheLibrarysEntryAsItsFontAndNameChange) {
    const MakeEntry library = [](QCPLegend* l, trends::TraceGraph* g) { return new QCPPlottableLegendItem(l, g); };
    const MakeEntry ours = [](QCPLegend* l, trends::TraceGraph* g) { return new trends::LegendEntry(l, g); };
    const std::pair<const char*, Change> changes[] = {
        {"unchanged", [](QCPLegend&) {}},
        {"first bold",
         [](QCPLegend& l) {
             QFont bold = l.font();
             bold.setBold(true);
             l.item(0)->setFont(bold);
         }},
        {"second renamed",
         [](QCPLegend& l) {
             static_cast<QCPPlottableLegendItem*>(l.item(1))->plottable()->setName(QStringLiteral("6 renamed"));
         }},
        {"larger icons", [](QCPLegend& l) { l.setIconSize(30, 24); }},
        {"first pen wider",
         [](QCPLegend& l) {
             static_cast<QCPPlottableLegendItem*>(l.item(0))->plottable()->setPen(QPen(Qt::darkGreen, 2));
         }},
        {"grey legend", [](QCPLegend& l) { l.setBrush(QColor(230, 230, 230)); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const Legend expected = drawnLegend(library, change);
        const Legend drawn = drawnLegend(ours, change);
        EXPECT_EQ(drawn.places, expected.places);
        EXPECT_TRUE(drawn.image == expected.image);
    }
}

}  // namespace
