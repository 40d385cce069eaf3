/*
 * Produces the --list output. listBoards walks the controllers a fresh bus reports and gives each
 * a ListedBoard answer: no serial, held by another program, or the result of one identification
 * attempt through a temporary ControllerLink. listingLine turns one such entry into a single line
 * for the user.
 */
#include "link/backends/board_listing.h"

#include "link/board_lock.h"
#include "link/controller_link.h"

namespace boardlink {

std::string listingLine(const ListedBoard& b) {
    // A controller whose serial could not be read is shown as "usb:?". It is still told apart by
    // its bus and device numbers.
    std::string line = "usb:" + (b.place.serial.empty() ? std::string("?") : b.place.serial);
    if (!b.place.description.empty()) line += " " + b.place.description;
    line += " (bus " + std::to_string(b.place.bus) + " device " + std::to_string(b.place.address) + "): ";
    switch (b.answer) {
        case ListedBoard::Answer::Evk21:
            return line + "EVK21 board " + b.id;
        case ListedBoard::Answer::NoEvk21:
            return line + "no EVK21 board answers";
        case ListedBoard::Answer::InUse:
            return line + "in use by another program";
        case ListedBoard::Answer::NoSerial:
            break;
    }
    return line + "its serial number cannot be read (see README: udev rule)";
}

bool listBoards(const std::function<std::unique_ptr<UsbBus>()>& makeBus, const std::string& lockFolder,
                std::vector<ListedBoard>& boards, std::string& whyNot) {
    boards.clear();
    std::vector<UsbBus::Attached> attached;
    if (!makeBus()->list(attached, whyNot)) return false;
    for (const UsbBus::Attached& place : attached) {
        ListedBoard board;
        board.place = place;
        // A fresh lock for each board, local to this pass of the loop.
        BoardLock lock;
        std::string lockProblem;
        if (place.serial.empty()) {
            board.answer = ListedBoard::Answer::NoSerial;
        } else if (lock.take(place.serial, lockFolder, lockProblem) == BoardLock::Outcome::InUse) {
            board.answer = ListedBoard::Answer::InUse;
        } else {
            ControllerLink link(std::make_shared<UsbDriver>(makeBus(), place.serial));
            // When identification fails, the answer stays at its default, NoEvk21.
            if (link.IdentifyBoard()) {
                board.answer = ListedBoard::Answer::Evk21;
                board.id = link.ID_String();
            }
        }
        boards.push_back(std::move(board));
    }
    return true;
}

}  // namespace boardlink
