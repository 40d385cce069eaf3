#pragma once

// A program's link to evk21-sim through the serial backend: the simulator
// process, a fresh link and a stand-in for the window's thread that runs the
// collect steps.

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
    void TearDown() override {
        if (link_) link_->JoinWorker();
        while (window_.pending()) window_.collectOne();
    }

    // Starts the simulator and makes its serial end the controller of a new link.
    void startSimulator(const std::vector<std::string>& options) {
        if (link_) link_->JoinWorker();
        sim_ = std::make_unique<SimulatorProcess>(options);
        link_ = std::make_unique<boardlink::ControllerLink>(std::make_shared<boardlink::SerialDriver>(sim_->path()));
        link_->FT_InBuf.store("0");
        window_.link = link_.get();
    }

    // Runs the next collect step and returns Read_Fail_Count as that step left
    // it (read while the worker waits for the step, before it goes on), or -1
    // when no reply was handed over.
    int collectStepFailCount() {
        if (!window_.waitForNotification()) return -1;
        const int count = link_->Read_Fail_Count;
        window_.collectOne();
        return count;
    }

    // Stops the run so that exactly one more step (the one waiting for its
    // collect) has gone out, and collects it.
    void stopAfterNextStep() {
        window_.resetWorkerEnds();
        ASSERT_TRUE(window_.waitForNotification());
        link_->StopAcquisition();
        window_.collectOne();
        ASSERT_TRUE(window_.waitForWorkerEnd()) << "the worker did not end after the stop";
        link_->JoinWorker();
    }

    std::unique_ptr<SimulatorProcess> sim_;
    TestWindow window_;
    // After the window: the link's worker reports to it.
    std::unique_ptr<boardlink::ControllerLink> link_;
};
