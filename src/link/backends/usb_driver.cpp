/*
 * Drives the controller over USB through libftdi. FtdiBus lists FTDI devices and opens one by its
 * position in that list as a UsbDevice, which does blocking writes and deadline-bounded reads.
 * UsbDriver turns the chosen serial into that position at each open and records failures with
 * noteOpen, handing back a dead device. Once an open has succeeded, its destructor asks the bus to
 * give the interface back to the kernel driver.
 */
#include "link/backends/usb_driver.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace boardlink {
namespace {

using Clock = std::chrono::steady_clock;

class UsbDevice final : public Device {
public:
    explicit UsbDevice(ftdi_context* ctx) : ctx_(ctx) {}
    ~UsbDevice() override { close(); }

    // This exposes the raw context so giveBackToKernel can reach the libusb handle, while the
    // UsbDevice keeps ownership of it.
    ftdi_context* context() const { return ctx_; }

    bool setTimeouts(uint32_t readMs, uint32_t writeMs) override {
        if (!ctx_) return false;
        readTimeoutMs_ = readMs;
        // No single USB transfer may outlast the read timeout (0 would mean
        // no limit at all to libusb).
        ctx_->usb_read_timeout = static_cast<int>(std::max<uint32_t>(readMs, 1));
        // Values are clamped to at least 1 ms, so a timeout of 0 becomes 1.
        ctx_->usb_write_timeout = static_cast<int>(std::max<uint32_t>(writeMs, 1));
        return true;
    }

    bool write(const char* data, uint32_t count, uint32_t& written) override {
        written = 0;
        if (!ctx_) return false;
        // The count is cast to int for libftdi. A negative return is a failure, and a short write
        // returns false with written set.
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
        // The deadline is fixed once per call, so a 100 ms timeout bounds all the retries
        // together, not each one.
        const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
        while (returned < count) {
            const int n = ftdi_read_data(ctx_, reinterpret_cast<unsigned char*>(data + returned),
                                         static_cast<int>(count - returned));
            if (n < 0) return false;
            returned += static_cast<uint32_t>(n);
            // A partial reply at the deadline still returns true. The caller judges it by
            // returned, as the worker does against kGoodReplyLength.
            if (returned >= count || Clock::now() >= deadline) break;
            // The 1 ms sleep comes only after an empty chunk, so the loop does not spin while the
            // controller has nothing yet.
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void close() override {
        // A second call does nothing, so the destructor's close after an explicit one is harmless.
        if (!ctx_) return;
        ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
        ctx_ = nullptr;
    }

private:
    ftdi_context* ctx_;
    uint32_t readTimeoutMs_ = 0;
};

// "0403:6001", or "" when the descriptor cannot be read.
std::string vendorProduct(libusb_device* dev) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(dev, &d) != 0) return {};
    // The buffer holds nine characters ("vvvv:pppp") and the terminating zero.
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", d.idVendor, d.idProduct);
    return text;
}

// A failed open is most often the missing udev rule: say so when the device
// node refuses this user.
std::string whyOpenFailed(ftdi_context* ctx, libusb_device* dev) {
    const std::string id = vendorProduct(dev);
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(dev),
                  libusb_get_device_address(dev));
    // errno is consulted only after access has failed. Any other reason falls through to libftdi's
    // own error text.
    if (::access(node, R_OK | W_OK) != 0 && errno == EACCES) {
        return "permission denied opening " + id + " (see README: udev rule)";
    }
    return "cannot open " + id + " (" + ftdi_get_error_string(ctx) + ")";
}

class FtdiBus final : public UsbBus {
public:
    Opened open(int index) override { return openWith(index, AUTO_DETACH_SIO_MODULE); }

    bool list(std::vector<Attached>& attached, std::string& whyNot) override {
        attached.clear();
        ftdi_context* ctx = ftdi_new();
        if (!ctx) {
            whyNot = "out of memory";
            return false;
        }
        ftdi_device_list* found = nullptr;
        const int n = ftdi_usb_find_all(ctx, &found, 0, 0);
        if (n < 0) whyNot = std::string("cannot list USB devices (") + ftdi_get_error_string(ctx) + ")";
        // The n > 0 test keeps the loop off the list after a failed search. The function then
        // returns false with whyNot set.
        for (ftdi_device_list* entry = found; n > 0 && entry; entry = entry->next) {
            Attached a;
            // The buffers start empty, so a failed string read leaves serial and description as
            // "".
            char manufacturer[128] = "";
            char description[128] = "";
            char serial[128] = "";
            // Reading the strings needs the device node; without the udev rule
            // they stay empty and the place on the bus still tells them apart.
            if (ftdi_usb_get_strings2(ctx, entry->dev, manufacturer, sizeof manufacturer, description,
                                      sizeof description, serial, sizeof serial) == 0) {
                a.serial = serial;
                a.description = description;
            }
            // Bus and address are filled in for every entry, with or without its strings.
            a.bus = libusb_get_bus_number(entry->dev);
            a.address = libusb_get_device_address(entry->dev);
            attached.push_back(std::move(a));
        }
        if (found) ftdi_list_free(&found);
        ftdi_free(ctx);
        return n >= 0;
    }

