#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "link/device.h"

namespace boardlink {

// What the USB driver needs of the USB library, apart so that its handling of
// the kernel's serial driver can be checked without a board.
class UsbBus {
public:
    struct Opened {
        std::unique_ptr<Device> device;  // null when the open failed
        std::string whyNot;
    };
    // An FTDI controller on the bus, as its descriptors name it.
    struct Attached {
        std::string serial;  // "" when it has none
        std::string description;
        int bus = 0;
        int address = 0;
    };
    virtual ~UsbBus() = default;
    // The FTDI controllers attached, in the order open() counts them. False,
    // with a reason, when the bus cannot be read.
    virtual bool list(std::vector<Attached>& attached, std::string& whyNot) {
        attached.clear();
        whyNot = "listing is not supported";
        return false;
    }
    // Opens FTDI device `index`, taking its interface from the kernel's
    // serial driver if that holds it, and never handing it back at close.
    virtual Opened open(int index) = 0;
    // Binds the kernel's serial driver to the device again.
    virtual void giveBackToKernel() = 0;
};

// The place in `bus`'s list of the controller with `serial`; -1 with a reason
// when the list cannot be read or holds no such controller.
int findSerial(UsbBus& bus, const std::string& serial, std::string& whyNot);

// The bus through libftdi1.
std::unique_ptr<UsbBus> makeFtdiBus();

// The controller on USB: the first FTDI device on the bus, or the one with the
// serial number given (looked up again at every open, so that a board that
// was plugged in again is found on its new place). The kernel's serial
// driver (ttyUSB) holds the device while it is plugged in; it is taken at the
// first open and given back once, when the driver goes at program end, so that
// the five identifications a second do not unbind and rebind it each time.
class UsbDriver final : public Driver {
public:
    explicit UsbDriver(std::unique_ptr<UsbBus> bus = makeFtdiBus(), std::string serial = {});
    ~UsbDriver() override;
    std::unique_ptr<Device> open(int index) override;
    std::string linkName() const override { return "USB"; }

private:
    std::unique_ptr<UsbBus> bus_;
    const std::string serial_;
    // Opens happen on the window's thread and the worker's, never at once.
    std::atomic<bool> tookFromKernel_{false};
};

}  // namespace boardlink
