#pragma once

#include <functional>
#include <memory>

#include "acquire/acquisition.h"
#include "link/controller_link.h"
#include "link/sim/simulated_driver.h"

// A link and its acquisition on a simulated board of their own whose replies
// come at once and carry no noise, the loads held where `clock` puts them.
struct InstantBoard {
    explicit InstantBoard(std::function<double()> clock = [] { return 20.0; })
        : board(std::make_shared<boardlink::sim::SimulatedBoard>()),
          driver(std::make_shared<boardlink::sim::SimulatedDriver>(board)),
          link(driver),
          acquisition(link) {
        board->setNoiseCodes(0);
        board->setClock(std::move(clock));
        driver->setInstantReads(true);
    }
    std::shared_ptr<boardlink::sim::SimulatedBoard> board;
    std::shared_ptr<boardlink::sim::SimulatedDriver> driver;
    boardlink::ControllerLink link;
    acquire::Acquisition acquisition;
};
