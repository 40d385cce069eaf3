#pragma once

// A window on a simulated board with instant reads. Tests drive the handlers
// and the tick directly rather than waiting for timers.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>

#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"
#include "panel/FormMain.h"
#include "panel/picture_box.h"
#include "process_until.h"

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace boardlink;
        board = std::make_shared<sim::SimulatedBoard>();
        board->setNoiseCodes(0);
        board->setClock([] { return 20.0; });
        driver = std::make_shared<sim::SimulatedDriver>(board);
        driver->setInstantReads(true);
        link = std::make_unique<ControllerLink>(driver);
        acquisition = std::make_unique<acquire::Acquisition>(*link);
    }
    void TearDown() override { form.reset(); }

    // Creates the window and runs its load handler. A window made again on
    // the same link starts as the program does, with no worker: the last
    // window's may still be finishing its step, on the buffers the load
    // handler's identification writes.
    panel::FormMain& load() {
        form.reset();
        link->JoinWorker();
        form = std::make_unique<panel::FormMain>(*acquisition);
        form->Form_Load();
        return *form;
    }
    void setFaults(const std::function<void(boardlink::sim::Faults&)>& change) {
        boardlink::sim::Faults f = board->faults();
        change(f);
        board->setFaults(f);
    }
    const std::function<bool()> workerGone = [this] { return link->Thread_Running() == 0; };

    // One collect step of `step` whose read delivered `reply` into a receive
    // buffer that keeps what earlier replies left (the link's FT_InBuf rule),
    // handed over the way the worker hands its replies.
    void collectReply(int16_t step, const char* reply) {
        received.receive(reply, std::strlen(reply));
        boardlink::CollectNotice notice;
        notice.step = step;
        notice.replyBytes = static_cast<uint32_t>(std::strlen(reply));
        std::memcpy(notice.replyFront.data(), received.data(), notice.replyFront.size());
        acquisition->collect(notice);
    }
    boardlink::FixedBuffer received;

    // Brings the run into state 0, 1 or 2 (choosing, acquiring, paused) as
    // RESET, START and PAUSE do, with circuit 1 chosen for the last two.
    void enterRunState(int state) {
        acquisition->requestReset();
        if (state == 0) return;
        acquisition->requestCircuits(0b1);
        acquisition->requestStart(acquire::StartBy::EnabledButton);
        if (state == 2) acquisition->requestPause();
    }
    // One circuit's current factor (1..6) put in force.
    void setCurrentFactor(int circuit, float factor) {
        record::Calibration calibration = acquisition->calibration();
        calibration.currentFactor[static_cast<std::size_t>(circuit - 1)] = factor;
        acquisition->setCalibration(calibration);
    }

    std::shared_ptr<boardlink::sim::SimulatedBoard> board;
    std::shared_ptr<boardlink::sim::SimulatedDriver> driver;
    // Before the window: the run outlives it and joins the link's worker.
    std::unique_ptr<boardlink::ControllerLink> link;
    std::unique_ptr<acquire::Acquisition> acquisition;
    std::unique_ptr<panel::FormMain> form;
};
