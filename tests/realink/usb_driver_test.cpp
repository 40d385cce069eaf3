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
        Module1::FT_IDBuf = FixedBuffer{};
        Module1::FT_OutBuf = FixedBuffer{};
        Module1::ID_String.clear();
    }
    void TearDown() override { setDriver(nullptr); }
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
    setDriver(std::make_shared<UsbDriver>());
    EXPECT_FALSE(IdentifyBoard());
    EXPECT_EQ(Module1::ID_String, std::string(7, '\0'));
}
