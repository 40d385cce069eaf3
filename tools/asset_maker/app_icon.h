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

}  // namespace asset_maker
