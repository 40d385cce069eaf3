#include "app_icon.h"

#include <QRect>

#include <cmath>

namespace asset_maker {
namespace {

constexpr QRgb kTile = qRgb(0, 0, 128);
constexpr QRgb kInk = qRgb(0, 0, 0);
constexpr QRgb kWire = qRgb(255, 255, 255);
constexpr QRgb kResistor = qRgb(255, 255, 0);
constexpr QRgb kArrow = qRgb(255, 0, 0);

// Each size is laid out by hand: scaling the 32-pixel drawing down blurs the arrow.
struct Layout {
    int size;
    int cornerRadius;
    QRect shaft;
    int headStart;  // first column of the arrow head
    int headHalf;   // rows above (and below) the shaft the head reaches
    int tip;        // last column of the arrow head
    QRect wire;
    QRect resistor;  // outer edge, one pixel of ink around the body
    bool kelvinTaps;
};

const Layout kLayouts[] = {
    {32, 5, {4, 8, 16, 3}, 19, 4, 29, {3, 20, 26, 2}, {9, 16, 14, 10}, true},
    {16, 3, {2, 4, 7, 2}, 8, 3, 14, {1, 11, 14, 1}, {4, 9, 8, 5}, false},
};

bool insideRoundedSquare(int x, int y, int size, int inset, int radius) {
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const double lo = inset;
    const double hi = size - inset;
    const double r = radius - inset;
    if (cx < lo || cx > hi || cy < lo || cy > hi) return false;
    const double nx = std::max({lo + r - cx, cx - (hi - r), 0.0});
    const double ny = std::max({lo + r - cy, cy - (hi - r), 0.0});
    return nx * nx + ny * ny <= r * r;
}

void fill(QImage& image, const QRect& r, QRgb colour) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) image.setPixel(x, y, colour);
}

void drawTile(QImage& image, const Layout& l) {
    for (int y = 0; y < l.size; ++y)
        for (int x = 0; x < l.size; ++x) {
            if (insideRoundedSquare(x, y, l.size, 1, l.cornerRadius))
                image.setPixel(x, y, kTile);
            else if (insideRoundedSquare(x, y, l.size, 0, l.cornerRadius))
                image.setPixel(x, y, kInk);
        }
}

void drawArrow(QImage& image, const Layout& l) {
    fill(image, l.shaft, kArrow);
    // Rows of the head shorten by two pixels per row away from the shaft.
    for (int y = l.shaft.top() - l.headHalf; y <= l.shaft.bottom() + l.headHalf; ++y) {
        const int away = std::max({l.shaft.top() - y, y - l.shaft.bottom(), 0});
        fill(image, QRect(QPoint(l.headStart, y), QPoint(l.tip - 2 * away, y)), kArrow);
    }
}

void drawResistor(QImage& image, const Layout& l) {
    fill(image, l.wire, kWire);
    fill(image, l.resistor, kInk);
    fill(image, l.resistor.adjusted(1, 1, -1, -1), kResistor);
    if (l.kelvinTaps) {
        // The sense leads that make it a current-sense resistor.
        const int top = l.resistor.bottom() + 1;
        fill(image, QRect(l.resistor.left() + 2, top, 2, 3), kWire);
        fill(image, QRect(l.resistor.right() - 3, top, 2, 3), kWire);
    }
}

}  // namespace

QList<QRgb> iconPalette() {
    return {qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),
            qRgb(128, 128, 0),   qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128),
            qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),
            qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

QImage makeIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (const Layout& l : kLayouts) {
        if (l.size != size) continue;
        drawTile(image, l);
        drawArrow(image, l);
        drawResistor(image, l);
    }
    return image;
}

QImage makeMenuIcon(int size) { return makeIcon(32).scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation); }

}  // namespace asset_maker
