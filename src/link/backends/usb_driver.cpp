#include "link/backends/usb_driver.h"

#include <ftdi.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace boardlink {
namespace {

using Clock = std::chrono::steady_clock;

class UsbDevice final : public Device {
public:
    explicit UsbDevice(ftdi_context* ctx) : ctx_(ctx) {}
    ~UsbDevice() override { close(); }

    bool setTimeouts(uint32_t readMs, uint32_t writeMs) override {
        if (!ctx_) return false;
        readTimeoutMs_ = readMs;
        // No single USB transfer may outlast the read timeout (0 would mean
        // no limit at all to libusb).
        ctx_->usb_read_timeout = static_cast<int>(std::max<uint32_t>(readMs, 1));
        ctx_->usb_write_timeout = static_cast<int>(std::max<uint32_t>(writeMs, 1));
        return true;
    }

    bool write(const char* data, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!ctx_) return false;
        const int n = ftdi_write_data(ctx_, reinterpret_cast<const unsigned char*>(data), static_cast<int>(count));
        if (n < 0) return false;
        written = static_cast<uint32_t>(n);
        return written == count;
    }

    // libftdi returns whatever its chunk holds; keep asking until the wanted
    // bytes are in or the read timeout has passed, as the controller's own
    // driver does.
    bool read(char* data, uint32_t count, uint32_t& returned) override {
        returned = 0;
        if (!ctx_) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
        while (returned < count) {
            const int n = ftdi_read_data(ctx_, reinterpret_cast<unsigned char*>(data + returned),
                                         static_cast<int>(count - returned));
            if (n < 0) return false;
            returned += static_cast<uint32_t>(n);
            if (returned >= count || Clock::now() >= deadline) break;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void close() override {
        if (!ctx_) return;
        // Releasing the interface lets libusb attach the kernel's serial
        // driver again (the detach mode chosen at open).
        ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
        ctx_ = nullptr;
    }

private:
    ftdi_context* ctx_;
    uint32_t readTimeoutMs_ = 0;
};

}  // namespace

std::unique_ptr<Device> UsbDriver::open(int index) {
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return makeDeadDevice();
    ftdi_device_list* list = nullptr;
    // Vendor and product 0: libftdi's own list of FTDI vendor/product pairs.
    const int found = ftdi_usb_find_all(ctx, &list, 0, 0);
    int opened = -1;
    if (found > index && index >= 0) {
        ftdi_device_list* entry = list;
        for (int i = 0; i < index; ++i) entry = entry->next;
        ftdi_set_interface(ctx, INTERFACE_ANY);
        // The kernel's serial driver (ttyUSB) holds the interface while the
        // board is plugged in. Take it only while the device is open and hand
        // it back at close, so that `--port /dev/ttyUSB0` keeps working
        // between runs; libftdi's default detaches without ever reattaching.
        // libftdi 1.5 has no setter for this, only the context's field.
        ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        opened = ftdi_usb_open_dev(ctx, entry->dev);
    }
    if (list) ftdi_list_free(&list);
    // No device, or no permission to open it (see the udev rule): no board.
    if (opened < 0) {
        ftdi_free(ctx);
        return makeDeadDevice();
    }
    return std::make_unique<UsbDevice>(ctx);
}

}  // namespace boardlink
