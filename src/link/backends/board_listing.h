#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/backends/usb_driver.h"

namespace boardlink {

// What --list says of one attached controller.
struct ListedBoard {
    enum class Answer { Evk21, NoEvk21, InUse, NoSerial };
    UsbBus::Attached place;
    Answer answer = Answer::NoEvk21;
    std::string id;  // Evk21: the identification it gave
};

// "usb:FT4ABCD FT232R USB UART (bus 1 device 5): EVK21 board QZA4480"
std::string listingLine(const ListedBoard& board);

// Every FTDI controller on the bus; each one that no other program holds
// (its lock in `lockFolder` is free) is asked for its identification once.
// `makeBus` gives a fresh bus for each board's link. False with a reason when
// the bus cannot be read.
bool listBoards(const std::function<std::unique_ptr<UsbBus>()>& makeBus, const std::string& lockFolder,
                std::vector<ListedBoard>& boards, std::string& whyNot);

}  // namespace boardlink
