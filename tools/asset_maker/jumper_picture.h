#pragma once

#include <QImage>

namespace asset_maker {

// The jumper figure: JP2 and JP1, each 2 x 3 pins, with the rows GND, FLOAT and FB.
// The window draws its red boxes at fixed places over it, so the pins must stay where
// jumper_picture.cpp puts them.
QImage makeJumperPicture();

}  // namespace asset_maker
