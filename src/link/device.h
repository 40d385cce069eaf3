#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace boardlink {

// One open handle on the board's USB controller: the four calls the program
// makes between open and close. No caller examines the results; they exist for
// the backends' own tests. A handle whose open failed fails every call and a
// read on it delivers nothing.
class Device {
public:
    virtual ~Device() = default;
    virtual bool setTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    // Sends the first `count` bytes of `data`, in order.
    virtual bool write(const char* data, uint32_t count, uint32_t& written) = 0;
    // Returns as soon as `count` bytes have arrived or the read timeout has
    // expired, with what arrived; only the first `returned` bytes are written.
    virtual bool read(char* data, uint32_t count, uint32_t& returned) = 0;
    // Frees the controller for the next open. Safe to call twice.
    virtual void close() = 0;
};

// The driver library: opens the controller by index. Never returns null.
class Driver {
public:
    virtual ~Driver() = default;
    virtual std::unique_ptr<Device> open(int index) = 0;
    // How the user knows this link, e.g. "USB", "/dev/ttyUSB0".
    virtual std::string linkName() const = 0;

    // Why the last open failed, in a few words; "" after one that worked.
    // Opens happen on either thread, so the note is guarded.
    std::string lastOpenError() const {
        std::lock_guard<std::mutex> lock(noteMutex_);
        return lastOpenError_;
    }

protected:
    void noteOpen(std::string whyNot = {}) {
        std::lock_guard<std::mutex> lock(noteMutex_);
        lastOpenError_ = std::move(whyNot);
    }

private:
    mutable std::mutex noteMutex_;
    std::string lastOpenError_;
};

// The handle a failed open leaves behind.
std::unique_ptr<Device> makeDeadDevice();

}  // namespace boardlink
