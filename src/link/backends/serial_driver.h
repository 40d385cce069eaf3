#pragma once

#include <string>

#include "link/device.h"

namespace boardlink {

// The controller as a serial port (a USB serial adapter's tty, or a
// pseudo-terminal of the board simulator).
class SerialDriver final : public Driver {
public:
    explicit SerialDriver(std::string path) : path_(std::move(path)) {}
    std::unique_ptr<Device> open(int index) override;
    std::string linkName() const override { return path_; }

private:
    std::string path_;
};

}  // namespace boardlink