    void giveBackToKernel() override {
        // The interface is free (nobody holds it between exchanges): claim
        // it once more without detaching, release it and let the kernel bind.
        Opened held = openWith(0, DONT_DETACH_SIO_MODULE);
        // When no device could be opened, there is nothing to hand back.
        if (!held.device) return;
        ftdi_context* ctx = static_cast<UsbDevice&>(*held.device).context();
        // The interface is released first, so the kernel driver can bind to it.
        libusb_release_interface(ctx->usb_dev, ctx->interface);
        libusb_attach_kernel_driver(ctx->usb_dev, ctx->interface);
        held.device->close();
    }

private:
    Opened openWith(int index, ftdi_module_detach_mode mode) {
        Opened result;
        ftdi_context* ctx = ftdi_new();
        if (!ctx) {
            result.whyNot = "out of memory";
            return result;
        }
        ftdi_device_list* list = nullptr;
        // Vendor and product 0: libftdi's own list of FTDI vendor/product pairs.
        const int found = ftdi_usb_find_all(ctx, &list, 0, 0);
        int opened = -1;
        if (found < 0) {
            result.whyNot = std::string("cannot list USB devices (") + ftdi_get_error_string(ctx) + ")";
        } else if (found <= index || index < 0) {
            result.whyNot = "no FTDI device found";
        } else {
            ftdi_device_list* entry = list;
            // This walks the linked list to the index-th device, in the order ftdi_usb_find_all
            // returned them.
            for (int i = 0; i < index; ++i) entry = entry->next;
            ftdi_set_interface(ctx, INTERFACE_ANY);
            // libftdi 1.5 has no setter for this, only the context's field.
            ctx->module_detach_mode = mode;
            opened = ftdi_usb_open_dev(ctx, entry->dev);
            if (opened < 0) result.whyNot = whyOpenFailed(ctx, entry->dev);
        }
        if (list) ftdi_list_free(&list);
        // The context is freed on every failure. On success its ownership passes to the UsbDevice.
        if (opened < 0) {
            ftdi_free(ctx);
            return result;
        }
        result.device = std::make_unique<UsbDevice>(ctx);
        return result;
    }
};

}  // namespace

int findSerial(UsbBus& bus, const std::string& serial, std::string& whyNot) {
    std::vector<UsbBus::Attached> attached;
    if (!bus.list(attached, whyNot)) return -1;
    // The result is the position in list's order, which openWith walks through the same
    // ftdi_usb_find_all call.
    for (std::size_t i = 0; i < attached.size(); ++i) {
        if (attached[i].serial == serial) return static_cast<int>(i);
    }
    whyNot = "no FTDI controller with the serial number " + serial + " is attached";
    return -1;
}

std::unique_ptr<UsbBus> makeFtdiBus() { return std::make_unique<FtdiBus>(); }

UsbDriver::UsbDriver(std::unique_ptr<UsbBus> bus, std::string serial)
    : bus_(std::move(bus)), serial_(std::move(serial)) {}

UsbDriver::~UsbDriver() {
    // This runs only if some open succeeded.
    if (tookFromKernel_) bus_->giveBackToKernel();
}

std::unique_ptr<Device> UsbDriver::open(int index) {
    // With a serial set, the index argument is replaced by a fresh lookup at every open, so the
    // same board is found again even if others were plugged in between.
    if (!serial_.empty()) {
        std::string whyNot;
        index = findSerial(*bus_, serial_, whyNot);
        if (index < 0) {
            noteOpen(whyNot);
            return makeDeadDevice();
        }
    }
    UsbBus::Opened opened = bus_->open(index);
    if (!opened.device) {
        noteOpen(opened.whyNot);
        return makeDeadDevice();
    }
    // This is set by the first successful open and never cleared.
    tookFromKernel_ = true;
    noteOpen();
    return std::move(opened.device);
}

}  // namespace boardlink
