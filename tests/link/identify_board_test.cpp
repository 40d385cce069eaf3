#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "held_steps.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"

using namespace boardlink;

namespace {

class IdentifyBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_ = std::make_shared<sim::SimulatedBoard>();
        driver_ = std::make_shared<sim::SimulatedDriver>(board_);
        driver_->setInstantReads(true);
        link_ = std::make_unique<ControllerLink>(driver_);
    }
    void reply(const std::string& identification) {
        sim::Faults f = board_->faults();
        f.identification = identification;
        board_->setFaults(f);
    }
    std::shared_ptr<sim::SimulatedBoard> board_;
    std::shared_ptr<sim::SimulatedDriver> driver_;
    std::unique_ptr<ControllerLink> link_;
};

}  // namespace

TEST_F(IdentifyBoardTest, FirstExchangeDecidesByTheFirstSevenCharacters) {
    struct Case {
        std::string reply;
        bool matches;
    };
    // clang-format off
    const Case cases[] = {
        {"QZA4480", true},
        {"QZA4480 EVK21B and more text", true},
        {"qza4480", false},      // case-sensitive
        {"QZA448", false},       // the seventh character is still NUL
        {"QZA4481", false},
        {"", false},             // no reply: seven NULs
    };
    // clang-format on
    for (const Case& c : cases) {
        link_ = std::make_unique<ControllerLink>(driver_);  // an identification buffer of NULs
        reply(c.reply);
        EXPECT_EQ(link_->IdentifyBoard(), c.matches) << "reply '" << c.reply << "'";
        EXPECT_FALSE(driver_->isOpen()) << "the exchange leaves the device closed";
    }
    EXPECT_EQ(link_->ID_String(), std::string(7, '\0'));
}

TEST_F(IdentifyBoardTest, LaterExchangesSeeWhatEarlierRepliesLeftInTheBuffer) {
    reply("QZA4480 EVK21B");
    ASSERT_TRUE(link_->IdentifyBoard());

    reply("");  // silent controller: the buffer still holds the identification
    EXPECT_TRUE(link_->IdentifyBoard());
    EXPECT_EQ(link_->ID_String(), "QZA4480");

    sim::Faults gone = board_->faults();
    gone.goneAfterScans = 0;  // unplugged: every call fails, nothing is delivered
    board_->setFaults(gone);
    EXPECT_TRUE(link_->IdentifyBoard());

    board_->setFaults(sim::Faults{});
    reply("XYZ");  // 3 bytes over the identification
    EXPECT_FALSE(link_->IdentifyBoard());
    EXPECT_EQ(link_->ID_String(), "XYZ4480");
}

TEST_F(IdentifyBoardTest, SendsExactlyTwoBytesAndLeavesSpacesBehindInTheTransmitBuffer) {
    // One scan step first, so that the transmit buffer holds a scan command.
    HeldSteps steps;
    acquire::Acquisition acquisition(*link_);
    steps.link = link_.get();
    steps.acquisition = &acquisition;
    link_->StartAcquisition(steps);
    ASSERT_TRUE(steps.waitForNotification());
    link_->StopAcquisition();
    steps.collectOne();
    link_->JoinWorker();
    ASSERT_EQ(link_->FT_OutBuf().left(11), kScanCommand[1]);
    board_->discardPendingReply();
    link_->IdentifyBoard();
    const auto writes = board_->writes();
    ASSERT_EQ(writes.size(), 2u) << "the scan command, then the identification";
    EXPECT_EQ(writes[1], "IZ");
    EXPECT_EQ(link_->FT_OutBuf().left(256), "IZ" + std::string(254, ' '));
}

// The one line the program prints when it closes itself for want of a board.
TEST_F(IdentifyBoardTest, ProblemLineNamesWhatWentWrongAndTheLink) {
    struct Case {
        std::string reply;
        bool present;
        std::string problem;
    };
    const std::string wrong = "the board on the simulated board identified as ";
    const Case cases[] = {
        {"QZA4480 rev B", true, ""},
        {"", true, "no board answered on the simulated board (no reply to the identification)"},
        {"XYZ1234", true, wrong + "\"XYZ1234\", expected \"QZA4480\""},
        {"QZA4480", false, "the simulated board: no controller attached"},
        // Odd ids stay on one line with their "expected" part: control bytes
        // and bytes beyond ASCII escaped. A short id leaves the buffer's NULs.
        {"XYZ", true, wrong + "\"XYZ\\0\\0\\0\\0\", expected \"QZA4480\""},
        {std::string("AB\0CD\0E", 7), true, wrong + "\"AB\\0CD\\0E\", expected \"QZA4480\""},
        {"QZ\r\nA44", true, wrong + "\"QZ\\r\\nA44\", expected \"QZA4480\""},
        {"\x01\x1f\x7f\xff\xc3\xa9 ", true, wrong + "\"\\x01\\x1f\\x7f\\xff\\xc3\\xa9 \", expected \"QZA4480\""},
        {"a\"b\\c\tX", true, wrong + "\"a\\\"b\\\\c\\x09X\", expected \"QZA4480\""},
    };
    for (const Case& c : cases) {
        link_ = std::make_unique<ControllerLink>(driver_);
        sim::Faults f = board_->faults();
        f.identification = c.reply;
        f.goneAfterScans = c.present ? -1 : 0;
        board_->setFaults(f);
        link_->IdentifyBoard();
        EXPECT_EQ(link_->identificationProblem(), c.problem) << "reply '" << c.reply << "'";
    }
}
