/*
 * Hands out one SimulatedDevice at a time over a shared SimulatedBoard. Each device passes the
 * host's writes straight into the board and takes replies from the board's queue. When fewer bytes
 * are queued than asked for, it first sleeps its whole read timeout, unless instant reads are on.
 * Closing a device clears the driver's open flag, so the next open() can succeed. A device keeps a
 * reference to its driver, so the driver must outlive every device it opened.
 */
#include "link/sim/simulated_driver.h"

#include <chrono>
#include <thread>

namespace boardlink::sim {

class SimulatedDevice final : public Device {
public:
    explicit SimulatedDevice(SimulatedDriver& driver) : driver_(driver) {}
    // Closing here means a device that is simply dropped still frees the driver for the next
    // open().
    ~SimulatedDevice() override { close(); }

    bool setTimeouts(uint32_t readMs, uint32_t writeMs) override {
        if (!usable()) return false;
        readTimeoutMs_ = readMs;
        (void)writeMs;
        return true;
    }

    bool write(const char* data, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!usable()) return false;
        driver_.board_->hostWrites(data, count);
        written = count;
        return true;
    }

    bool read(char* data, uint32_t count, uint32_t& returned) override {
        returned = 0;
        if (!usable()) return false;
        if (driver_.board_->pendingReplyBytes() < count && !driver_.instantReads_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(readTimeoutMs_));
        }
        returned = static_cast<uint32_t>(driver_.board_->hostReads(data, count));
        // Whatever was queued is still handed over, but the call fails once the board has
        // disappeared.
        return driver_.board_->present();
    }

    void close() override {
        if (!closed_) {
            closed_ = true;
            driver_.open_ = false;
        }
    }

private:
    bool usable() const { return !closed_ && driver_.board_->present(); }

    SimulatedDriver& driver_;
    uint32_t readTimeoutMs_ = 0;
    bool closed_ = false;
};

SimulatedDriver::SimulatedDriver(std::shared_ptr<SimulatedBoard> board) : board_(std::move(board)) {}

std::unique_ptr<Device> SimulatedDriver::open(int index) {
    bool wasOpen = false;
    if (index != 0 || !board_->present()) {
        noteOpen("no controller attached");
        return makeDeadDevice();
    }
    // The swap succeeds only while the flag is still false, so of two opens at once just one gets
    // a device.
    if (!open_.compare_exchange_strong(wasOpen, true)) {
        noteOpen("the controller is already open");
        return makeDeadDevice();
    }
    noteOpen();
    ++opens_;
    // Reply bytes a previous client left unread would otherwise reach this client as answers to
    // its own commands.
    board_->discardPendingReply();
    return std::make_unique<SimulatedDevice>(*this);
}

}  // namespace boardlink::sim
