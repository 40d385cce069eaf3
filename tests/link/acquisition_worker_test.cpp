#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "held_steps.h"
#include "link/sim/board_model.h"
#include "link/sim/simulated_driver.h"
#include "model_inputs.h"

using namespace boardlink;
using std::chrono::milliseconds;

namespace {

// A driver whose reads can be held at their start, to stop a worker in the
// middle of a step.
class GatedDriver final : public Driver {
public:
    explicit GatedDriver(std::shared_ptr<Driver> inner) : inner_(std::move(inner)) {}
    std::unique_ptr<Device> open(int index) override {
        return std::make_unique<GatedDevice>(inner_->open(index), *this);
    }
    std::string linkName() const override { return inner_->linkName(); }
    std::atomic<bool> holdReads{false};
    std::atomic<int> readsHeld{0};

private:
    class GatedDevice final : public Device {
    public:
        GatedDevice(std::unique_ptr<Device> d, GatedDriver& g) : d_(std::move(d)), g_(g) {}
        bool setTimeouts(uint32_t r, uint32_t w) override { return d_->setTimeouts(r, w); }
        bool write(const char* data, uint32_t n, uint32_t& written) override { return d_->write(data, n, written); }
        bool read(char* data, uint32_t n, uint32_t& got) override {
            if (g_.holdReads) {
                ++g_.readsHeld;
                while (g_.holdReads) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            return d_->read(data, n, got);
        }
        void close() override { d_->close(); }

    private:
        std::unique_ptr<Device> d_;
        GatedDriver& g_;
    };
    std::shared_ptr<Driver> inner_;
};

class AcquisitionWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        board_ = std::make_shared<sim::SimulatedBoard>();
        board_->setNoiseCodes(0);
        board_->setClock([] { return 12.5; });
        sim_ = std::make_shared<sim::SimulatedDriver>(board_);
        sim_->setInstantReads(true);
        gated_ = std::make_shared<GatedDriver>(sim_);
        link_ = std::make_unique<ControllerLink>(gated_);
        link_->resetScan();
        acquisition_ = std::make_unique<acquire::Acquisition>(*link_);
        steps_.link = link_.get();
        steps_.acquisition = acquisition_.get();
    }
    void TearDown() override {
        steps_.holdAfterPost(false);
        gated_->holdReads = false;
        link_->StopAcquisition();
        link_->JoinWorker();
        while (steps_.pending()) steps_.collectOne();
    }
    // Runs `steps` collect steps of a running worker.
    void collect(int steps) {
        for (int i = 0; i < steps; ++i) {
            ASSERT_TRUE(steps_.waitForNotification()) << "no notification for step " << i;
            steps_.collectOne();
        }
    }
    // After a stop nothing waits for a collect step any more, so the worker
    // ends first and its last notification is collected late, as it may be.
    void stopAndDrain() {
        link_->StopAcquisition();
        ASSERT_TRUE(steps_.waitForWorkerEnd());
        while (steps_.pending()) steps_.collectOne();
        link_->JoinWorker();
    }
    void setReplyLength(int length) {
        sim::Faults f = board_->faults();
        f.replyLength = length;
        board_->setFaults(f);
    }
    std::vector<std::string> scanWrites() const {
        std::vector<std::string> out;
        for (const auto& w : board_->writes()) out.push_back(w);
        return out;
    }

    std::shared_ptr<sim::SimulatedBoard> board_;
    std::shared_ptr<sim::SimulatedDriver> sim_;
    std::shared_ptr<GatedDriver> gated_;
    HeldSteps steps_;
    // After the steps: the link joins its worker, which reports to them.
    std::unique_ptr<ControllerLink> link_;
    std::unique_ptr<acquire::Acquisition> acquisition_;
};

}  // namespace

TEST_F(AcquisitionWorkerTest, ScansInTableOrderWith256ByteCommandsStartingAtStepOne) {
    link_->StartAcquisition(steps_);
    collect(14);
    stopAndDrain();
    const auto writes = scanWrites();
    ASSERT_GE(writes.size(), 14u);
    EXPECT_EQ(writes[0], std::string("MSxLTB8RRXZ") + std::string(245, ' '));
    for (std::size_t i = 0; i < 14; ++i) {
        const int step = static_cast<int>((i + 1) % kScanSteps);
        EXPECT_EQ(writes[i], std::string(kScanCommand[step]) + std::string(245, ' ')) << "write " << i;
    }
    EXPECT_EQ(writes[12], std::string("MSxLTB0RRXZ") + std::string(245, ' '));  // 12 is followed by 0
    EXPECT_FALSE(sim_->isOpen()) << "the worker closes the device";
}

