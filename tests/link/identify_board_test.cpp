#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"

using namespace boardlink;

namespace {

class IdentifyBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Module1::FT_IDBuf = FixedBuffer{};
        Module1::FT_OutBuf = FixedBuffer{};
        Module1::ID_String.clear();
        board_ = std::make_shared<sim::SimulatedBoard>();
        driver_ = std::make_shared<sim::SimulatedDriver>(board_);
        driver_->setInstantReads(true);
        setDriver(driver_);
    }
    void reply(const std::string& identification) {
        sim::Faults f = board_->faults();
        f.identification = identification;
        board_->setFaults(f);
    }
    std::shared_ptr<sim::SimulatedBoard> board_;
    std::shared_ptr<sim::SimulatedDriver> driver_;
};

}  // namespace

TEST_F(IdentifyBoardTest, FirstExchangeDecidesByTheFirstSevenCharacters) {
    struct Case {
        std::string reply;
        bool matches;
    };
    const Case cases[] = {
        {"QZA4480", true},
        {"QZA4480 EVK21B and more text", true},
        {"qza4480", false},      // case-sensitive
        {"QZA448", false},       // the seventh character is still NUL
        {"QZA4481", false},
        {"", false},             // no reply: seven NULs
    };
    for (const Case& c : cases) {
        Module1::FT_IDBuf = FixedBuffer{};
        reply(c.reply);
        EXPECT_EQ(IdentifyBoard(), c.matches) << "reply '" << c.reply << "'";
        EXPECT_FALSE(driver_->isOpen()) << "the exchange leaves the device closed";
    }
    EXPECT_EQ(Module1::ID_String, std::string(7, '\0'));
}

TEST_F(IdentifyBoardTest, LaterExchangesSeeWhatEarlierRepliesLeftInTheBuffer) {
    reply("QZA4480 EVK21B");
    ASSERT_TRUE(IdentifyBoard());

    reply("");  // silent controller: the buffer still holds the identification
    EXPECT_TRUE(IdentifyBoard());
    EXPECT_EQ(Module1::ID_String, "QZA4480");

    sim::Faults gone = board_->faults();
    gone.goneAfterScans = 0;  // unplugged: every call fails, nothing is delivered
    board_->setFaults(gone);
    EXPECT_TRUE(IdentifyBoard());

    board_->setFaults(sim::Faults{});
    reply("XYZ");  // 3 bytes over the identification
    EXPECT_FALSE(IdentifyBoard());
    EXPECT_EQ(Module1::ID_String, "XYZ4480");
}

TEST_F(IdentifyBoardTest, SendsExactlyTwoBytesAndLeavesSpacesBehindInTheTransmitBuffer) {
    Module1::FT_OutBuf.store(kScanCommand[1]);
    IdentifyBoard();
    const auto writes = board_->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "IZ");
    EXPECT_EQ(Module1::FT_OutBuf.left(256), "IZ" + std::string(254, ' '));
}
