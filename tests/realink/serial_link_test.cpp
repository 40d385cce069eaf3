// The program's link through the serial backend to evk21-sim on a
// pseudo-terminal: what goes over the line and what comes back into the
// readings.

#include <sstream>
#include <string>

#include "link/model_inputs.h"
#include "real_link_fixture.h"

using namespace boardlink;

namespace {

// One line of the simulator's command log.
struct LoggedCommand {
    std::size_t bytes = 0;
    std::string text;
    std::string padding;  // e.g. "+ 245 spaces"
};

LoggedCommand parseLogLine(const std::string& line) {
    std::istringstream in(line);
    double seconds = 0;
    std::string unit;
    LoggedCommand c;
    in >> seconds >> c.bytes >> unit >> c.text;
    std::getline(in, c.padding);
    c.padding.erase(0, c.padding.find_first_not_of(' '));
    return c;
}

using SerialLinkTest = RealLinkTest;

}  // namespace

TEST_F(SerialLinkTest, IdentifiesThenScansOneCycleIntoTheModelsVoltages) {
    startSimulator({"--noise", "0", "--freeze-time", "12.5"});
    ASSERT_TRUE(link_->IdentifyBoard());
    EXPECT_EQ(link_->ID_String(), "QZA4480");

    link_->StartAcquisition(steps_);
    EXPECT_EQ(collectStepFailCount(), 0) << "reply 1 was not 7 bytes";
    // Nothing was converted before the first command: its reply carries the
    // converter's power-up code, 0 V.
    EXPECT_EQ(steps_.state().VoltageReadCH00, 0.0);
    for (int step = 2; step <= kScanSteps; ++step)
        EXPECT_EQ(collectStepFailCount(), 0) << "reply " << step << " was not 7 bytes";
    stopAfterNextStep();  // step 1 again: CH00 converted this time
    EXPECT_EQ(link_->Read_Fail_Count(), 0);
    EXPECT_EQ(steps_.collects, kScanSteps + 1);

    const auto log = sim_->logLines(2 + kScanSteps);
    ASSERT_EQ(log.size(), 2u + kScanSteps) << "one identification, a cycle of scan commands and one more";
    const LoggedCommand id = parseLogLine(log[0]);
    EXPECT_EQ(id.bytes, 2u) << log[0];
    EXPECT_EQ(id.text, "IZ");
    EXPECT_EQ(id.padding, "");
    for (int i = 0; i <= kScanSteps; ++i) {
        const LoggedCommand scan = parseLogLine(log[1 + i]);
        const int step = (i + 1) % kScanSteps;  // the first run starts at step 1
        EXPECT_EQ(scan.bytes, 256u) << log[1 + i];
        EXPECT_EQ(scan.text, kScanCommand[step]) << "scan " << i;
        EXPECT_EQ(scan.padding, "+ 245 spaces") << log[1 + i];
    }

    // A cycle and a step fill every input with its own channel's conversion.
    expectInputsMatchModel(steps_.state(), 12.5);
    EXPECT_TRUE(sim_->stop()) << "the simulator ends cleanly on SIGTERM";
}
