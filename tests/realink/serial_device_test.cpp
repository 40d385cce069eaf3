// The serial backend's device calls against evk21-sim, as the identification
// and the worker make them: reads that wait out their timeout, full writes,
// failed opens, and no descriptors left behind.

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "open_descriptors.h"
#include "real_link_fixture.h"

using namespace boardlink;
using Clock = std::chrono::steady_clock;

namespace {

// The reply the simulator gives to "IZ" when started without --id; it is 28 bytes, so the reads
// below that ask for 50 or for exactly its size depend on that length.
const std::string kIdentification = "QZA4480 EVK21B CURRENT SENSE";

// Whole milliseconds on the steady clock; duration_cast truncates, so 199.9 ms counts as 199.
long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class SerialDeviceTest : public RealLinkTest {
protected:
    // The fixture's simulator runs with --noise 0. A second driver on the same path lets these
    // tests open devices directly, without the fixture's link.
    void SetUp() override {
        RealLinkTest::SetUp();
        startSimulator({"--noise", "0"});
        driver_ = std::make_unique<SerialDriver>(sim_->path());
    }
    std::unique_ptr<SerialDriver> driver_;
};

}  // namespace

TEST_F(SerialDeviceTest, ShortReplyComesBackWhenTheReadTimeoutExpires) {
    auto device = driver_->open(0);
    // The first value, 200, is the read timeout that the check of at least 190 ms below is
    // measured against.
    ASSERT_TRUE(device->setTimeouts(200, 50));
    uint32_t count = 0;
    ASSERT_TRUE(device->write("IZ", 2, count));
    EXPECT_EQ(count, 2u);
    // 50 bytes are asked for and only the 28-byte reply arrives, so the read ends on its timeout
    // and reports 28.
    char reply[50] = {};
    const auto start = Clock::now();
    EXPECT_TRUE(device->read(reply, sizeof reply, count));
    const long waited = msSince(start);
    EXPECT_EQ(std::string(reply, count), kIdentification);
    // The 190 leaves 10 ms of slack for timer granularity, and the 2000 catches a read that hangs
    // far past its timeout.
    EXPECT_GE(waited, 190) << "fewer bytes than asked for: the read waits out its timeout";
    EXPECT_LT(waited, 2000);

    // The scan exchange: 256 bytes out, 7 back out of 256 asked for.
    ASSERT_TRUE(device->setTimeouts(100, 100));
    // The 11 command characters plus 245 spaces make the 256 bytes; the simulator's log records
    // them as "+ 245 spaces".
    const std::string command = std::string("MSxLTB8RRXZ") + std::string(245, ' ');
    EXPECT_TRUE(device->write(command.data(), 256, count));
    EXPECT_EQ(count, 256u);
    char reading[256];
    // 256 bytes are asked for and 7 arrive; the read still succeeds and reports 7.
    EXPECT_TRUE(device->read(reading, sizeof reading, count));
    EXPECT_EQ(count, 7u);
    device->close();
}

TEST_F(SerialDeviceTest, ReadReturnsAsSoonAsTheWantedBytesAreIn) {
    auto device = driver_->open(0);
    // A 10 s timeout, against the 5 s bound below: a read that waited out its timeout instead of
    // returning once all 28 bytes were in would fail the check.
    device->setTimeouts(10000, 50);
    uint32_t count = 0;
    device->write("IZ", 2, count);
    char reply[64] = {};
    const auto start = Clock::now();
    EXPECT_TRUE(device->read(reply, static_cast<uint32_t>(kIdentification.size()), count));
    EXPECT_LT(msSince(start), 5000) << "the read waited for its timeout although all bytes were in";
    EXPECT_EQ(std::string(reply, count), kIdentification);
}

// The identification reopens the port at every tick and the worker opens it
// on its own thread; neither may leave a descriptor behind, and the simulator
// must keep serving through it all.
TEST_F(SerialDeviceTest, OpeningAndClosingLeavesNoDescriptorOpen) {
    // The baseline is taken after the fixture has opened its link and simulator, so only what this
    // test opens and fails to close changes the count.
    const std::size_t before = openDescriptorCount();
    for (int i = 0; i < 30; ++i) {
        auto device = driver_->open(0);
        ASSERT_TRUE(device->setTimeouts(200, 50)) << "open " << i << " failed";
        device->close();
    }
    // Opens from another thread, as the link's worker does.
    std::thread worker([this] {
        for (int i = 0; i < 10; ++i) driver_->open(0)->close();
    });
    worker.join();
    {
        // The link lives in its own scope, so its destructor has run before the descriptors are
        // counted again.
        ControllerLink link(std::make_shared<SerialDriver>(sim_->path()));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(link.IdentifyBoard()) << "exchange " << i;
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

// Each path fails for its own reason: it does not exist, it is a character device that is no
// terminal, it is a regular file, or it is a directory. open() still returns a device, and every
// call on it fails.
TEST(SerialDriverOpen, PathThatIsNoSerialPortGivesADeadDevice) {
    char fileName[] = "/tmp/currentsense-not-a-port-XXXXXX";
    const int fd = mkstemp(fileName);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string paths[] = {"/dev/currentsense-no-such-port", "/dev/null", fileName, "/tmp"};
    const std::size_t before = openDescriptorCount();
    for (const std::string& path : paths) {
        auto device = SerialDriver(path).open(0);
        // count starts at 99 and the buffer holds a known pattern, so the checks show that a
        // failed call sets count to 0 and leaves the buffer untouched.
        uint32_t count = 99;
        char buffer[8] = {'k', 'e', 'e', 'p', 'i', 'n', 'g', '!'};
        EXPECT_FALSE(device->setTimeouts(200, 50)) << path;
        EXPECT_FALSE(device->write("IZ", 2, count)) << path;
        EXPECT_EQ(count, 0u) << path;
        count = 99;
        EXPECT_FALSE(device->read(buffer, sizeof buffer, count)) << path;
        EXPECT_EQ(count, 0u) << path;
        EXPECT_EQ(std::string(buffer, 8), "keeping!") << path << ": a failed read delivers nothing";
        device->close();
    }
    EXPECT_EQ(openDescriptorCount(), before);
    std::remove(fileName);
}
