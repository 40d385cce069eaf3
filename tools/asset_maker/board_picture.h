#pragma once

#include <QImage>

namespace asset_maker {

// The board picture in full colour: a 768 x 1056 canvas of flat light grey whose top
// left 345 x 297 pixels (the part the window shows) hold a top view of the board.
QImage makeBoardPicture();

}  // namespace asset_maker
