#pragma once

#include <atomic>
#include <memory>
#include <string>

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
    virtual ~UsbBus() = default;
    // Opens FTDI device `index`, taking its interface from the kernel's
    // serial driver if that holds it, and never handing it back at close.
    virtual Opened open(int index) = 0;
    // Binds the kernel's serial driver to the device again.
    virtual void giveBackToKernel() = 0;
};

// The bus through libftdi1.
std::unique_ptr<UsbBus> makeFtdiBus();

// The controller on USB: the first FTDI device on the bus. The kernel's serial
// driver (ttyUSB) holds the device while it is plugged in; it is taken at the
// first open and given back once, when the driver goes at program end, so that
// the five identifications a second do not unbind and rebind it each time.
class UsbDriver final : public Driver {
public:
    explicit UsbDriver(std::unique_ptr<UsbBus> bus = makeFtdiBus());
    ~UsbDriver() override;
    std::unique_ptr<Device> open(int index) override;
    std::string linkName() const override { return "USB"; }

private:
    std::unique_ptr<UsbBus> bus_;
    // Opens happen on the window's thread and the worker's, never at once.
    std::atomic<bool> tookFromKernel_{false};
};

}  // namespace boardlink