TEST_F(AcquisitionWorkerTest, EveryInputHoldsItsOwnChannelAfterTwoCycles) {
    link_->StartAcquisition(steps_);
    collect(26);
    stopAndDrain();
    expectInputsMatchModel(steps_.state(), 12.5);
}

// Stop while the worker is inside a step: the step completes, its reply is
// stored once, after the stop, and nothing more is sent.
TEST_F(AcquisitionWorkerTest, StopInsideAStepFinishesThatStepOnly) {
    link_->StartAcquisition(steps_);
    collect(3);  // steps 1..3
    ASSERT_TRUE(steps_.waitForNotification());
    gated_->holdReads = true;  // the worker waits for step 4's collect
    steps_.collectOne();       // ... and is now held in step 5's read
    ASSERT_TRUE(HeldSteps::waitUntil([&] { return gated_->readsHeld == 1; }, milliseconds(5000)));
    link_->StopAcquisition();
    gated_->holdReads = false;
    ASSERT_TRUE(steps_.waitForWorkerEnd());
    ASSERT_TRUE(steps_.pending());
    const double before = steps_.state().VoltageReadCH04;
    steps_.collectOne();
    EXPECT_NE(steps_.state().VoltageReadCH04, before) << "step 5's reply is stored after the stop";
    EXPECT_FALSE(steps_.pending());
    EXPECT_EQ(board_->scanCommandsReceived(), 5u);
    EXPECT_EQ(steps_.collects, 5);
    EXPECT_EQ(link_->CH_Index(), 5);
}

// Stop while the notification is still queued: the stop releases the wait.
TEST_F(AcquisitionWorkerTest, StopWithTheNotificationQueuedStoresItAfterTheStop) {
    link_->StartAcquisition(steps_);
    collect(4);
    ASSERT_TRUE(steps_.waitForNotification());  // step 5 posted, not collected
    link_->StopAcquisition();
    ASSERT_TRUE(HeldSteps::waitUntil([this] { return link_->Thread_Running() == 0; }, milliseconds(5000)));
    const double before = steps_.state().VoltageReadCH04;
    steps_.collectOne();  // late collect: its signal reaches nobody
    EXPECT_NE(steps_.state().VoltageReadCH04, before);
    EXPECT_EQ(board_->scanCommandsReceived(), 5u);
    EXPECT_EQ(steps_.collects, 5);

    // The next run goes on with step 6.
    steps_.resetWorkerEnds();
    link_->StartAcquisition(steps_);
    collect(1);
    stopAndDrain();
    EXPECT_EQ(scanWrites()[5].substr(0, 11), kScanCommand[6]);
}

// Stop after the collect step signalled but before the worker waited: the
// stop's own signal is lost, the worker still sees the stop flag.
TEST_F(AcquisitionWorkerTest, StopAfterTheCollectSignalStillEndsTheRun) {
    link_->StartAcquisition(steps_);
    collect(1);
    ASSERT_TRUE(steps_.waitForNotification());  // step 2 posted: the worker waits
    steps_.holdAfterPost(true);
    steps_.collectOne();  // step 3 will be held after posting
    ASSERT_TRUE(steps_.waitForNotification());
    steps_.collectOne();  // signal set while the worker is held before its wait
    link_->StopAcquisition();
    steps_.holdAfterPost(false);
    ASSERT_TRUE(steps_.waitForWorkerEnd());
    EXPECT_FALSE(steps_.pending());
    EXPECT_EQ(board_->scanCommandsReceived(), 3u);
    EXPECT_EQ(steps_.collects, 3);
}

TEST_F(AcquisitionWorkerTest, StartWhileRunningOrClosingStartsNoSecondWorker) {
    link_->StartAcquisition(steps_);
    link_->StartAcquisition(steps_);
    collect(3);
    link_->StopAcquisition();
    link_->StartAcquisition(steps_);  // still closing: ignored
    ASSERT_TRUE(steps_.waitForWorkerEnd());
    while (steps_.pending()) steps_.collectOne();
    EXPECT_EQ(sim_->opens(), 1);
    EXPECT_EQ(board_->scanCommandsReceived(), static_cast<std::size_t>(steps_.collects));
}

TEST_F(AcquisitionWorkerTest, StopWithNoWorkerDoesNothing) {
    link_->StopAcquisition();
    EXPECT_EQ(link_->Thread_Stop(), 0);
}

