#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

namespace asset_maker {

// Picks at most maxColours colours for an image by median cut. Each colour is the most
// frequent one of its box, so flat areas keep their exact colour.
QList<QRgb> medianCutPalette(const QImage& image, int maxColours);

// Maps every pixel to its nearest palette entry (alpha included) and returns an
// 8-bit indexed image carrying exactly that palette.
QImage toIndexed(const QImage& image, const QList<QRgb>& palette);

}  // namespace asset_maker
