// The USB backend with no FTDI controller on the bus: the program must see
// "no board", never an error of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/backends/usb_driver.h"
#include "link/controller_link.h"
#include "open_descriptors.h"

using namespace boardlink;

namespace {

bool ftdiDeviceAttached() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
        std::ifstream vendor(entry.path() / "idVendor");
        std::string id;
        if (vendor >> id && id == "0403") return true;
    }
    return false;
}

class UsbDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (ftdiDeviceAttached()) GTEST_SKIP() << "an FTDI device is attached; these cases need none";
    }
};

}  // namespace

TEST_F(UsbDriverTest, WithoutAControllerEveryCallFailsAndDeliversNothing) {
    const std::size_t before = openDescriptorCount();
    UsbDriver usb;
    auto device = usb.open(0);
    uint32_t count = 99;
    char buffer[8] = {'k', 'e', 'e', 'p', 'i', 'n', 'g', '!'};
    EXPECT_FALSE(device->setTimeouts(200, 50));
    EXPECT_FALSE(device->write("IZ", 2, count));
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_FALSE(device->read(buffer, sizeof buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(std::string(buffer, 8), "keeping!");
    device->close();
    device->close();
    device.reset();
    EXPECT_EQ(openDescriptorCount(), before) << "the USB library is let go again";
}

TEST_F(UsbDriverTest, WithoutAControllerTheBoardDoesNotIdentify) {
    ControllerLink link(std::make_shared<UsbDriver>());
    EXPECT_FALSE(link.IdentifyBoard());
    EXPECT_EQ(link.ID_String(), std::string(7, '\0'));
    EXPECT_EQ(link.identificationProblem(), "USB: no FTDI device found");
}

namespace {

// Stands in for the USB library: records what the driver asks of it.
class RecordingBus final : public UsbBus {
public:
    struct Calls {
        int opens = 0;
        int givenBack = 0;
    };
    explicit RecordingBus(std::shared_ptr<Calls> calls, bool present) : calls_(std::move(calls)), present_(present) {}
    Opened open(int) override {
        ++calls_->opens;
        Opened result;
        if (present_) {
            result.device = makeDeadDevice();  // stands for an open handle
        } else {
            result.whyNot = "no FTDI device found";
        }
        return result;
    }
    void giveBackToKernel() override { ++calls_->givenBack; }

private:
    std::shared_ptr<Calls> calls_;
    bool present_;
};

}  // namespace

// Five identifications a second must not unbind and rebind the kernel's
// serial driver each time: it is given back once, when the program ends, and
// only if the program ever took the device.
TEST(UsbDriverKernelDriver, GivenBackOnceAtTheEndAndOnlyIfTaken) {
    for (const bool present : {true, false}) {
        auto calls = std::make_shared<RecordingBus::Calls>();
        {
            UsbDriver usb(std::make_unique<RecordingBus>(calls, present));
            for (int i = 0; i < 25; ++i) usb.open(0)->close();
            EXPECT_EQ(calls->givenBack, 0) << "nothing is given back while the program runs";
            EXPECT_EQ(usb.lastOpenError(), present ? "" : "no FTDI device found");
        }
        EXPECT_EQ(calls->opens, 25);
        EXPECT_EQ(calls->givenBack, present ? 1 : 0) << (present ? "device present" : "no device");
    }
}
