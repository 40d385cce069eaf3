// Faults of the controller, played by evk21-sim, as the program sees them
// through the serial backend: a wrong identification, replies of the wrong
// length, and the controller going away in the middle of a run.

#include <string>
#include <vector>

#include "real_link_fixture.h"

using namespace boardlink;

namespace {

using SerialFaultsTest = RealLinkTest;

}  // namespace

TEST_F(SerialFaultsTest, IdentificationThatDoesNotMatchIsRefused) {
    struct Case {
        std::string reply;
        std::string idString;
    };
    const Case cases[] = {
        {"qza4480 EVK21B", "qza4480"},  // the comparison is case-sensitive
        {"", std::string(7, '\0')},     // no reply at all: the read times out empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("reply \"" + c.reply + "\"");
        startSimulator({"--id", c.reply});
        EXPECT_FALSE(link_->IdentifyBoard());
        EXPECT_EQ(link_->ID_String(), c.idString);
    }
}

TEST_F(SerialFaultsTest, RepliesOfTheWrongLengthCountAsFailedSteps) {
    // clang-format off
    const std::vector<std::vector<std::string>> faults = {
        {"--reply-length", "5"},   // short
        {"--reply-length", "9"},   // long
        {"--drop-every", "1"},     // none
    };
    // clang-format on
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault[0] + " " + fault[1]);
        startSimulator(fault);
        link_->StartAcquisition(steps_);
        for (int step = 1; step <= 5; ++step) EXPECT_EQ(collectStepFailCount(), step);
        stopAfterNextStep();
        EXPECT_EQ(link_->Read_Fail_Count(), 6) << "six failed replies in a row";
        EXPECT_EQ(link_->Thread_Running(), 0);
    }
}

TEST_F(SerialFaultsTest, ControllerGoneMidRunFailsEveryLaterStepAndTheWorkerStillStops) {
    startSimulator({"--hang-up-after", "3"});
    ASSERT_TRUE(link_->IdentifyBoard());
    link_->StartAcquisition(steps_);
    for (int step = 1; step <= 3; ++step) EXPECT_EQ(collectStepFailCount(), 0) << "scan " << step << " is answered";
    for (int failed = 1; failed <= 8; ++failed) EXPECT_EQ(collectStepFailCount(), failed);
    stopAfterNextStep();
    EXPECT_EQ(link_->Read_Fail_Count(), 9);
    EXPECT_EQ(link_->Thread_Running(), 0);

    // Gone for good: the port no longer opens.
    auto device = link_->driver().open(0);
    EXPECT_FALSE(device->setTimeouts(200, 50));
    EXPECT_TRUE(sim_->stop()) << "the simulator still ends cleanly";
    const auto log = sim_->logLines(0);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("controller gone"), std::string::npos) << log.back();
}
