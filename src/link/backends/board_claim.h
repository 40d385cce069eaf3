#pragma once

#include <string>

#include "link/board_lock.h"

namespace boardlink {

// Makes sure the board a program is about to drive is there and no other
// program drives it, before anything opens it. `serial`: the FTDI serial the
// user chose (--board), "" for the first controller on USB; `port`: a serial
// port (--port) instead of USB. The lock is keyed by the serial number (by the
// port's real device name for a port) and held in `lock` for the program's
// life. Returns "" when the program may go on, else the one line that says
// why not: "the board FT4ABCD is in use by another program", "no FTDI
// controller with the serial number FT4ABCD is attached".
std::string claimBoard(const std::string& serial, const std::string& port, BoardLock& lock,
                       const std::string& lockFolder = BoardLock::defaultFolder());

}  // namespace boardlink