TEST_F(AcquisitionWorkerTest, ReadFailCountCountsRepliesOfTheWrongLength) {
    struct Case {
        int replyLength;
        int32_t afterOneStep;
    };
    for (const Case c : {Case{7, 0}, Case{0, 1}, Case{6, 1}, Case{8, 1}}) {
        setReplyLength(c.replyLength);
        steps_.resetWorkerEnds();
        link_->StartAcquisition(steps_);
        ASSERT_TRUE(steps_.waitForNotification());  // the worker waits after its first step
        EXPECT_EQ(link_->Read_Fail_Count(), c.afterOneStep) << "reply of " << c.replyLength << " bytes";
        stopAndDrain();
    }

    // Consecutive failures add up; one good reply clears them. Each reply
    // length is set while the worker waits, before the collect that lets it
    // run the step with that length.
    const auto nextStepWith = [&](int length) {
        setReplyLength(length);
        steps_.collectOne();
        ASSERT_TRUE(steps_.waitForNotification());
    };
    setReplyLength(0);
    steps_.resetWorkerEnds();
    link_->StartAcquisition(steps_);
    ASSERT_TRUE(steps_.waitForNotification());
    for (int i = 0; i < 4; ++i) nextStepWith(0);
    EXPECT_EQ(link_->Read_Fail_Count(), 5);
    nextStepWith(7);
    EXPECT_EQ(link_->Read_Fail_Count(), 0);
    for (int i = 0; i < 6; ++i) nextStepWith(3);
    EXPECT_EQ(link_->Read_Fail_Count(), 6);
    stopAndDrain();
    EXPECT_EQ(link_->Read_Fail_Count(), 6) << "kept after the run";
}

// Thousands of start and stop requests, at random points of a run and while a
// worker is still closing: no step skipped or repeated, every reply collected
// exactly once. Run under ThreadSanitizer too.
TEST_F(AcquisitionWorkerTest, StartStopStress) {
    std::mt19937 rng(7);
    int16_t expectedNext = nextScanStep(link_->CH_Index());
    std::size_t commandsBefore = 0;
    for (int run = 0; run < 400; ++run) {
        steps_.resetWorkerEnds();
        link_->StartAcquisition(steps_);
        if (rng() % 2) link_->StartAcquisition(steps_);
        const int steps = static_cast<int>(rng() % 4);
        collect(steps);
        if (rng() % 2) {
            ASSERT_TRUE(steps_.waitForNotification());
        }
        link_->StopAcquisition();
        if (rng() % 2) link_->StartAcquisition(steps_);  // while closing: ignored
        if (rng() % 2) link_->StopAcquisition();
        stopAndDrain();
        const auto writes = board_->writes();
        const std::size_t total = board_->scanCommandsReceived();
        ASSERT_EQ(total, static_cast<std::size_t>(steps_.collects));
        // The writes of this run follow the table from the step after the last one.
        for (std::size_t i = commandsBefore; i < total; ++i) {
            const std::string& w = writes[writes.size() - (total - i)];
            ASSERT_EQ(w.substr(0, 11), kScanCommand[expectedNext]) << "run " << run;
            expectedNext = nextScanStep(expectedNext);
        }
        commandsBefore = total;
    }
}

// A step collected late, after a new run's worker has already read its first
// reply into the link's buffer, stores its own run's bytes.
TEST_F(AcquisitionWorkerTest, LateCollectStepStoresItsOwnRunsReplyNotTheNewRunsBuffer) {
    link_->StartAcquisition(steps_);
    collect(26);
    ASSERT_TRUE(steps_.waitForNotification());  // the old run's last step, queued
    link_->StopAcquisition();
    ASSERT_TRUE(steps_.waitForWorkerEnd());
    steps_.resetWorkerEnds();
    link_->StartAcquisition(steps_);
    // The new worker has read its first reply and posted it behind the late one.
    ASSERT_TRUE(HeldSteps::waitUntil([this] { return steps_.queued() == 2; }, milliseconds(5000)));
    steps_.collectOne();  // the old run's late step
    EXPECT_EQ(steps_.lastCollected.run, 1u);
    EXPECT_NE(std::string(steps_.lastCollected.replyFront.data(), 6), link_->FT_InBuf().left(6))
        << "the interleaving was not set up: both runs left the same bytes";
    expectInputsMatchModel(steps_.state(), 12.5);
    stopAndDrain();
    expectInputsMatchModel(steps_.state(), 12.5);
}

// A thread the system refuses leaves the link as it was: no worker marked as
// running, so identification and a later START still work.
TEST_F(AcquisitionWorkerTest, RefusedThreadLeavesTheLinkUsable) {
    link_->setThreadStarter([](const std::function<void()>&) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_FALSE(link_->StartAcquisition(steps_));
    EXPECT_EQ(link_->Thread_Running(), 0);
    EXPECT_TRUE(link_->IdentifyBoard());

    link_->setThreadStarter([](std::function<void()> body) { return std::thread(std::move(body)); });
    EXPECT_TRUE(link_->StartAcquisition(steps_));
    collect(2);
    stopAndDrain();
    EXPECT_GE(steps_.collects, 2);
    EXPECT_EQ(board_->scanCommandsReceived(), static_cast<std::size_t>(steps_.collects));
}
