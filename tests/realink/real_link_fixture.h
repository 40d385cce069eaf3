#pragma once

// A program's link to evk21-sim through the serial backend: the simulator
// process, the link globals reset to their start-up values and a stand-in for
// the window's thread that runs the collect steps.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/backends/serial_driver.h"
#include "link/controller_link.h"
#include "link/test_window.h"
#include "simulator_process.h"

class RealLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace boardlink::Module1;
        FT_InBuf = boardlink::FixedBuffer{};
        FT_InBuf.store("0");
        FT_OutBuf = boardlink::FixedBuffer{};
        FT_IDBuf = boardlink::FixedBuffer{};
        ID_String.clear();
        CH_Index = 0;
        Read_Fail_Count = 0;
    }
    void TearDown() override {
        boardlink::StopAcquisition();
        boardlink::JoinWorker();
        while (window_.pending()) window_.collectOne();
        boardlink::setDriver(nullptr);
    }

    // Starts the simulator and makes its serial end the program's controller.
    void startSimulator(const std::vector<std::string>& options) {
        sim_ = std::make_unique<SimulatorProcess>(options);
        boardlink::setDriver(std::make_shared<boardlink::SerialDriver>(sim_->path()));
    }

    // Runs the next collect step and returns Read_Fail_Count as that step left
    // it (read while the worker waits for the step, before it goes on), or -1
    // when no reply was handed over.
    int collectStepFailCount() {
        if (!window_.waitForNotification()) return -1;
        const int count = boardlink::Module1::Read_Fail_Count;
        window_.collectOne();
        return count;
    }

    // Stops the run so that exactly one more step (the one waiting for its
    // collect) has gone out, and collects it.
    void stopAfterNextStep() {
        window_.resetWorkerEnds();
        ASSERT_TRUE(window_.waitForNotification());
        boardlink::StopAcquisition();
        window_.collectOne();
        ASSERT_TRUE(window_.waitForWorkerEnd()) << "the worker did not end after the stop";
        boardlink::JoinWorker();
    }

    std::unique_ptr<SimulatorProcess> sim_;
    TestWindow window_;
};
