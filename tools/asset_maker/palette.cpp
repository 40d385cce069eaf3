/*
 * Median-cut quantisation. histogram turns an image into a sorted list of distinct ARGB colours
 * with their pixel counts; medianCutPalette keeps splitting the box whose colours spread widest
 * along one channel at its middle entry, until it has maxColours boxes or none can split, then
 * takes each box's most frequent colour. toIndexed maps every pixel to the palette colour nearest
 * by squared distance over all four channels, caching the answer per distinct colour. Alpha counts
 * as a fourth channel throughout.
 */
#include "palette.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <vector>

namespace asset_maker {
namespace {

struct Entry {
    QRgb colour;
    qsizetype count;
};

using Box = std::vector<Entry>;

// Indices 0 to 2 give red, green and blue; any other index gives alpha.
int channel(QRgb c, int which) {
    switch (which) {
        case 0:
            return qRed(c);
        case 1:
            return qGreen(c);
        case 2:
            return qBlue(c);
        default:
            return qAlpha(c);
    }
}

// Widest channel of a box and its extent; a single colour has extent 0.
std::pair<int, int> widestChannel(const Box& box) {
    int best = 0;
    // Starting at -1 lets channel 0 win even at extent 0, so a single-colour box reports 0.
    int bestExtent = -1;
    for (int ch = 0; ch < 4; ++ch) {
        const auto [lo, hi] = std::minmax_element(box.begin(), box.end(), [ch](const Entry& a, const Entry& b) {
            return channel(a.colour, ch) < channel(b.colour, ch);
        });
        const int extent = channel(hi->colour, ch) - channel(lo->colour, ch);
        // Strict > keeps the lowest channel index on a tie.
        if (extent > bestExtent) {
            best = ch;
            bestExtent = extent;
        }
    }
    return {best, bestExtent};
}

Box histogram(const QImage& image) {
    // Converting first lets every pixel be read as one QRgb whatever the input format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, qsizetype> counts;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) ++counts[line[x]];
    }
    Box all;
    all.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) all.push_back({it.key(), it.value()});
    // QHash order changes from run to run; a fixed order keeps the palette reproducible.
    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.colour < b.colour; });
    return all;
}

QRgb mostFrequent(const Box& box) {
    // On equal counts max_element keeps the first of them in the box's current order.
    return std::max_element(box.begin(), box.end(), [](const Entry& a, const Entry& b) { return a.count < b.count; })
        ->colour;
}

}  // namespace

QList<QRgb> medianCutPalette(const QImage& image, int maxColours) {
    std::vector<Box> boxes{histogram(image)};
    // Each split adds exactly one box, so 256 colours take at most 255 splits.
    while (static_cast<int>(boxes.size()) < maxColours) {
        // Split the box whose colours spread furthest along one channel.
        int pick = -1;
        int pickChannel = 0;
        // Starting at 0 with strict > passes over single-colour boxes; on ties the earlier box
        // wins.
        int pickExtent = 0;
        for (int i = 0; i < static_cast<int>(boxes.size()); ++i) {
            const auto [ch, extent] = widestChannel(boxes[i]);
            if (extent > pickExtent) {
                pick = i;
                pickChannel = ch;
                pickExtent = extent;
            }
        }
        if (pick < 0) break;  // every box holds a single colour
        Box& box = boxes[pick];
        std::sort(box.begin(), box.end(), [pickChannel](const Entry& a, const Entry& b) {
            return channel(a.colour, pickChannel) < channel(b.colour, pickChannel);
        });
        // The median is by entries, not pixels: 5 entries split into 2 and 3, and any box picked
        // has at least two, so neither half is empty.
        const auto middle = box.begin() + static_cast<std::ptrdiff_t>(box.size() / 2);
        Box upper(middle, box.end());
        // The lower half stays in place and the upper one goes to the end, which sets the palette
        // order.
        box.erase(middle, box.end());
        boxes.push_back(std::move(upper));
    }
    QList<QRgb> palette;
    for (const Box& box : boxes) palette.append(mostFrequent(box));
    return palette;
}

QImage toIndexed(const QImage& image, const QList<QRgb>& palette) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    // Keyed by exact colour so each distinct colour is searched once; flat areas then cost one
    // hash lookup per pixel.
    QHash<QRgb, uchar> nearest;
    const auto lookup = [&](QRgb c) {
        if (const auto it = nearest.constFind(c); it != nearest.cend()) return it.value();
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < palette.size(); ++i) {
            int distance = 0;
            for (int ch = 0; ch < 4; ++ch) {
                const int d = channel(c, ch) - channel(palette[i], ch);
                distance += d * d;
            }
            // Strict < keeps the lowest palette index among equally near entries.
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        nearest.insert(c, static_cast<uchar>(best));
        return static_cast<uchar>(best);
    };
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* line = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) line[x] = lookup(in[x]);
    }
    return out;
}

}  // namespace asset_maker
