/*
 * Supplies the handle a failed open leaves behind: every call returns false, write and read report
 * zero bytes, and close does nothing.
 */
#include "link/device.h"

namespace boardlink {
namespace {

class DeadDevice final : public Device {
public:
    bool setTimeouts(uint32_t, uint32_t) override { return false; }
    bool write(const char*, uint32_t, uint32_t& written) override {
        written = 0;
        return false;
    }
    bool read(char*, uint32_t, uint32_t& returned) override {
        returned = 0;
        return false;
    }
    void close() override {}
};

}  // namespace

std::unique_ptr<Device> makeDeadDevice() { return std::make_unique<DeadDevice>(); }

}  // namespace boardlink
