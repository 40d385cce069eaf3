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
#include "link/held_steps.h"
#include "simulator_process.h"

class RealLinkTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (link_) link_->JoinWorker();
        while (steps_.pending()) steps_.collectOne();
    }

    // Starts the simulator and makes its serial end the controller of a new link.
    void startSimulator(const std::vector<std::string>& options) {
        if (link_) link_->JoinWorker();
        acquisition_.reset();
        sim_ = std::make_unique<SimulatorProcess>(options);
        link_ = std::make_unique<boardlink::ControllerLink>(std::make_shared<boardlink::SerialDriver>(sim_->path()));
        link_->resetScan();
        acquisition_ = std::make_unique<acquire::Acquisition>(*link_);
        steps_.link = link_.get();
        steps_.acquisition = acquisition_.get();
    }

    // Runs the next collect step and returns Read_Fail_Count as that step left
    // it (read while the worker waits for the step, before it goes on), or -1
    // when no reply was handed over.
    int collectStepFailCount() {
        if (!steps_.waitForNotification()) return -1;
        const int count = link_->Read_Fail_Count();
        steps_.collectOne();
        return count;
    }

    // Stops the run so that exactly one more step (the one waiting for its
    // collect) has gone out, and collects it.
    void stopAfterNextStep() {
        steps_.resetWorkerEnds();
        ASSERT_TRUE(steps_.waitForNotification());
        link_->StopAcquisition();
        steps_.collectOne();
        ASSERT_TRUE(steps_.waitForWorkerEnd()) << "the worker did not end after the stop";
        link_->JoinWorker();
    }

    std::unique_ptr<SimulatorProcess> sim_;
    HeldSteps steps_;
    // After the steps: the link's worker reports to them.
    std::unique_ptr<boardlink::ControllerLink> link_;
    std::unique_ptr<acquire::Acquisition> acquisition_;
};
