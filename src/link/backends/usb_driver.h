#pragma once

#include "link/device.h"

namespace boardlink {

// The controller on USB through libftdi1: the first FTDI device on the bus.
class UsbDriver final : public Driver {
public:
    std::unique_ptr<Device> open(int index) override;
};

}  // namespace boardlink
