#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

namespace asset_maker {

// The sixteen colours an icon may use: transparent plus fifteen of the classic
// sixteen-colour set.
QList<QRgb> iconPalette();

// The window icon at 32 or 16 pixels: a sense resistor in a wire with the current's
// arrow over it, on a dark blue tile. Set pixel by pixel, in iconPalette() colours only,
// so that it stays crisp at both sizes.
QImage makeIcon(int size);

// The icon for desktop menus at a multiple of 32 pixels (64, 128, ...): the 32-pixel
// drawing with each pixel made a square block, so it stays as crisp as the original.
QImage makeMenuIcon(int size);

}  // namespace asset_maker
