#include "link/backends/board_claim.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "link/backends/usb_driver.h"
#include "link/link_log.h"

namespace boardlink {
namespace {

// Two names of one port (/dev/serial/by-id/..., /dev/ttyUSB0) lock as one.
std::string portKey(const std::string& port) {
    std::string real = port;
    if (char* resolved = ::realpath(port.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    return "port" + real;
}

std::string take(BoardLock& lock, const std::string& key, const std::string& shownAs, const std::string& folder) {
    std::string whyNot;
    switch (lock.take(key, folder, whyNot)) {
        case BoardLock::Outcome::Taken:
            return {};
        case BoardLock::Outcome::InUse:
            return BoardLock::inUseText(shownAs);
        case BoardLock::Outcome::Failed:
            break;
    }
    // Without a lock folder the program still runs, as it did before locks.
    qCWarning(linkLog, "no lock against a second program on the board %s: %s", shownAs.c_str(), whyNot.c_str());
    return {};
}

}  // namespace

std::string claimBoard(const std::string& serial, const std::string& port, BoardLock& lock,
                       const std::string& lockFolder) {
    if (!port.empty()) return take(lock, portKey(port), port, lockFolder);
    std::unique_ptr<UsbBus> bus = makeFtdiBus();
    std::vector<UsbBus::Attached> attached;
    std::string whyNot;
    if (!bus->list(attached, whyNot)) return serial.empty() ? std::string() : whyNot;
    if (!serial.empty()) {
        for (const UsbBus::Attached& a : attached) {
            if (a.serial == serial) return take(lock, serial, serial, lockFolder);
        }
        return "no FTDI controller with the serial number " + serial + " is attached";
    }
    // The first controller: the one the program will open, when it has a serial.
    if (!attached.empty() && !attached.front().serial.empty()) {
        return take(lock, attached.front().serial, attached.front().serial, lockFolder);
    }
    return {};
}

}  // namespace boardlink
